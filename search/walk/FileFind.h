#pragma once

#include "search/walk/DirWalker.h"
#include "search/walk/SkippedFolders.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <QList>

#include <deque>
#include <memory>

class QEventLoop;

// The search engine: walks a folder and everything below it and raises Found, on the thread that
// called FindFiles, for each file and folder met. FindFiles returns when the walk is complete or
// stopped; meanwhile the caller's event loop keeps running, so the window stays responsive.
//
// The folders are read by worker threads (walk::DirWalker); what they meet reaches the caller's
// thread in batches, which FindFiles' own event loop hands out for at most a few milliseconds at
// a time, so input is never kept waiting behind a large batch. A stopped walk whose worker is
// still inside a read (a stalled share) is not waited for: this object keeps it until its last
// read has returned, and when it goes itself, lets it go after a short grace (DirWalker). With a
// screen set, only the entries whose case-folded name is a screened name are raised one by one; the
// others are only counted, and Walked sums them up at the end of every batch.
class FileFind : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileFind)

public:
    explicit FileFind(QObject* parent = nullptr);
    ~FileFind() override;

    // True while no walk runs (also before the first); setting it true ends a running walk.
    bool Stopped() const { return m_stopped; }
    void setStopped(bool stopped);

    // Walks root ("*.*": every entry). Returns normally also when root cannot be walked. A call
    // while a walk runs (from a handler of this one) returns at once and walks nothing.
    void FindFiles(const QString& root, const QString& pattern);

    // The next walks raise only the entries whose name equals one of these ignoring letter case,
    // with the number NameScreen gives their name.
    void setScreen(const QStringList& names);
    // The same with a screen already made (TargetIndex::screen).
    void setScreen(std::shared_ptr<const walk::NameScreen> screen) { m_screen = std::move(screen); }
    // The next walks raise every entry.
    void clearScreen();
    bool hasScreen() const { return m_screen != nullptr; }

    // With this set, the next walks read the details of each raised file where they meet it and
    // hand them to Found, so that its handler need not examine the file again.
    void setFileDetails(bool read) { m_fileDetails = read; }

    // Worker threads of the next walks; 0 (the default) sets them by the storage
    // (walk::DirWalker): one per core that doubles while reads block, all there may be on a
    // network share or a FUSE file system.
    void setThreadCount(int threads) { m_threadCount = threads; }
    int threadCount() const;
    // The workers of the last walk that ran to its end.
    int lastWorkerCount() const { return m_lastWorkers; }
    // What the last walk could not read, and whether it ended by Stopped rather than at its end.
    const SkippedFolders& lastSkipped() const { return m_lastSkipped; }
    bool lastWalkStopped() const { return m_lastStopped; }

    // Test seam: given to the workers of the next walks (DirWalker::setBeforeOpen).
    void setBeforeOpen(walk::DirWalker::OpenHook hook) { m_beforeOpen = std::move(hook); }
    // Test seam: the file system type the next walks take (DirWalker::setFileSystemType).
    void setFileSystemType(walk::DirWalker::TypeOf typeOf) { m_typeOf = std::move(typeOf); }

signals:
    // folder: the folder holding the entry, without trailing "/" (except the root "/");
    // isDirectory: what the walk saw the entry to be; facts: what else it found out (a file's
    // details when setFileDetails is set, the screen's number of the name).
    void Found(const QString& folder, const QString& name, bool isDirectory,
               const walk::Facts& facts);

    // The end of a batch. Its raised entries came first (through Found); then come, in a free
    // order, `passedFiles` files and `passedFolders` folders the screen let pass. lastPath is the
    // full path of the batch's latest entry: the last of the passed ones when there are any, else
    // the last raised one; lastIsDirectory tells what that entry is.
    void Walked(const QString& lastPath, bool lastIsDirectory, qint64 passedFiles,
                qint64 passedFolders);

private:
    void take(const QList<walk::Batch>& batches);
    void walkEnded(int workers);
    void pumpSoon();
    // Hands out what the workers met, for one time slice.
    void pump();
    void quitWhenDone();
    // A stopped walk whose workers are still in a read: kept until they have left.
    void letEnd(std::unique_ptr<walk::DirWalker> walker);

    bool m_stopped = true;
    bool m_running = false;
    bool m_pumping = false;
    bool m_pumpQueued = false;
    bool m_walkEnded = false;
    int m_threadCount = 0;
    int m_lastWorkers = 0;
    SkippedFolders m_lastSkipped;
    bool m_lastStopped = false;
    bool m_fileDetails = false;
    std::shared_ptr<const walk::NameScreen> m_screen;
    walk::DirWalker::OpenHook m_beforeOpen;
    walk::DirWalker::TypeOf m_typeOf;
    walk::DirWalker* m_walker = nullptr;
    QEventLoop* m_loop = nullptr;
    std::deque<QList<walk::Batch>> m_pending;
    qsizetype m_batchesDone = 0; // batches of m_pending.front() already handed out
    size_t m_raisedDone = 0;     // entries of the batch after them already raised
};
