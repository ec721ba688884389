// The comparison search against `find`, on one warm tree, in one run.
//
//   bench_search generate DIR   makes DIR/tree (about 1,000,000 entries: 100,000 folders, 4 to 6
//                               levels, skewed fan-out; 1% of its files are namesakes of target
//                               files in mixed case, a third each newer, equal and older),
//                               DIR/target (5,000 files) and DIR/rows (100,000 newer namesakes)
//   bench_search run DIR [N]    medians of N runs (default 5) of `find DIR/tree -printf ''`, of
//                               the engine alone (walk and match, no window) and of the whole
//                               search through the offscreen main window (Start until "検索終了"
//                               with every row in the list); the longest gap between two processed
//                               events during the windowed search; peak memory of a windowed
//                               search over DIR/rows (100,000 rows), measured in a process of its
//                               own
//   bench_search memory DIR     that last measurement alone
//   bench_search once DIR       one windowed search over DIR/tree
// With BENCH_GAPS set, each windowed search also names its longest gap and its slowest event.
#include "app/frmZelvo.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "search/ResultList.h"
#include "search/match/SearchMatcher.h"
#include "search/walk/DirWalker.h"
#include "search/walk/FileFind.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// --- the tree ---------------------------------------------------------------------------------

constexpr int kFolders = 100'000;
constexpr int kFiles = 900'000;
constexpr int kTargets = 5'000;
constexpr int kRowsFiles = 100'000;
constexpr time_t kTargetTime = 1'700'000'000; // every target file's modification time

std::string targetName(int i) {
    static const char* const kinds[] = {"report%04d.docx", "data%04d.csv",  "photo%04d.jpg",
                                        "notes%04d.txt",   "資料%04d.xlsx", "Build%04d.log"};
    char name[64];
    std::snprintf(name, sizeof name, kinds[i % 6], i);
    return name;
}

// The same name with its ASCII letters' case shuffled.
std::string mixedCase(std::string name, std::mt19937& rng) {
    for (char& c : name) {
        if (((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) && (rng() & 1))
            c ^= 0x20;
    }
    return name;
}

void makeFile(const std::string& path, time_t modified = 0) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        std::perror(path.c_str());
        std::exit(1);
    }
    ::close(fd);
    if (modified != 0) {
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
}

void makeDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror(path.c_str());
        std::exit(1);
    }
}

int generate(const QString& dir) {
    std::mt19937 rng(20240501);
    const std::string base = QFile::encodeName(dir).toStdString();
    makeDir(base);

    makeDir(base + "/target");
    for (int i = 0; i < kTargets; ++i)
        makeFile(base + "/target/" + targetName(i), kTargetTime);

    // Folders: each new one goes below a folder of depth 5 or less, picked half the time in
    // proportion to the children it already has (a few folders get very many) and half the time
    // uniformly; the depth is then 1 to 6 below the root.
    struct Folder {
        std::string path;
        int depth;
        int children = 0;
    };
    std::vector<Folder> folders;
    folders.reserve(kFolders + 1);
    folders.push_back({base + "/tree", 0});
    makeDir(folders[0].path);
    std::vector<int> byChild; // one slot per child plus one per folder: preferential picks
    std::vector<int> open = {0};
    byChild.push_back(0);
    while (int(folders.size()) <= kFolders) {
        int parent = 0;
        do {
            parent = (rng() & 1) ? byChild[rng() % byChild.size()] : open[rng() % open.size()];
        } while (folders[size_t(parent)].depth >= 6);
        Folder& p = folders[size_t(parent)];
        Folder child{p.path + "/d" + std::to_string(p.children++), p.depth + 1};
        makeDir(child.path);
        byChild.push_back(parent);
        const int index = int(folders.size());
        if (child.depth < 6) {
            open.push_back(index);
            byChild.push_back(index);
        }
        folders.push_back(std::move(child));
    }

    // Files: spread with a heavy tail (a few folders hold thousands, most a handful).
    std::vector<double> weight(folders.size());
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (double& w : weight)
        w = 1.0 / std::pow(1.0 - unit(rng) * 0.999, 1.0 / 1.1); // Pareto, alpha 1.1
    std::discrete_distribution<size_t> pickFolder(weight.begin(), weight.end());
    std::vector<int> filesIn(folders.size(), 0);
    int namesakes[3] = {0, 0, 0};
    for (int i = 0; i < kFiles; ++i) {
        const size_t f = pickFolder(rng);
        const int n = filesIn[f]++;
        std::string name;
        time_t modified = 0;
        if (i % 100 == 0) {
            // 1% namesakes of target files in mixed case: a third newer, equal, older.
            const int kind = (i / 100) % 3;
            name = mixedCase(targetName(int(rng() % kTargets)), rng);
            modified = kTargetTime + (kind == 0 ? 10 : kind == 1 ? 0 : -10);
            ++namesakes[kind];
        } else if (i % 50 == 1) {
            name = "メモ" + std::to_string(n) + ".txt";
        } else {
            static const char* const ext[] = {".c", ".h", ".txt", ".png", ".json", ".o", ""};
            name = "file" + std::to_string(n) + ext[rng() % 7];
        }
        makeFile(folders[f].path + "/" + name, modified);
    }

    // The memory variant: 100,000 files that are all newer namesakes, 100 to a folder.
    makeDir(base + "/rows");
    for (int i = 0; i < kRowsFiles; ++i) {
        const std::string folder = base + "/rows/r" + std::to_string(i / 100);
        if (i % 100 == 0)
            makeDir(folder);
        makeFile(folder + "/" + mixedCase(targetName(i % kTargets), rng), kTargetTime + 60);
    }

    std::printf("made %s: tree %d folders, %d files (namesakes: %d newer, %d equal, %d older,"
                " some may share a path); target %d files; rows %d files\n",
                base.c_str(), kFolders, kFiles, namesakes[0], namesakes[1], namesakes[2], kTargets,
                kRowsFiles);
    return 0;
}

