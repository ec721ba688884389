#include "search/walk/FileFind.h"

#include "components/files/paths/FileNames.h"
#include "search/walk/DirWalker.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace {

// How often FindFiles' loop looks for new batches, and how long one look may hand entries out.
// Together with the handler of one entry they bound the time the window spends away from input.
constexpr int kPumpIntervalMs = 3;
constexpr qint64 kSliceMs = 12;
// A stopped walk waits this long for its workers; one still inside a read of a stalled disk is
// left to finish in the background (it holds only the walk's own state).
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

    walk::DirWalker walker(withoutTrailingSlash(root), pattern, m_screen, m_threadCount);
    m_walker = &walker;
    walker.setFileDetails(m_fileDetails);
    walker.start();

    QEventLoop loop;
    m_loop = &loop;
    QTimer timer;
    timer.setInterval(kPumpIntervalMs);
    connect(&timer, &QTimer::timeout, this, [&] {
        pump();
        if (m_stopped || (m_pending.empty() && walker.finished()))
            loop.quit();
        // Entries still waiting are handed out as soon as the events that came meanwhile are
        // done; the pause between looks is only for when the workers are behind.
        timer.setInterval(m_pending.empty() ? kPumpIntervalMs : 0);
    });
    timer.start();
    loop.exec();
    timer.stop();

    m_loop = nullptr;
    m_walker = nullptr;
    m_lastWorkers = walker.workerCount();
    walker.stop();
    walker.waitForWorkers(kWorkerGraceMs);
    m_pending.clear();
    m_raisedDone = 0;
    m_stopped = true;
    m_running = false;
}

void FileFind::pump() {
    // A handler that runs an event loop of its own must not hand out the same batch again.
    if (m_walker == nullptr || m_pumping)
        return;
    m_pumping = true;
    m_walker->take(m_pending);

    QElapsedTimer clock;
    clock.start();
    qint64 passedFiles = 0;
    qint64 passedFolders = 0;
    QString lastPassedPath;
    bool lastPassedIsDirectory = false;
    walk::Entry lastRaised;

    while (!m_pending.empty() && !m_stopped) {
        walk::Batch& batch = m_pending.front();
        bool sliceOver = false;
        while (m_raisedDone < batch.raised.size() && !sliceOver) {
            lastRaised = batch.raised[m_raisedDone++];
            emit Found(lastRaised.folder, lastRaised.name, lastRaised.isDirectory,
                       lastRaised.facts);
            sliceOver = m_stopped || clock.elapsed() >= kSliceMs;
        }
        if (m_stopped || m_raisedDone < batch.raised.size())
            break;
        if (batch.passedFiles + batch.passedFolders > 0) {
            passedFiles += batch.passedFiles;
            passedFolders += batch.passedFolders;
            lastPassedPath = std::move(batch.lastPassedPath);
            lastPassedIsDirectory = batch.lastPassedIsDirectory;
        }
        m_pending.pop_front();
        m_raisedDone = 0;
        if (sliceOver)
            break;
    }

    if (passedFiles + passedFolders > 0) {
        emit Walked(lastPassedPath, lastPassedIsDirectory, passedFiles, passedFolders);
    } else if (!lastRaised.name.isEmpty()) {
        emit Walked(FileNames::join(lastRaised.folder, lastRaised.name), lastRaised.isDirectory, 0,
                    0);
    }
    m_pumping = false;
}
