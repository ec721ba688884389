#include "search/walk/FileFind.h"

#include "components/files/paths/FileNames.h"
#include "search/walk/DirWalker.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

namespace {

// How long one turn may hand entries out before the events that came meanwhile get their turn.
// The next turn is a posted call, which a pass of the event loop takes before input and timers,
// so these may wait for two turns (and the handler of one entry): well within what input may.
constexpr qint64 kSliceMs = 8;
// A stopped walk waits this long for its workers; one still inside a read of a stalled disk is
// left to end on its own, and its walker with it.
constexpr int kWorkerGraceMs = 20;

QString withoutTrailingSlash(QString root) {
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root;
}

} // namespace

FileFind::FileFind(QObject* parent)
    : QObject(parent) {}

FileFind::~FileFind() {
    if (m_walker != nullptr)
        m_walker->stop();
    if (m_loop != nullptr)
        m_loop->quit();
}

void FileFind::setStopped(bool stopped) {
    // Only FindFiles starts a walk; writing false has nothing to start.
    if (!stopped || m_stopped)
        return;
    m_stopped = true;
    if (m_walker != nullptr)
        m_walker->stop();
    if (m_loop != nullptr)
        m_loop->quit();
}

void FileFind::setScreen(const QStringList& names) {
    m_screen = std::make_shared<const walk::NameScreen>(names);
}

void FileFind::clearScreen() {
    m_screen.reset();
}

int FileFind::threadCount() const {
    return m_threadCount > 0 ? m_threadCount : walk::coreCount();
}

void FileFind::FindFiles(const QString& root, const QString& pattern) {
    if (m_running)
        return;
    m_running = true;
    m_stopped = false;
    m_walkEnded = false;
    m_lastSkipped = {};

    auto walker = std::make_unique<walk::DirWalker>(withoutTrailingSlash(root), pattern, m_screen,
                                                    m_threadCount);
    walker->setFileDetails(m_fileDetails);
    walker->setBeforeOpen(m_beforeOpen);
    walker->setFileSystemType(m_typeOf);
    connect(walker.get(), &walk::DirWalker::handedOver, this, &FileFind::take);
    connect(walker.get(), &walk::DirWalker::ended, this, &FileFind::walkEnded);
    m_walker = walker.get();
    QEventLoop loop;
    m_loop = &loop;
    walker->start();
    loop.exec();
    m_lastStopped = m_stopped;
    m_loop = nullptr;
    m_walker = nullptr;
    if (!m_walkEnded) {
        walker->stop();
        // Its hand-overs already on their way still tell what it could not read.
        QCoreApplication::sendPostedEvents(walker.get(), QEvent::MetaCall);
    }
    walker->disconnect(this);
    if (!m_walkEnded && !walker->waitForWorkers(kWorkerGraceMs))
        letEnd(std::move(walker));
    walker.reset();
    m_pending.clear();
    m_batchesDone = 0;
    m_raisedDone = 0;
    m_stopped = true;
    m_running = false;
}

void FileFind::letEnd(std::unique_ptr<walk::DirWalker> walker) {
    walk::DirWalker* leaving = walker.release();
    // Its end is still to come (this thread has not taken it yet); at the latest it ends with
    // this object.
    leaving->setParent(this);
    connect(leaving, &walk::DirWalker::ended, leaving, &QObject::deleteLater);
}

void FileFind::take(const QList<walk::Batch>& batches) {
    for (const walk::Batch& batch : batches)
        m_lastSkipped.merge(batch.skipped);
    if (m_stopped)
        return;
    m_pending.push_back(batches);
    pumpSoon();
}

// One turn of handing out per pass of the event loop: several hand-overs that arrive together
// must not add up their slices.
void FileFind::pumpSoon() {
    if (std::exchange(m_pumpQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pumpQueued = false;
            pump();
        },
        Qt::QueuedConnection);
}

void FileFind::walkEnded(int workers) {
    if (!m_stopped)
        m_lastWorkers = workers;
    m_walkEnded = true;
    quitWhenDone();
}

void FileFind::quitWhenDone() {
    if (m_loop != nullptr && m_walkEnded && m_pending.empty() && !m_pumping)
        m_loop->quit();
}

void FileFind::pump() {
    // A handler that runs an event loop of its own must not hand out the same batch again.
    if (m_pumping)
        return;
    m_pumping = true;

    QElapsedTimer clock;
    clock.start();
    qint64 passedFiles = 0;
    qint64 passedFolders = 0;
    QString lastPassedPath;
    bool lastPassedIsDirectory = false;
    QString lastRaisedFolder;
    QString lastRaisedName;
    bool lastRaisedIsDirectory = false;

    bool sliceOver = false;
    while (!m_pending.empty() && !m_stopped && !sliceOver) {
        // Batches taken meanwhile (by a handler's own event loop) go to the back: this stays.
        const QList<walk::Batch>& batches = m_pending.front();
        const walk::Batch& batch = batches[m_batchesDone];
        while (m_raisedDone < batch.raised.size() && !sliceOver) {
            const walk::Entry& entry = batch.raised[m_raisedDone++];
            lastRaisedFolder = entry.folder;
            lastRaisedName = entry.name;
            lastRaisedIsDirectory = entry.isDirectory;
            emit Found(entry.folder, entry.name, entry.isDirectory, entry.facts);
            sliceOver = m_stopped || clock.elapsed() >= kSliceMs;
        }
        if (m_stopped || m_raisedDone < batch.raised.size())
            break;
        if (batch.passedFiles + batch.passedFolders > 0) {
            passedFiles += batch.passedFiles;
            passedFolders += batch.passedFolders;
            lastPassedPath = batch.lastPassedPath;
            lastPassedIsDirectory = batch.lastPassedIsDirectory;
        }
        m_raisedDone = 0;
        if (++m_batchesDone == batches.size()) {
            m_pending.pop_front();
            m_batchesDone = 0;
        }
    }

    if (passedFiles + passedFolders > 0) {
        emit Walked(lastPassedPath, lastPassedIsDirectory, passedFiles, passedFolders);
    } else if (!lastRaisedName.isEmpty()) {
        emit Walked(FileNames::join(lastRaisedFolder, lastRaisedName), lastRaisedIsDirectory, 0, 0);
    }
    m_pumping = false;
    // What is left is handed out as soon as the events that came meanwhile are done.
    if (!m_pending.empty() && !m_stopped)
        pumpSoon();
    quitWhenDone();
}
