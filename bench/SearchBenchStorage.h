#pragma once

// bench_search's figures of slow storage: a cold disk (the page cache dropped before each run)
// and a share that answers every call after 2 ms (delayfs, a FUSE file system), each walked by
// the engine as it sets its workers, by the same engine pinned at 128 workers, and by the tools a
// user would pick instead, in turns. Header-only, for the one program that uses it.
#include "SearchBenchTree.h"
#include "SearchBenchWindow.h"
#include "search/walk/DirWalker.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace SearchBench {

inline bool dropCaches() {
    ::sync();
    QFile drop("/proc/sys/vm/drop_caches");
    return drop.open(QIODevice::WriteOnly) && drop.write("3\n") == 2;
}

// fd, as Debian names it or as it is named elsewhere; empty when it is not installed.
inline QString fdProgram() {
    const QString debian = QStandardPaths::findExecutable("fdfind");
    return debian.isEmpty() ? QStandardPaths::findExecutable("fd") : debian;
}

// Runs a program with its output thrown away; its time.
inline double timeCommand(const QString& program, const QStringList& arguments) {
    QElapsedTimer clock;
    clock.start();
    QProcess child;
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(program, arguments);
    child.waitForFinished(-1);
    return double(clock.nsecsElapsed()) / 1e6;
}

// The CPU time of this process and of the children it has waited for, in ms.
inline double cpuMs() {
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    rusage self{}, children{};
    ::getrusage(RUSAGE_SELF, &self);
    ::getrusage(RUSAGE_CHILDREN, &children);
    return ms(self.ru_utime) + ms(self.ru_stime) + ms(children.ru_utime) + ms(children.ru_stime);
}

// One of the walks that take turns; `ms` gathers its times, `workers` the engine's count, and on a
// share `requests` and `inFlight` what the daemon was asked in each run and the most at once.
struct Contender {
    Contender(const char* what, std::function<double(int&)> walk)
        : name(what)
        , run(std::move(walk)) {}

    const char* name;
    std::function<double(int& workers)> run;
    std::vector<double> ms;
    std::vector<double> workers;
    std::vector<double> cpu; // of this process and the programs it ran, and on a share the daemon's
    std::vector<double> requests;
    std::vector<double> inFlight;
    std::map<std::string, long long> kinds; // of the requests of its last run
};

inline std::function<double(int&)> engineRun(const QString& root, const QString& target,
                                             int threads) {
    return [=](int& workers) {
        const EngineResult e = timeEngine(root, target, threads);
        workers = e.workers;
        return e.ms;
    };
}

inline std::function<double(int&)> commandRun(const QString& program, const QStringList& args) {
    return [=](int&) { return timeCommand(program, args); };
}

// What runs around each run of a contender: `before` (false: stop) and `after`.
struct TurnHooks {
    std::function<bool()> before;
    std::function<void(Contender&)> after;
};

// Rounds in which every contender runs once, each round starting with the next one. Prints each
// round as it ends.
inline bool takeTurns(std::vector<Contender>& contenders, int rounds, const TurnHooks& hooks) {
    const size_t n = contenders.size();
    for (int r = 0; r < rounds; ++r) {
        std::printf("  round %d:", r + 1);
        for (size_t turn = 0; turn < n; ++turn) {
            Contender& c = contenders[(size_t(r) + turn) % n];
            if (hooks.before && !hooks.before())
                return false;
            int workers = 0;
            const double cpuBefore = cpuMs();
            c.ms.push_back(c.run(workers));
            c.cpu.push_back(cpuMs() - cpuBefore);
            c.workers.push_back(workers);
            if (hooks.after)
                hooks.after(c);
        }
        for (const Contender& c : contenders)
            std::printf(" %s %.0f", c.name, c.ms.back());
        std::printf(" (load %s)\n", qPrintable(loadAverage().section(' ', 0, 0)));
        std::fflush(stdout);
    }
    return true;
}

// The table: each contender's median against the first `against`, then the first contender's
// ratio to each of those in the same round.
inline void printTurns(const std::vector<Contender>& contenders, size_t against) {
    const double reference = median(contenders[against].ms);
    for (const Contender& c : contenders) {
        printRow(c.name, spread(c.ms), reference);
        const auto count = [](const char* what, const std::vector<double>& v) {
            if (!v.empty() && v.front() > 0)
                std::printf("%-46s %9.0f %9.0f %9.0f\n", what, median(v), spread(v).min,
                            spread(v).max);
        };
        count("  workers at the end", c.workers);
        count("  CPU time of the run, ms", c.cpu);
        count("  requests to the share", c.requests);
        count("  most requests in flight", c.inFlight);
    }
    const Contender& first = contenders.front();
    for (size_t i = 1; i < contenders.size(); ++i) {
        std::vector<double> ratios;
        for (size_t r = 0; r < first.ms.size(); ++r)
            ratios.push_back(first.ms[r] / contenders[i].ms[r]);
        const std::string what = std::string("engine / ") + contenders[i].name + ", per round";
        printRatios(what.c_str(), spread(ratios));
    }
}

