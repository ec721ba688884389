// The comparison search against `find`, in one run.
//
//   bench_search generate DIR   makes DIR/tree (about 1,000,000 entries: 100,000 folders, 4 to 6
//                               levels, skewed fan-out; 1% of its files are namesakes of target
//                               files in mixed case, a third each newer, equal and older),
//                               DIR/target (5,000 files) and DIR/rows (100,000 newer namesakes)
//   bench_search run DIR [N] [C]
//                               warm, medians of N runs (default 5): `find DIR/tree -printf ''`,
//                               the engine alone (walk and match, no window) and the whole search
//                               through the offscreen main window (Start until "検索終了" with
//                               every row in the list), with the longest gap between two processed
//                               events (the end of the search included) and the time from Start to
//                               the first processed event; the same window over DIR/rows (100,000
//                               rows, each search emptying the previous 100,000) against `find` on
//                               it; the first search of fresh processes apart from their later
//                               ones (the tree warmed by `find` right before each); as root, the
//                               longest gap over 3,000,000 entries (three read-only bind mounts of
//                               DIR/tree) and C cold rounds (default 3; below); peak memory of a
//                               windowed search over DIR/rows in a process of its own, with the
//                               notes worked out, against the same window after a search that
//                               found nothing (its bytes per row)
//   bench_search memory DIR [bare]
//                               one such process: rows, peak MiB and ms
//   bench_search once DIR       one windowed search over DIR/tree
//   bench_search engine DIR N [OTHER]
//                               warm, N turns (default 9) of `find DIR/tree -printf ''` and the
//                               engine alone, each engine in a process of its own
//                               after one walk that faults its code in; with OTHER (another
//                               build's bench_search) that build's engine too, in the same turns;
//                               BENCH_THREADS pins the engines' workers
//   bench_search first DIR ROOT K
//                               a fresh window, then K searches over ROOT, each after a `find`
//   bench_search cold DIR C     the cold rounds alone: the page cache dropped before each run
//                               (as root), the engine, the engine pinned at 128 workers, `find`
//                               and `fd -u -j<cores>` (Debian's fd-find, when installed) in turns
//   bench_search share DIR N    N rounds over DIR/share (100,000 entries, made on first use)
//                               through delayfs, a FUSE file system that answers each call 2 ms
//                               after it came, however many are in flight: the engine, the engine
//                               pinned at 128 workers and `fd -u` in turns, each run once the
//                               share has nothing left in flight and after a pause, with the
//                               requests each walk made by kind and the most in flight (delayfs is
//                               built where libfuse3-dev is installed; it needs /dev/fuse, and
//                               root or fuse3's fusermount3)
//   bench_search rows DIR N     the 100,000-row figures alone: time and peak memory. With the
//                               accessibility bridge on, as a screen-reader user has it (the
//                               window under Xvfb on xcb, a session bus, the AT-SPI registry and
//                               a listener registered for the events a screen reader takes):
//                               bench/a11y-session.sh build/bench/bench_search rows DIR N
//                               (needs xvfb, xauth, dbus and at-spi2-core; the first line of the
//                               output says whether the accessibility is on)
//   bench_search sort DIR N     after a windowed search over DIR/rows (100,000 rows, notes worked
//                               out), every column's header clicked twice (both directions), N
//                               rounds: the window's longest gap from the click until the list is
//                               drawn again, medians per column and direction, against the same
//                               span with no click
//   bench_search content DIR N  the content check of 10,000 pairs of 64 KiB files (half of them
//                               identical, made in DIR/content on first use) against `cat` of
//                               all 20,000 files to /dev/null, warm, medians of N runs
// With BENCH_GAPS set, each windowed search also names its longest gap and its slowest event.
#include "ContentCheckBench.h"
#include "SearchBenchStorage.h"
#include "SearchBenchTree.h"
#include "SearchBenchWindow.h"
#include "app/MemoryPolicy.h"
#include "search/ResultModel.h"
#include "search/walk/DirWalker.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace SearchBench;

