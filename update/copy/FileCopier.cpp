/*
 * Runs one copy at a time by handing its pairs to a worker that lives on a second thread.
 * Cancelling and answers reach that worker as queued calls, run by its own thread. Its done signal
 * comes back to finish, which stops the thread, keeps the report and emits finished.
 */
#include "update/copy/FileCopier.h"

#include "update/copy/CopyWorker.h"

#include <QMetaMethod>

FileCopier::FileCopier(QObject* parent)
    : QObject(parent)
    , m_worker(std::make_unique<CopyWorker>(*this, m_cancel)) {
    m_worker->moveToThread(&m_thread);
    // Each copy has a thread of its own, which begins with it.
    connect(&m_thread, &QThread::started, m_worker.get(), &CopyWorker::copy);
    connect(m_worker.get(), &CopyWorker::done, this, &FileCopier::finish);
}

FileCopier::~FileCopier() {
    cancel();
    m_thread.quit();
    // The worker is destroyed right after this body, so its thread must have ended first.
    m_thread.wait();
}

void FileCopier::start(const QList<CopyPair>& pairs) {
    if (m_running)
        return;
    m_pairs = pairs;
    m_report = {};
    m_cancel = false;
    m_running = true;
    // Set before the thread starts, while nothing of the worker runs there.
    m_worker->setOrder(
        {pairs, isSignalConnected(QMetaMethod::fromSignal(&FileCopier::replaceQuestion)),
         isSignalConnected(QMetaMethod::fromSignal(&FileCopier::trashQuestion)), m_trashHook});
    m_thread.start();
}

void FileCopier::cancel() {
    m_cancel = true;
    QMetaObject::invokeMethod(m_worker.get(), &CopyWorker::wake, Qt::QueuedConnection);
}

void FileCopier::answerReplace(ReplaceAnswer answer) {
    if (answer == ReplaceAnswer::Cancel)
        cancel();
    QMetaObject::invokeMethod(
        m_worker.get(), [worker = m_worker.get(), answer] { worker->takeReplaceAnswer(answer); },
        Qt::QueuedConnection);
}

void FileCopier::answerTrash(bool replaceWithoutTrash) {
    QMetaObject::invokeMethod(
        m_worker.get(),
        [worker = m_worker.get(), replaceWithoutTrash] {
            worker->takeTrashAnswer(replaceWithoutTrash);
        },
        Qt::QueuedConnection);
}

void FileCopier::finish(const CopyReport& report) {
    // Its copy is over: the thread ends with it, so nothing runs between two copies.
    m_thread.quit();
    m_thread.wait();
    m_report = report;
    // Cleared only after the wait, so a slot on finished can call start again at once.
    m_running = false;
    emit finished();
}
