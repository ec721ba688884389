#pragma once

#include <QDialog>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

namespace ShellTools {

// Runs a worker of its own thread (a copy, an undo) and waits for `finished`; its modal dialog
// shows only when the work outlasts a moment, so a short one flashes nothing up. Until then clicks
// and keys wait, so that the window cannot start a second command under this one.
template <typename Worker, typename Finished, typename Start>
void RunWithDelayedDialog(Worker& worker, Finished finished, QDialog& dialog, Start start) {
    constexpr int delayMs = 300;
    QEventLoop loop;
    QObject::connect(&worker, finished, &loop, &QEventLoop::quit);
    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);

    start();
    delay.start(delayMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (worker.isRunning()) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.show();
        loop.exec();
    }
}

} // namespace ShellTools