// Cold rounds over DIR/tree: the page cache dropped before each run.
inline void coldFigures(const QString& dir, int rounds) {
    if (rounds <= 0)
        return;
    if (::geteuid() != 0) {
        std::printf("\ncold: not root, the page cache cannot be dropped: skipped\n");
        return;
    }
    const QString tree = dir + "/tree";
    const QString target = dir + "/target";
    const int cores = walk::coreCount();
    std::vector<Contender> contenders = {
        {"engine (cold)", engineRun(tree, target, 0)},
        {"engine pinned at 128 workers (cold)", engineRun(tree, target, 128)},
        {"find TREE -printf '' (cold)", commandRun("find", {tree, "-printf", ""})},
    };
    const QString fd = fdProgram();
    if (!fd.isEmpty())
        contenders.push_back({"fd -u -j<cores> (cold)",
                              commandRun(fd, {"-u", "-j", QString::number(cores), ".", tree})});
    std::printf("\ncold, 1,000,000 entries, %d rounds, page cache dropped before each run%s\n",
                rounds, fd.isEmpty() ? " (no fd: install fd-find)" : "");
    // The engine's code is faulted in by one walk first, as in a process that has searched before.
    int unused = 0;
    contenders[0].run(unused);
    if (!takeTurns(contenders, rounds, {dropCaches, {}})) {
        std::printf("cannot drop the page cache: skipped\n");
        return;
    }
    std::printf("%-46s %9s %9s %9s %7s\n", "", "median ms", "min", "max",
                fd.isEmpty() ? "x find" : "x fd");
    printTurns(contenders, fd.isEmpty() ? 2 : 3);
}