// --- the parts of a run ----------------------------------------------------------------------

// The windowed searches of one part of a run.
struct WindowRuns {
    std::vector<double> ms, gaps, firstEvents, endGaps;
    qint64 rows = 0;

    void add(const WindowResult& w) {
        ms.push_back(w.ms);
        gaps.push_back(w.longestGapMs);
        firstEvents.push_back(w.firstEventMs);
        endGaps.push_back(w.endGapMs);
        rows = w.rows;
    }
    void print(const char* firstEvent, double findMs) const {
        printRow("whole search through the window", spread(ms), findMs);
        printRow("longest gap between events", spread(gaps), 0);
        printRow(firstEvent, spread(firstEvents), 0);
        printRow("end of search to first event after", spread(endGaps), 0);
    }
};

void warmFigures(frmZelvo& window, const QString& dir, int runs) {
    const QString tree = dir + "/tree";
    const QString target = dir + "/target";
    std::vector<double> find, engine, workers;
    WindowRuns windowed;
    qint64 newer = 0;
    for (int i = 0; i < runs; ++i) {
        find.push_back(timeFind(tree));
        const EngineResult e = timeEngine(tree, target);
        engine.push_back(e.ms);
        newer = e.newer;
        workers.push_back(e.workers);
        windowed.add(timeWindow(window, tree));
    }
    const double findMs = median(find);
    std::printf("\nwarm, 1,000,000 entries, %d runs  %13s %9s %9s %7s\n", runs, "median ms", "min",
                "max", "x find");
    printRow("find TREE -printf ''", spread(find), findMs);
    printRow("engine alone (walk and match)", spread(engine), findMs);
    windowed.print("Start to first event (after ~3,000 rows)", findMs);
    std::printf(
        "rows: window %lld, engine %lld newer namesakes; engine workers at the end %.0f to %.0f\n",
        static_cast<long long>(windowed.rows), static_cast<long long>(newer), spread(workers).min,
        spread(workers).max);
}

void rowFigures(frmZelvo& window, const QString& dir, int runs) {
    const QString rowsTree = dir + "/rows";
    if (!QFileInfo(rowsTree).isDir())
        return;
    timeWindow(window, rowsTree); // leaves 100,000 rows for the first measured search to empty
    std::vector<double> find, engine;
    WindowRuns windowed;
    for (int i = 0; i < runs; ++i) {
        // The notes of the rows left are not worked out meanwhile: the next search would stop
        // that too.
        window.lsvFind->stopContentCheck();
        find.push_back(timeFind(rowsTree));
        engine.push_back(timeEngine(rowsTree, dir + "/target").ms);
        windowed.add(timeWindow(window, rowsTree));
    }
    const double findMs = median(find);
    std::printf("\n100,000 rows (DIR/rows), %d runs  %13s %9s %9s %7s\n", runs, "median ms", "min",
                "max", "x find");
    printRow("find ROWS -printf ''", spread(find), findMs);
    printRow("engine alone (walk and match)", spread(engine), findMs);
    windowed.print("Start to first event (after 100,000 rows)", findMs);
    std::printf("rows: %lld\n", static_cast<long long>(windowed.rows));
}

// Fresh processes, each timing its first search and then its later ones.
void firstSearchFigures(const QString& dir, int processes) {
    const int searches = 4;
    std::vector<double> first, later, ratios;
    for (int p = 0; p < processes; ++p) {
        const QStringList times =
            runSelf({"first", dir, dir + "/tree", QString::number(searches)}).split(' ');
        if (times.size() != searches)
            continue;
        std::vector<double> own;
        for (int i = 1; i < searches; ++i)
            own.push_back(times[i].toDouble());
        first.push_back(times[0].toDouble());
        later.insert(later.end(), own.begin(), own.end());
        ratios.push_back(times[0].toDouble() / median(own));
    }
    std::printf("\nfirst search of a process, %d processes    %9s %9s %9s %7s\n", processes,
                "median ms", "min", "max", "x later");
    const double laterMs = median(later);
    printRow("first search (tree warmed by find)", spread(first), laterMs);
    printRow("later searches of those processes", spread(later), laterMs);
    printRatios("first / later, per process", spread(ratios));
}

