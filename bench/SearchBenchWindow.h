#pragma once

// What bench_search measures with: an application that can time its slowest event, `find`, the
// engine without a window, one whole search through the offscreen main window with the gaps
// between the events processed meanwhile, and a header click of its result list with the gap it
// makes. Header-only, for the one program that uses it.
#include "app/frmZelvo.h"
#include "components/files/paths/FileTimes.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "search/ResultList.h"
#include "search/match/SearchMatcher.h"
#include "search/walk/FileFind.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

namespace SearchBench {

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
inline void settle(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Spread {
    double median = 0, min = 0, max = 0;
};

inline Spread spread(std::vector<double> v) {
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

inline double median(const std::vector<double>& v) {
    return spread(v).median;
}

// The peak resident memory of this program's own image (getrusage would count that of the
// process it was started from, which execve keeps).
inline double peakMegabytes() {
    QFile status("/proc/self/status");
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

inline QString loadAverage() {
    QFile file("/proc/loadavg");
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    return QString::fromLatin1(file.readAll()).section(' ', 0, 2);
}

inline double timeFind(const QString& root) {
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
    int workers = 0;
};

// The walk and the match as the window does them, without a window; `threads` workers (0: as the
// walk sets them).
inline EngineResult timeEngine(const QString& root, const QString& target, int threads = 0) {
    const QStringList names = QDir(target).entryList(QDir::Files);
    EngineResult result;
    QElapsedTimer clock;
    clock.start();
    TargetIndex index(target, names);
    index.beginSearch();
    FileFind finder;
    finder.setThreadCount(threads);
    finder.setScreen(names);
    finder.setFileDetails(true);
    QObject::connect(&finder, &FileFind::Found,
                     [&](const QString& folder, const QString& name, bool isDirectory,
                         const walk::Facts& facts) {
                         if (isDirectory)
                             return;
                         const TargetIndex::Namesakes* namesakes = index.group(facts.namesake);
                         if (namesakes == nullptr)
                             return;
                         const auto found =
                             facts.details ? facts.details : fileDetails(folder + "/" + name);
                         for (qsizetype i = 0; found && i < namesakes->names().size(); ++i) {
                             const auto old = index.modifiedOf(*namesakes, i);
                             if (old && isNewer(found->modified, *old)) {
                                 ++result.newer;
                                 break;
                             }
                         }
                     });
    finder.FindFiles(root, "*.*");
    result.ms = double(clock.nsecsElapsed()) / 1e6;
    result.workers = finder.lastWorkerCount();
    return result;
}

struct WindowResult {
    double ms = 0;
    qint64 rows = 0;
    double longestGapMs = 0; // during the search and up to the first event after it
    double firstEventMs = 0; // from Start to the first processed event
    double endGapMs = 0;     // from the last event in the search to the first after it
};

// One whole search through the main window: Start until "検索終了", every row in the list.
inline WindowResult timeWindow(frmZelvo& window, const QString& root) {
    if (window.trvFind->path() != root) {
        window.trvFind->setPath(root);
        settle(1000);
    }

    // A 1 ms timer runs through the search: the longest wait between two of its events is the
    // longest time the window's thread spent away from its events.
    QElapsedTimer clock;
    qint64 lastTick = 0; // Start counts as the first tick
    qint64 firstTick = -1;
    qint64 longestGap = 0;
    qint64 longestGapEnd = 0;
    QEventLoop after;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (firstTick < 0)
            firstTick = now;
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapEnd = now;
        }
        lastTick = now;
        after.quit();
    });

    WindowResult result;
    static_cast<TimingApplication*>(qApp)->reset();
    probe.start();
    clock.start();
    window.StartCommand();
    result.ms = double(clock.nsecsElapsed()) / 1e6;
    const qint64 lastInside = lastTick;
    after.exec(); // the first event after the search
    probe.stop();
    result.rows = window.lsvFind->rowCount();
    result.longestGapMs = double(longestGap) / 1e6;
    result.firstEventMs = double(firstTick) / 1e6;
    result.endGapMs = double(lastTick - lastInside) / 1e6;
    if (qEnvironmentVariableIsSet("BENCH_GAPS")) {
        std::fprintf(stderr, "longest gap %.1f ms ending at %.1f of %.1f ms; first event %.1f ms\n",
                     result.longestGapMs, double(longestGapEnd) / 1e6, result.ms,
                     result.firstEventMs);
        static_cast<TimingApplication*>(qApp)->report();
    }
    if (window.panel(frmZelvo::Panel::Info)->text() != QStringLiteral("検索終了"))
        std::fprintf(stderr, "the search did not end with 検索終了\n");
    if (window.panel(frmZelvo::Panel::Count)->text() != QString::number(result.rows))
        std::fprintf(stderr, "Count reads %s for %lld rows\n",
                     qPrintable(window.panel(frmZelvo::Panel::Count)->text()),
                     static_cast<long long>(result.rows));
    return result;
}

// A left click on a column header of the result list, posted as the window system delivers one,
// with the window's longest gap between processed events from just before the click until
// `settleMs` after it (the sort, the relayout and the paint after it); -1 when the click did not
// sort by that column. A column of -1 clicks nothing: the gap of the window at rest.
inline double timeHeaderClick(ResultList& list, int column, int settleMs = 250) {
    QHeaderView* header = list.header();
    QWidget* target = header->viewport();
    const QPointF at(header->sectionViewportPosition(std::max(column, 0)) + 5,
                     header->height() / 2);
    const QPointF global = target->mapToGlobal(at);
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    clock.start();
    probe.start();
    settle(20); // the probe's pace before the click
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        if (column < 0)
            break;
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QCoreApplication::postEvent(
            target, new QMouseEvent(type, at, global, Qt::LeftButton, held, Qt::NoModifier));
    }
    settle(settleMs);
    probe.stop();
    return column < 0 || list.sortKey() == column ? double(longestGap) / 1e6 : -1;
}

// Until the notes of the rows are worked out (at most a minute).
inline void waitForNotes(frmZelvo& window) {
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (!window.lsvFind->isCheckingContent())
            loop.quit();
    });
    tick.start(5);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
}

inline std::unique_ptr<frmZelvo> openWindow(const QString& target) {
    auto window = std::make_unique<frmZelvo>();
    window->Load();
    window->trvFolder->setPath(target);
    settle(1000);
    return window;
}

// Runs this program again with these arguments; its standard output.
inline QString runSelf(const QStringList& arguments) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    if (child.exitCode() != 0)
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(arguments.join(' ')),
                     child.readAllStandardError().constData());
    return QString::fromLocal8Bit(child.readAllStandardOutput());
}

// A measured row; its median against `reference` when one is given.
inline void printRow(const char* what, const Spread& s, double reference) {
    std::printf("%-46s %9.1f %9.1f %9.1f", what, s.median, s.min, s.max);
    if (reference > 0)
        std::printf(" %7.2f", s.median / reference);
    std::printf("\n");
}

// A row of ratios.
inline void printRatios(const char* what, const Spread& s) {
    std::printf("%-46s %9.3f %9.3f %9.3f\n", what, s.median, s.min, s.max);
}

} // namespace SearchBench