// A mount of delayfs over `source`, gone with the object.
class DelayMount final {
public:
    explicit DelayMount(const QString& source) {
#ifdef ZELVO_DELAYFS
        m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_daemon.start(ZELVO_DELAYFS, {source, m_dir.path(), "2000"});
        constexpr long kFuseMagic = 0x65735546;
        const QDeadlineTimer patience(10000);
        const QByteArray at = QFile::encodeName(m_dir.path());
        for (;;) {
            struct statfs fs {};
            if (::statfs(at.constData(), &fs) == 0 && long(fs.f_type) == kFuseMagic) {
                m_mounted = true;
                return;
            }
            if (m_daemon.state() == QProcess::NotRunning || patience.hasExpired())
                break;
            QThread::msleep(10);
        }
        m_why = "delayfs did not mount (it needs root or fusermount3 from fuse3)";
#else
        Q_UNUSED(source)
        m_why = "built without libfuse3 (install libfuse3-dev and configure again)";
#endif
    }
    // The daemon unmounts as it ends; a mount it left is taken away all the same.
    ~DelayMount() {
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    Q_DISABLE_COPY_MOVE(DelayMount)

    bool mounted() const {
        return m_mounted;
    }
    const QString& why() const {
        return m_why;
    }
    QString path() const {
        return m_dir.path();
    }
    // The daemon's CPU time so far, in ms (to the system's clock tick).
    double daemonCpuMs() const {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_daemon.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        // "pid (name) state ...": utime and stime are the 12th and 13th fields after the name.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return 0;
        return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1e3 /
               double(::sysconf(_SC_CLK_TCK));
    }

    // What the daemon was asked since the last look (count -1: it did not say), by kind, the most
    // that were in flight at once, and how many answers are due still.
    struct Requests {
        long long count = -1;
        std::map<std::string, long long> kinds;
        int mostInFlight = 0;
        int inFlight = 0;
    };
    Requests requests() {
        Requests r;
        if (!m_mounted || ::kill(pid_t(m_daemon.processId()), SIGUSR1) != 0)
            return r;
        const QDeadlineTimer patience(5000);
        while (!m_daemon.canReadLine() && !patience.hasExpired())
            m_daemon.waitForReadyRead(int(std::max<qint64>(1, patience.remainingTime())));
        // "requests N in-flight-peak P in-flight F lookup N getattr N ..."
        const QList<QByteArray> words = m_daemon.readLine().trimmed().split(' ');
        if (words.size() < 6 || words[0] != "requests")
            return r;
        r.count = words[1].toLongLong();
        r.mostInFlight = words[3].toInt();
        r.inFlight = words[5].toInt();
        for (qsizetype i = 6; i + 1 < words.size(); i += 2) {
            if (const long long n = words[i + 1].toLongLong())
                r.kinds[words[i].toStdString()] = n;
        }
        return r;
    }
    // Waits until the daemon has been asked nothing for a while, with no answer due: what a walk
    // leaves behind (the releases of its folders, which the kernel sends after their close) is
    // counted with it and does not run into the next. What it was asked from the last look on.
    Requests settle() {
        Requests all{0, {}, 0, 0};
        const QDeadlineTimer patience(20000);
        for (;;) {
            QThread::msleep(20);
            const Requests r = requests();
            if (r.count < 0)
                return r;
            all.count += r.count;
            for (const auto& [kind, n] : r.kinds)
                all.kinds[kind] += n;
            all.mostInFlight = std::max(all.mostInFlight, r.mostInFlight);
            if ((r.count == 0 && r.inFlight == 0) || patience.hasExpired())
                return all;
        }
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    bool m_mounted = false;
    QString m_why;
};

// Each contender's requests of its last walk by kind, and the least time the pinned engine's
// could take: each of its 128 workers always in a call. Releases go in the background and forgets
// are not answered; a walk waits for the rest.
inline void printRequests(const std::vector<Contender>& contenders) {
    for (const Contender& c : contenders) {
        std::printf("requests of one walk, %s:", c.name);
        for (const auto& [kind, n] : c.kinds)
            std::printf(" %s %lld", kind.c_str(), n);
        std::printf("\n");
    }
    long long waited = 0;
    for (const auto& [kind, n] : contenders[1].kinds)
        waited += kind == "releasedir" || kind == "release" || kind == "forget" ? 0 : n;
    const double least = double(waited) * 2.0 / 128;
    std::printf("the pinned engine's waited requests, 2 ms each, 128 always in flight: %.0f ms, "
                "%.2f x pinned\n",
                least, least / median(contenders[1].ms));
}

// DIR/share (made on first use) through delayfs, 2 ms per call.
inline int shareFigures(const QString& dir, int rounds) {
    if (!QFileInfo::exists("/dev/fuse")) {
        std::printf("share: no /dev/fuse on this machine: skipped\n");
        return 0;
    }
    if (!QFileInfo(dir + "/share").isDir())
        SearchBenchTree::generateShare(dir);
    DelayMount share(dir + "/share");
    if (!share.mounted()) {
        std::printf("share: %s: skipped\n", qPrintable(share.why()));
        return 0;
    }
    const QString root = share.path();
    const QString target = dir + "/target";
    std::vector<Contender> contenders = {
        {"engine (share)", engineRun(root, target, 0)},
        {"engine pinned at 128 workers (share)", engineRun(root, target, 128)},
    };
    const QString fd = fdProgram();
    if (!fd.isEmpty())
        contenders.push_back({"fd -u (share)", commandRun(fd, {"-u", ".", root})});
    std::printf("\nshare, 100,000 entries, 2 ms per call (delayfs), %d rounds, cores %d, most "
                "workers %d%s; the CPU time counts the daemon's\n",
                rounds, walk::coreCount(), walk::mostWorkers(),
                fd.isEmpty() ? " (no fd: install fd-find)" : "");
    // One walk first faults the engine's code in and has the daemon meet every path. Each run then
    // starts once the one before has left nothing in flight, and after a pause for the machine.
    int unused = 0;
    contenders[1].run(unused);
    share.settle();
    double daemonBefore = 0;
    const TurnHooks hooks{[&] {
                              QThread::msleep(250);
                              daemonBefore = share.daemonCpuMs();
                              return true;
                          },
                          [&](Contender& c) {
                              const DelayMount::Requests r = share.settle();
                              c.cpu.back() += share.daemonCpuMs() - daemonBefore;
                              c.requests.push_back(double(r.count));
                              c.inFlight.push_back(r.mostInFlight);
                              c.kinds = r.kinds;
                          }};
    takeTurns(contenders, rounds, hooks);
    std::printf("%-46s %9s %9s %9s %7s\n", "", "median ms", "min", "max", "x pinned");
    printTurns(contenders, 1);
    printRequests(contenders);
    return 0;
}

} // namespace SearchBench