// Three read-only bind mounts of DIR/tree: 3,000,000 entries. As root only.
void threeMillionGaps(const QString& dir, int runs) {
    if (::geteuid() != 0) {
        std::printf("\n3,000,000 entries: not root, no bind mounts: skipped\n");
        return;
    }
    QTemporaryDir mounts;
    QStringList made;
    for (const char* name : {"a", "b", "c"}) {
        const QByteArray at = QFile::encodeName(mounts.path() + "/" + name);
        ::mkdir(at.constData(), 0755);
        const QByteArray source = QFile::encodeName(dir + "/tree");
        if (::mount(source.constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0) {
            std::perror("bind mount");
            break;
        }
        made.append(at);
        ::mount(nullptr, at.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    }
    if (made.size() == 3) {
        auto window = openWindow(dir + "/target");
        timeFind(mounts.path());
        WindowRuns windowed;
        for (int i = 0; i < runs; ++i)
            windowed.add(timeWindow(*window, mounts.path()));
        std::printf("\n3,000,000 entries (bind mounts), %d runs  %9s %9s %9s\n", runs, "median ms",
                    "min", "max");
        windowed.print("Start to first event", 0);
    }
    for (const QString& at : made)
        ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
}

// Peak memory of the window with the rows of DIR/rows, their notes worked out, against the same
// window after a search that found nothing; each in a process of its own, alternating.
void memoryFigures(const QString& dir, int runs) {
    if (!QFileInfo(dir + "/rows").isDir())
        return;
    std::vector<double> with, bare, perRow;
    qint64 rows = 0;
    for (int i = 0; i < runs; ++i) {
        const QStringList bareParts = runSelf({"memory", dir, "bare"}).split(' ');
        const QStringList parts = runSelf({"memory", dir}).split(' ');
        if (parts.size() < 2 || bareParts.size() < 2)
            continue;
        rows = parts[0].toLongLong();
        with.push_back(parts[1].toDouble());
        bare.push_back(bareParts[1].toDouble());
        if (rows > 0)
            perRow.push_back((with.back() - bare.back()) * 1024 * 1024 / double(rows));
    }
    std::printf("\npeak memory (VmHWM, own processes), %d runs     %9s %9s %9s\n", runs, "median",
                "min", "max");
    printRow("window, no rows (MiB)", spread(bare), 0);
    printRow("window with the rows, notes done (MiB)", spread(with), 0);
    printRow("bytes per row (the difference / rows)", spread(perRow), 0);
    std::printf("rows: %lld\n", static_cast<long long>(rows));
}

// Header clicks on the 100,000 rows of DIR/rows: each column twice, so that each direction comes
// once whichever the list had; medians per column and direction.
int sortFigures(const QString& dir, int runs) {
    if (!QFileInfo(dir + "/rows").isDir()) {
        std::fprintf(stderr, "no rows under %s: run `bench_search generate %s` first\n",
                     qPrintable(dir), qPrintable(dir));
        return 1;
    }
    auto window = openWindow(dir + "/target");
    const WindowResult search = timeWindow(*window, dir + "/rows");
    waitForNotes(*window);
    ResultList& list = *window->lsvFind;
    std::vector<double> gaps[ResultModel::ColumnCount][2];
    std::vector<double> rest;
    bool missed = false;
    for (int i = 0; i < runs; ++i) {
        rest.push_back(timeHeaderClick(list, -1));
        for (int column = 0; column < ResultModel::ColumnCount; ++column) {
            for (int click = 0; click < 2; ++click) {
                const double ms = timeHeaderClick(list, column);
                missed = missed || ms < 0;
                gaps[column][list.sortOrder() == Qt::AscendingOrder ? 0 : 1].push_back(ms);
            }
        }
    }
    std::printf("\nheader click on %lld rows, %d runs; load %s\n",
                static_cast<long long>(search.rows), runs, qPrintable(loadAverage()));
    std::printf("longest gap from the click (ms)               %9s %9s %9s\n", "median", "min",
                "max");
    printRow("no click (the window at rest)", spread(rest), 0);
    for (int column = 0; column < ResultModel::ColumnCount; ++column) {
        for (int direction = 0; direction < 2; ++direction) {
            // Padded to the table's columns: each of these letters takes two.
            QString what =
                ResultModel::headerText(column) +
                (direction == 0 ? QStringLiteral(" ascending") : QStringLiteral(" descending"));
            const qsizetype wide = ResultModel::headerText(column).size();
            what += QString(std::max(qsizetype(0), 46 - what.size() - wide), u' ');
            printRow(what.toUtf8().constData(), spread(gaps[column][direction]), 0);
        }
    }
    if (missed)
        std::fprintf(stderr, "a click did not sort by its column\n");
    return missed ? 1 : 0;
}

int run(const QString& dir, int runs, int coldRounds) {
    const QString tree = dir + "/tree";
    const QString target = dir + "/target";
    if (!QFileInfo(tree).isDir() || !QFileInfo(target).isDir()) {
        std::fprintf(stderr, "no tree under %s: run `bench_search generate %s` first\n",
                     qPrintable(dir), qPrintable(dir));
        return 1;
    }
    FileFind probe;
    std::printf("cores: machine %u, usable %d; walk threads %d; runs %d; tree %s; load %s\n",
                std::thread::hardware_concurrency(), walk::coreCount(), probe.threadCount(), runs,
                qPrintable(tree), qPrintable(loadAverage()));

    timeFind(tree); // warm the caches
    auto window = openWindow(target);
    timeWindow(*window, tree);
    warmFigures(*window, dir, runs);
    rowFigures(*window, dir, runs);
    window.reset();
    std::printf("peak memory of this process: %.1f MB\n", peakMegabytes());
    std::fflush(stdout);

    firstSearchFigures(dir, runs);
    std::fflush(stdout);
    threeMillionGaps(dir, std::max(3, runs / 2));
    std::fflush(stdout);
    coldFigures(dir, coldRounds);
    memoryFigures(dir, runs);
    std::printf("\nload at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}

int firstSearch(const QString& dir, const QString& root, int searches) {
    auto window = openWindow(dir + "/target");
    for (int i = 0; i < searches; ++i) {
        timeFind(root);
        std::printf(i == 0 ? "%.1f" : " %.1f", timeWindow(*window, root).ms);
    }
    std::printf("\n");
    return 0;
}

// One windowed search over DIR/rows, or with `bare` over an empty folder, until the notes are
// worked out: rows, peak MiB, ms.
int memory(const QString& dir, bool bare) {
    QTemporaryDir empty;
    auto window = openWindow(dir + "/target");
    const WindowResult r = timeWindow(*window, bare ? empty.path() : dir + "/rows");
    waitForNotes(*window);
    std::printf("%lld %.1f %.1f\n", static_cast<long long>(r.rows), peakMegabytes(), r.ms);
    return 0;
}

// One engine walk over DIR/tree after one that faults the code in: its ms and workers.
int engineOnce(const QString& dir) {
    timeEngine(dir + "/tree", dir + "/target", qEnvironmentVariableIntValue("BENCH_THREADS"));
    const EngineResult e =
        timeEngine(dir + "/tree", dir + "/target", qEnvironmentVariableIntValue("BENCH_THREADS"));
    std::printf("%.1f %d\n", e.ms, e.workers);
    return 0;
}

// Turns of find and the engine of this build and, given, of another.
int engineTurns(const QString& dir, int runs, const QString& other) {
    std::printf("load %s; %d turns\n", qPrintable(loadAverage()), runs);
    std::vector<double> find, own, theirs, ownRatio, theirRatio, ownOverTheirs;
    const auto engineOf = [&](const QString& program) {
        QProcess child;
        child.start(program, {"engine-once", dir});
        child.waitForFinished(-1);
        return QString::fromLocal8Bit(child.readAllStandardOutput()).section(' ', 0, 0).toDouble();
    };
    timeFind(dir + "/tree"); // warm the caches
    for (int i = 0; i < runs; ++i) {
        find.push_back(timeFind(dir + "/tree"));
        own.push_back(engineOf(QCoreApplication::applicationFilePath()));
        ownRatio.push_back(own.back() / find.back());
        if (!other.isEmpty()) {
            theirs.push_back(engineOf(other));
            theirRatio.push_back(theirs.back() / find.back());
            ownOverTheirs.push_back(own.back() / theirs.back());
        }
    }
    std::printf("%-46s %9s %9s %9s %7s\n", "", "median ms", "min", "max", "x find");
    const double findMs = median(find);
    printRow("find TREE -printf ''", spread(find), findMs);
    printRow("engine alone, this build", spread(own), findMs);
    printRatios("this build / find, per turn", spread(ownRatio));
    if (!other.isEmpty()) {
        printRow("engine alone, the other build", spread(theirs), findMs);
        printRatios("the other build / find, per turn", spread(theirRatio));
        printRatios("this build / the other, per turn", spread(ownOverTheirs));
    }
    std::printf("load at the end: %s\n", qPrintable(loadAverage()));
    return 0;
}

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s generate DIR | run DIR [runs] [cold rounds] | memory DIR | once DIR |"
                 " first DIR ROOT K | cold DIR C | share DIR N | rows DIR N | sort DIR N |"
                 " content DIR N | engine DIR N [OTHER]\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    setMemoryPolicy(); // as the program's own start sets it
    if (argc < 3)
        return usage(argv[0]);
    const std::string mode = argv[1];
    const QString dir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    if (mode == "generate")
        return SearchBenchTree::generate(dir);

    // The window reads and stores its settings: keep them away from the user's.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    TimingApplication app(argc, argv);
    const auto number = [&](int i, int otherwise) {
        return argc > i ? std::max(0, std::atoi(argv[i])) : otherwise;
    };
    if (mode == "run")
        return run(dir, std::max(1, number(3, 5)), number(4, 3));
    if (mode == "memory")
        return memory(dir, argc > 3 && std::string(argv[3]) == "bare");
    if (mode == "first" && argc > 4)
        return firstSearch(dir, QString::fromLocal8Bit(argv[3]), std::max(1, number(4, 4)));
    if (mode == "rows") {
        const int runs = std::max(1, number(3, 5));
        {
            auto window = openWindow(dir + "/target");
            std::printf("platform %s, accessibility %s; load %s\n",
                        qPrintable(QGuiApplication::platformName()),
                        QAccessible::isActive() ? "on" : "off", qPrintable(loadAverage()));
            rowFigures(*window, dir, runs);
        }
        memoryFigures(dir, runs);
        return 0;
    }
    if (mode == "sort")
        return sortFigures(dir, std::max(1, number(3, 5)));
    if (mode == "content")
        return ContentCheckBench::run(dir, std::max(1, number(3, 5)));
    if (mode == "cold")
        return coldFigures(dir, std::max(1, number(3, 3))), 0;
    if (mode == "share")
        return shareFigures(dir, std::max(1, number(3, 5)));
    if (mode == "engine-once")
        return engineOnce(dir);
    if (mode == "engine")
        return engineTurns(dir, std::max(1, number(3, 9)),
                           argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());
    if (mode == "once") {
        auto window = openWindow(dir + "/target");
        const WindowResult r = timeWindow(*window, dir + "/tree");
        std::printf("%.1f ms, gap %.1f ms, first event %.1f ms\n", r.ms, r.longestGapMs,
                    r.firstEventMs);
        return 0;
    }
    return usage(argv[0]);
}
