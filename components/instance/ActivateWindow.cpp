#include "components/instance/ActivateWindow.h"

#include "AppInfo.h"
#include "components/instance/SingleInstance.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QThread>

namespace ShellTools {

bool ActivateWindow(const QString& caption) {
    // The whole exchange is bounded: a copy that is busy or hung must not hold up this start.
    QDeadlineTimer deadline(2000);
    const QString name = SingleInstance::serverName(QString::fromUtf8(AppInfo::ExeName));
    QLocalSocket socket;
    // The running copy takes its lock a moment before it listens; give it that moment.
    for (;;) {
        socket.connectToServer(name);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    socket.write(caption.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    QByteArray reply;
    while (!reply.contains('\n')) {
        const bool more =
            socket.bytesAvailable() > 0 || socket.waitForReadyRead(int(deadline.remainingTime()));
        reply += socket.readAll();
        if (!more)
            break;
    }
    return reply.startsWith("ok\n");
}

} // namespace ShellTools
