#include "components/instance/ActivateWindow.h"

#include "AppInfo.h"
#include "components/instance/LocalSocket.h"
#include "components/instance/SingleInstance.h"

#include <QDeadlineTimer>
#include <QFile>

namespace ShellTools {

bool ActivateWindow(const QString& caption) {
    // The whole exchange is bounded: a copy that is busy or hung must not hold up this start.
    const QDeadlineTimer deadline(2000);
    const QByteArray path =
        QFile::encodeName(SingleInstance::serverName(QString::fromUtf8(AppInfo::ExeName)));
    // The running copy takes its lock a moment before it listens; connectTo gives it that moment.
    const Fd socket = LocalSocket::connectTo(path, deadline);
    if (!socket.valid() || !LocalSocket::sendAll(socket.get(), caption.toUtf8() + '\n', deadline))
        return false;
    return LocalSocket::readLine(socket.get(), deadline).startsWith("ok\n");
}

} // namespace ShellTools