// With BENCH_GAPS set: the slowest single event delivery, by type and receiver.
class TimingApplication final : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth++ > 0 || !m_on) {
            const bool r = QApplication::notify(receiver, event);
            --m_depth;
            return r;
        }
        QElapsedTimer t;
        t.start();
        const int type = event->type();
        const QByteArray name =
            receiver->metaObject()->className() + QByteArray(" ") + receiver->objectName().toUtf8();
        const bool r = QApplication::notify(receiver, event);
        const qint64 ns = t.nsecsElapsed();
        --m_depth;
        if (ns > m_worstNs) {
            m_worstNs = ns;
            m_worst = QByteArray::number(type) + " " + name;
        }
        return r;
    }
    void reset() { m_worstNs = 0; }
    void report() {
        std::fprintf(stderr, "slowest event %.1f ms: type %s\n", double(m_worstNs) / 1e6,
                     m_worst.constData());
        m_worstNs = 0;
    }
    bool m_on = qEnvironmentVariableIsSet("BENCH_GAPS");

private:
    int m_depth = 0;
    qint64 m_worstNs = 0;
    QByteArray m_worst;
};

// --- measuring --------------------------------------------------------------------------------

// Lets the folder trees finish reading (their model reports from a thread of its own), so that
// what follows measures the search alone.
void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty()      ? 0
           : v.size() % 2 ? v[v.size() / 2]
                          : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

double peakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double timeFind(const QString& root) {
    QElapsedTimer clock;
    clock.start();
    QProcess find;
    find.start("find", {root, "-printf", ""});
    find.waitForFinished(-1);
    return double(clock.nsecsElapsed()) / 1e6;
}

struct EngineResult {
    double ms = 0;
    qint64 newer = 0;
};

// The walk and the match as the window does them, without a window.
EngineResult timeEngine(const QString& root, const QString& target) {
    const QStringList names = QDir(target).entryList(QDir::Files);
    EngineResult result;
    QElapsedTimer clock;
    clock.start();
    const TargetIndex index(target, names);
    FileFind finder;
    finder.setScreen(names);
    QObject::connect(&finder, &FileFind::Found,
                     [&](const QString& folder, const QString& name, bool isDirectory) {
                         if (isDirectory)
                             return;
                         const QStringList* namesakes = index.namesakes(name);
                         if (namesakes == nullptr)
                             return;
                         const auto found = modifiedSeconds(folder + "/" + name);
                         for (const QString& t : *namesakes) {
                             const auto old = modifiedSeconds(index.targetPath(t));
                             if (found && old && isNewer(*found, *old)) {
                                 ++result.newer;
                                 break;
                             }
                         }
                     });
    finder.FindFiles(root, "*.*");
    result.ms = double(clock.nsecsElapsed()) / 1e6;
    return result;
}

struct WindowResult {
    double ms = 0;
    qint64 rows = 0;
    double longestGapMs = 0;
};

