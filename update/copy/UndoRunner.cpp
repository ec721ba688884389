/*
 * Runs the undo on a worker thread and queues its result back to finish on the runner's thread, so
 * the worker never writes m_result or m_running itself.
 */
#include "update/copy/UndoRunner.h"

namespace {

UndoRunner::Hook g_testHook;

} // namespace

UndoRunner::UndoRunner(QObject* parent)
    : QObject(parent) {}

UndoRunner::~UndoRunner() {
    cancel();
    // The worker uses this and m_cancel until it returns, so they must outlive it.
    if (m_thread)
        m_thread->wait();
}

void UndoRunner::setTestHook(Hook hook) {
    g_testHook = std::move(hook);
}

void UndoRunner::start(const JournalRun& run, bool dryRun) {
    if (m_running)
        return;
    if (m_thread)
        m_thread->wait();
    // Clears the last undo's cancel; one requested before start is lost too.
    m_cancel = false;
    m_running = true;
    m_result = {};
    m_thread.reset(QThread::create([this, run, dryRun] {
        Undo::Control control;
        control.cancel = &m_cancel;
        control.progress = [this, hook = g_testHook](int done, int total) {
            if (hook)
                hook(done, total);
            emit progress(done, total);
        };
        const Undo::Result result = Undo::run(run, dryRun, control);
        // Dropped, with the runner, when the runner is gone by then.
        QMetaObject::invokeMethod(
            this, [this, result] { finish(result); }, Qt::QueuedConnection);
    }));
    m_thread->start();
}

void UndoRunner::finish(const Undo::Result& result) {
    // The result is posted from inside the thread, which may still be returning.
    m_thread->wait();
    m_result = result;
    // Cleared before the signal, so that a directly connected slot can call start again.
    m_running = false;
    emit finished();
}
