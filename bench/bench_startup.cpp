// Start-up time: from process start to the main window shown and painted, with a target folder
// of 10,000 files, against three bare Qt programs measured in the same run (bench_bare_window): an
// empty main window, one showing two Japanese labels, which pays for the fonts a Japanese window
// needs as Zelvo does, and the same after a title window like Zelvo's, painted before the main
// window is made, as Zelvo's start must. Goal: Zelvo within 1.5 times the Japanese-label window
// under xcb.
//
//   bench_startup [runs] [path/to/ZelvoProbed ...]
//
// More than one Zelvo (say, the build before a change and the one after) are measured in the same
// alternation. Every program prints "painted <steady clock in ns>" after its first paint (Zelvo
// with ZELVO_EXIT_AFTER_PAINT=1); the clock is the system's monotonic one, shared by all
// processes, so the time counts from just before the process is started. Each round runs every
// program once, after one unrecorded warm-up each, starting one program further along each round
// (in a fixed order, of two builds of Zelvo the one run second measured several milliseconds
// faster); medians are compared. Every program also reports the steps of its start on the way
// (ZELVO_REPORT_PHASES=1: the application object made, Zelvo's title window painted, the main
// window made, Zelvo's load sequence done, the paint), and the medians of each step, from the start
// and in CPU time of the window's thread, show where the time goes and how much of it is waiting.
// Then each program runs once more to count what its start loads:
// the shared objects the dynamic loader initialises (LD_DEBUG=files, plugins included) and, where
// strace is installed, the system calls of all its threads and children (strace -f -c). The
// platform is QT_QPA_PLATFORM as set, offscreen when unset; for the real X11 platform:
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb build/bench/bench_startup 15
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace {

constexpr int kFiles = 10000;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// One step of a start: milliseconds from the start, and CPU milliseconds of the window's thread.
struct Phase {
    QByteArray step;
    double ms = 0;
    double cpuMs = 0;
};

struct Start {
    double ms = 0; // to the first paint
    std::vector<Phase> phases;
};

struct Program {
    QString label;
    QString path;
    QStringList arguments;
    std::vector<double> ms;
    // Each step's times over the runs, the steps in the order first reported.
    std::vector<QByteArray> steps;
    std::map<QByteArray, std::pair<std::vector<double>, std::vector<double>>> phases;

    void add(const Start& start) {
        ms.push_back(start.ms);
        for (const Phase& phase : start.phases) {
            if (phases.find(phase.step) == phases.end())
                steps.push_back(phase.step);
            phases[phase.step].first.push_back(phase.ms);
            phases[phase.step].second.push_back(phase.cpuMs);
        }
    }
};

// The start's first paint and its steps, or nothing when the program reported no paint.
std::optional<Start> timeToPaint(const Program& program, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 start = nowNs();
    process.start(program.path, program.arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    Start result;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() == 4 && fields[0] == "phase")
            result.phases.push_back(
                {fields[1], (fields[2].toLongLong() - start) / 1e6, fields[3].toLongLong() / 1e6});
        if (line.startsWith("painted ")) {
            bool ok = false;
            const qint64 painted = line.mid(8).trimmed().toLongLong(&ok);
            if (ok) {
                result.ms = (painted - start) / 1e6;
                return result;
            }
        }
    }
    std::fprintf(stderr, "%s reported no paint: %s\n", qPrintable(program.path),
                 process.readAllStandardError().constData());
    return std::nullopt;
}

// The shared objects the dynamic loader initialises during one start, plugins included.
int librariesLoaded(const Program& program, QProcessEnvironment env) {
    env.insert("LD_DEBUG", "files");
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program.path, program.arguments);
    if (!process.waitForFinished(120000))
        return -1;
    QSet<QByteArray> objects;
    for (const QByteArray& line : process.readAllStandardError().split('\n')) {
        const qsizetype at = line.indexOf("calling init: ");
        if (at >= 0)
            objects.insert(line.mid(at + 14).trimmed());
    }
    return int(objects.size());
}