// One whole search through the main window: Start until "検索終了", every row in the list.
WindowResult timeWindow(frmZelvo& window, const QString& root) {
    if (window.trvFind->path() != root) {
        window.trvFind->setPath(root);
        settle(1000);
    }

    // A 1 ms timer runs through the search: the longest wait between two of its events is the
    // longest time the window's thread spent away from its events.
    QElapsedTimer clock;
    qint64 lastTick = -1;
    qint64 longestGap = 0;
    qint64 longestGapEnd = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (lastTick >= 0 && now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapEnd = now;
        }
        lastTick = now;
    });

    WindowResult result;
    static_cast<TimingApplication*>(qApp)->reset();
    probe.start();
    clock.start();
    window.StartCommand();
    result.ms = double(clock.nsecsElapsed()) / 1e6;
    probe.stop();
    result.rows = window.lsvFind->rowCount();
    result.longestGapMs = double(longestGap) / 1e6;
    if (qEnvironmentVariableIsSet("BENCH_GAPS")) {
        std::fprintf(stderr, "longest gap %.1f ms ending at %.1f of %.1f ms\n", result.longestGapMs,
                     double(longestGapEnd) / 1e6, result.ms);
        static_cast<TimingApplication*>(qApp)->report();
    }
    if (window.panel("Info")->text() != QStringLiteral("検索終了"))
        std::fprintf(stderr, "the search did not end with 検索終了\n");
    return result;
}

std::unique_ptr<frmZelvo> openWindow(const QString& target) {
    auto window = std::make_unique<frmZelvo>();
    window->Load();
    window->trvFolder->setPath(target);
    settle(1000);
    return window;
}

int memory(const QString& dir) {
    auto window = openWindow(dir + "/target");
    const WindowResult r = timeWindow(*window, dir + "/rows");
    std::printf("%lld %.1f %.1f\n", static_cast<long long>(r.rows), peakMegabytes(), r.ms);
    return 0;
}

int run(const QString& dir, int runs) {
    const QString tree = dir + "/tree";
    const QString target = dir + "/target";
    if (!QFileInfo(tree).isDir() || !QFileInfo(target).isDir()) {
        std::fprintf(stderr, "no tree under %s: run `bench_search generate %s` first\n",
                     qPrintable(dir), qPrintable(dir));
        return 1;
    }
    FileFind probe;
    std::printf("cores: machine %u, usable %d; walk threads %d; runs %d; tree %s\n",
                std::thread::hardware_concurrency(), walk::coreCount(), probe.threadCount(), runs,
                qPrintable(tree));

    timeFind(tree); // warm the caches
    auto window = openWindow(target);
    timeWindow(*window, tree);

    std::vector<double> find, engine, windowed, gaps;
    qint64 newer = 0;
    qint64 rows = 0;
    for (int i = 0; i < runs; ++i) {
        find.push_back(timeFind(tree));
        const EngineResult e = timeEngine(tree, target);
        engine.push_back(e.ms);
        newer = e.newer;
        const WindowResult w = timeWindow(*window, tree);
        windowed.push_back(w.ms);
        gaps.push_back(w.longestGapMs);
        rows = w.rows;
    }
    const double findMs = median(find);
    std::printf("\n%-44s %10s %8s\n", "measure (median)", "ms", "x find");
    std::printf("%-44s %10.1f %8.2f\n", "find TREE -printf ''", findMs, 1.0);
    std::printf("%-44s %10.1f %8.2f\n", "engine alone (walk and match)", median(engine),
                median(engine) / findMs);
    std::printf("%-44s %10.1f %8.2f\n", "whole search, offscreen window", median(windowed),
                median(windowed) / findMs);
    std::printf("%-44s %10.1f\n", "longest gap between events (worst run)",
                *std::max_element(gaps.begin(), gaps.end()));
    std::printf("rows: window %lld, engine %lld newer namesakes\n", static_cast<long long>(rows),
                static_cast<long long>(newer));
    std::printf("peak memory of this process (1,000,000-entry tree): %.1f MB\n", peakMegabytes());

    if (QFileInfo(dir + "/rows").isDir()) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {"memory", dir});
        child.waitForFinished(-1);
        const QStringList parts = QString::fromLocal8Bit(child.readAllStandardOutput()).split(' ');
        if (parts.size() == 3)
            std::printf("peak memory, windowed search with %s rows (own process): %s MB, %s ms\n",
                        qPrintable(parts[0]), qPrintable(parts[1]), qPrintable(parts[2].trimmed()));
        else
            std::printf("memory run failed: %s\n", child.readAllStandardError().constData());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s generate DIR | run DIR [runs] | memory DIR\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const QString dir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    if (mode == "generate")
        return generate(dir);

    // The window reads and stores its settings: keep them away from the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    TimingApplication app(argc, argv);
    if (mode == "run")
        return run(dir, argc > 3 ? std::max(1, std::atoi(argv[3])) : 5);
    if (mode == "memory")
        return memory(dir);
    if (mode == "once") {
        auto window = openWindow(dir + "/target");
        const WindowResult r = timeWindow(*window, dir + "/tree");
        std::printf("%.1f ms, gap %.1f ms\n", r.ms, r.longestGapMs);
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
