#pragma once

#include "update/copy/Undo.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>

// An undo on a thread of its own, as a copy runs, so that a long copy back from a trash on
// another file system leaves the window answering. Its signals come queued to the runner's
// thread; cancel stops it as a copy's Cancel does (see Undo::run), and the next undo finishes the
// run. The result is valid once finished has been emitted.
class UndoRunner final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UndoRunner)

public:
    explicit UndoRunner(QObject* parent = nullptr);
    ~UndoRunner() override; // cancels and waits for the thread

    // Starts the undo of `run`; ignored while one runs.
    void start(const JournalRun& run, bool dryRun = false);
    // May be called from any thread.
    void cancel() { m_cancel = true; }

    bool isRunning() const { return m_running; }
    const Undo::Result& result() const { return m_result; }

    // Test seam: told on the undo's thread before each target is put back, as progress is.
    using Hook = std::function<void(int done, int total)>;
    static void setTestHook(Hook hook);

signals:
    void progress(int done, int total);
    void finished();

private:
    void finish(const Undo::Result& result);

    std::atomic_bool m_cancel = false;
    bool m_running = false;
    Undo::Result m_result;
    std::unique_ptr<QThread> m_thread;
};
