// Start-up time: from process start to the main window shown and painted, with a target folder
// of 10,000 files, against a bare Qt program that only shows an empty main window
// (bench_bare_window), both measured in the same run. Goal: Zelvo within 1.5 times the bare one.
//
//   bench_startup [runs] [path/to/ZelvoProbed] [path/to/bench_bare_window]
//
// Both programs print "painted <steady clock in ns>" after their first paint (Zelvo with
// ZELVO_EXIT_AFTER_PAINT=1); the clock is the system's monotonic one, shared by all processes,
// so the time counts from just before the process is started. Runs alternate between the two
// programs after one unrecorded warm-up each; medians are compared. The platform is
// QT_QPA_PLATFORM as set, offscreen when unset (under xvfb-run set QT_QPA_PLATFORM=xcb).
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kFiles = 10000;

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds from start to the first paint, or nothing when the program did not report one.
std::optional<double> timeToPaint(const QString& program, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 start = nowNs();
    process.start(program, {});
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("painted ")) {
            bool ok = false;
            const qint64 painted = line.mid(8).trimmed().toLongLong(&ok);
            if (ok)
                return (painted - start) / 1e6;
        }
    }
    std::fprintf(stderr, "%s reported no paint: %s\n", qPrintable(program),
                 process.readAllStandardError().constData());
    return std::nullopt;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

bool makeSession(const QTemporaryDir& home, QString& target) {
    QDir root(home.path());
    root.mkpath(".config/Zelvo");
    root.mkpath("run");
    root.mkpath("find");
    QFile::setPermissions(home.path() + "/run",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int runs = args.size() > 1 ? std::max(1, args[1].toInt()) : 9;
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString zelvo = args.size() > 2 ? args[2] : binDir + "/../tests/ZelvoProbed";
    const QString bare = args.size() > 3 ? args[3] : binDir + "/bench_bare_window";
    for (const QString& program : {zelvo, bare}) {
        if (!QFile::exists(program)) {
            std::fprintf(stderr, "missing program: %s\n", qPrintable(program));
            return 2;
        }
    }

    QTemporaryDir home;
    QString target;
    if (!home.isValid() || !makeSession(home, target)) {
        std::fprintf(stderr, "cannot make the test session in %s\n", qPrintable(home.path()));
        return 2;
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
    env.insert("ZELVO_EXIT_AFTER_PAINT", "1");
    env.remove("ZELVO_TEST_REPORT_ACTIVATION");
    if (env.value("QT_QPA_PLATFORM").isEmpty())
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "qt.qpa.*=false");

    std::printf("platform %s, target folder of %d files, %d runs each\n",
                qPrintable(env.value("QT_QPA_PLATFORM")), kFiles, runs);
    if (!timeToPaint(zelvo, env) || !timeToPaint(bare, env))
        return 1;

    std::vector<double> zelvoMs;
    std::vector<double> bareMs;
    for (int i = 0; i < runs; ++i) {
        const auto b = timeToPaint(bare, env);
        const auto z = timeToPaint(zelvo, env);
        if (!b || !z)
            return 1;
        bareMs.push_back(*b);
        zelvoMs.push_back(*z);
        std::printf("run %2d: bare %8.1f ms   Zelvo %8.1f ms\n", i + 1, *b, *z);
    }
    const double bareMedian = median(bareMs);
    const double zelvoMedian = median(zelvoMs);
    const double ratio = zelvoMedian / bareMedian;
    std::printf("median: bare %.1f ms, Zelvo %.1f ms, ratio %.2f (goal <= 1.50): %s\n", bareMedian,
                zelvoMedian, ratio, ratio <= 1.5 ? "met" : "NOT met");
    return 0;
}