// The system calls of one start, all threads and child processes counted; -1 without strace.
qint64 systemCalls(const Program& program, const QProcessEnvironment& env, const QString& strace,
                   const QString& summary) {
    if (strace.isEmpty())
        return -1;
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(strace, QStringList{"-f", "-c", "-o", summary, program.path} + program.arguments);
    if (!process.waitForFinished(120000))
        return -1;
    QFile file(summary);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 5 && fields.last() == "total")
            return fields[3].toLongLong();
    }
    return -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool makeSession(const QTemporaryDir& home, QString& target) {
    QDir root(home.path());
    root.mkpath(".config/Zelvo");
    root.mkpath("find");
    target = home.path() + "/target";
    root.mkpath("target");
    for (int i = 0; i < kFiles; ++i) {
        QFile file(target + QStringLiteral("/file%1.txt").arg(i, 5, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write("x");
    }
    QFile ini(home.path() + "/.config/Zelvo/Zelvo.ini");
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("[General]\nFolderPath=" + target.toUtf8() + "\nFindPath=" + home.path().toUtf8() +
              "/find\n");
    return true;
}

QByteArray loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "unknown";
    return file.readAll().split(' ').mid(0, 3).join(' ');
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool numbered = true;
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt(&numbered)) : 9;
    if (!numbered) {
        std::fprintf(stderr, "usage: %s [runs] [path/to/ZelvoProbed ...]\n", argv[0]);
        return 2;
    }
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString bare = binDir + "/bench_bare_window";
    std::vector<Program> programs = {{"bare", bare, {}, {}, {}, {}},
                                     {"Japanese labels", bare, {"labels"}, {}, {}, {}},
                                     {"labels after a title", bare, {"titled"}, {}, {}, {}}};
    const QStringList zelvos =
        args.size() > 2 ? args.mid(2) : QStringList{binDir + "/../tests/ZelvoProbed"};
    for (const QString& zelvo : zelvos)
        programs.push_back({zelvos.size() > 1 ? "Zelvo " + zelvo : QStringLiteral("Zelvo"),
                            zelvo,
                            {},
                            {},
                            {},
                            {}});
    for (const Program& program : programs) {
        if (!QFile::exists(program.path)) {
            std::fprintf(stderr, "missing program: %s\n", qPrintable(program.path));
            return 2;
        }
    }

    QTemporaryDir home;
    QString target;
    if (!home.isValid() || !makeSession(home, target)) {
        std::fprintf(stderr, "cannot make the test session in %s\n", qPrintable(home.path()));
        return 2;
    }
    // A desktop session's runtime folder is a memory file system (/run/user/<uid>). On a disk,
    // the single-instance lock, which the program flushes to disk, would time the disk instead.
    QTemporaryDir runtime(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/zelvo-bench-XXXXXX")
                                                    : home.path() + "/run-XXXXXX");
    if (!runtime.isValid()) {
        std::fprintf(stderr, "cannot make the runtime folder\n");
        return 2;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("ZELVO_EXIT_AFTER_PAINT", "1");
    env.insert("ZELVO_REPORT_PHASES", "1");
    env.remove("ZELVO_TEST_REPORT_ACTIVATION");
    if (env.value("QT_QPA_PLATFORM").isEmpty())
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "qt.qpa.*=false");

    std::printf(
        "platform %s, target folder of %d files, runtime folder %s, %d runs each, %u cores, "
        "load %s\n",
        qPrintable(env.value("QT_QPA_PLATFORM")), kFiles, qPrintable(runtime.path()), runs,
        std::thread::hardware_concurrency(), loadAverage().constData());
    for (const Program& program : programs) {
        if (!timeToPaint(program, env))
            return 1;
    }
    std::printf("columns:");
    for (const Program& program : programs)
        std::printf(" [%s]", qPrintable(program.label));
    std::printf("\n");
    const std::size_t count = programs.size();
    for (int i = 0; i < runs; ++i) {
        for (std::size_t k = 0; k < count; ++k) {
            Program& program = programs[(std::size_t(i) + k) % count];
            const std::optional<Start> start = timeToPaint(program, env);
            if (!start)
                return 1;
            program.add(*start);
        }
        std::printf("run %2d:", i + 1);
        for (const Program& program : programs)
            std::printf("  %8.1f", program.ms.back());
        std::printf(" ms\n");
    }

    const double bareMedian = median(programs[0].ms);
    const double labelsMedian = median(programs[1].ms);
    std::printf(
        "load after the runs %s\nmedians: bare %.1f ms, Japanese labels %.1f ms (%.2f x bare)\n",
        loadAverage().constData(), bareMedian, labelsMedian, labelsMedian / bareMedian);
    const double titledMedian = median(programs[2].ms);
    std::printf("labels after a title window %.1f ms (%.2f x Japanese labels)\n", titledMedian,
                titledMedian / labelsMedian);
    for (std::size_t i = 3; i < programs.size(); ++i) {
        const double zelvoMedian = median(programs[i].ms);
        const double ratio = zelvoMedian / labelsMedian;
        std::printf("%s: %.1f ms, %.2f x bare, %.2f x after a title, %.2f x Japanese labels "
                    "(goal <= 1.50): %s\n",
                    qPrintable(programs[i].label), zelvoMedian, zelvoMedian / bareMedian,
                    zelvoMedian / titledMedian, ratio, ratio <= 1.5 ? "met" : "NOT met");
    }

    std::printf("steps (medians: ms from the start, and in brackets CPU ms of the window's "
                "thread since its start):\n");
    for (const Program& program : programs) {
        std::printf("  %s:%s", qPrintable(program.label),
                    program.steps.empty() ? " none reported" : "");
        for (const QByteArray& step : program.steps) {
            const auto& times = program.phases.at(step);
            std::printf(" %s %.1f [%.1f]", step.constData(), median(times.first),
                        median(times.second));
        }
        std::printf("\n");
    }

    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    std::printf("what one start loads%s:\n",
                strace.isEmpty() ? " (no strace: no system calls)" : "");
    for (const Program& program : programs) {
        std::printf(
            "  %s: %d shared objects, %lld system calls\n", qPrintable(program.label),
            librariesLoaded(program, env),
            static_cast<long long>(systemCalls(program, env, strace, home.path() + "/strace.txt")));
    }
    return 0;
}
