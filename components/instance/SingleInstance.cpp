#include "components/instance/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A request is one caption and a line break; anything longer is not ours.
constexpr qint64 kMaxRequest = 64 * 1024;
// A peer that connects and never finishes its request is dropped after this long.
constexpr int kRequestTimeoutMs = 5000;
// Room for "/<name>.socket" inside the 108 bytes of a local socket address.
constexpr qsizetype kMaxDirLength = 80;

// A folder nobody else can enter or change: a real folder (not a link), this user's, and with no
// permission bits for the group or others. The user's runtime folder must be one as it stands.
bool isPrivateDir(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The folder for the lock and the socket: the user's runtime folder, or one of the user's own
// under /tmp. Either way only this user can reach it, so the lock and the socket are per user.
QString runtimeDir() {
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && xdg.startsWith('/') && xdg.size() <= kMaxDirLength && isPrivateDir(xdg))
        return QDir::cleanPath(QString::fromLocal8Bit(xdg));

    const QString tmp = QStringLiteral("/tmp/zelvo-%1").arg(::getuid());
    if (SingleInstance::makePrivateFolder(tmp))
        return tmp;
    // Someone else took that name in /tmp: keep to the home folder.
    const QString home = QDir::homePath() + QStringLiteral("/.cache/zelvo-run");
    QDir().mkpath(QDir::homePath() + QStringLiteral("/.cache"));
    if (!SingleInstance::makePrivateFolder(home))
        qWarning("Zelvo: %s is not a folder of this user's alone.", qPrintable(home));
    return home;
}

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name) {}

SingleInstance::~SingleInstance() {
    if (m_server != nullptr)
        m_server->close();
    m_lock.reset();
}

bool SingleInstance::makePrivateFolder(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    ::mkdir(name.constData(), 0700);
    // Checked and closed to others on the folder itself, so no link or swapped-in folder can
    // stand in for it between the two.
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool own = ::fstat(fd, &info) == 0 && info.st_uid == ::getuid();
    if (own && (info.st_mode & 077) != 0)
        own = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return own;
}

QString SingleInstance::lockPath(const QString& name) {
    return runtimeDir() + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString SingleInstance::serverName(const QString& name) {
    return runtimeDir() + QLatin1Char('/') + name + QStringLiteral(".socket");
}

bool SingleInstance::tryBecomeFirst() {
    if (m_server != nullptr)
        return true;
    m_lock = std::make_unique<QLockFile>(lockPath(m_name));
    // Never stale by age: a lock is stale only when the copy that took it is gone, which tryLock
    // finds out from the process id in the file and then removes the lock itself.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        if (m_lock->error() == QLockFile::LockFailedError)
            return false;
        // The folder cannot hold a lock: run rather than refuse to start at all.
        qWarning("Zelvo: cannot create the lock file %s; other copies will not be found.",
                 qPrintable(m_lock->fileName()));
    }

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::acceptConnections);
    const QString name = serverName(m_name);
    // A socket file left by a copy that crashed; holding the lock, this copy owns the name now.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name))
        qWarning("Zelvo: cannot listen on %s: %s", qPrintable(name),
                 qPrintable(m_server->errorString()));
    return true;
}

bool SingleInstance::isListening() const {
    return m_server != nullptr && m_server->isListening();
}

void SingleInstance::acceptConnections() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(socket); });
        QTimer::singleShot(kRequestTimeoutMs, socket, &QLocalSocket::abort);
        if (socket->bytesAvailable() > 0)
            readRequest(socket);
    }
}

void SingleInstance::readRequest(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxRequest)
            socket->abort();
        return;
    }
    QByteArray line = socket->readLine(kMaxRequest);
    if (line.endsWith('\n'))
        line.chop(1);
    emit activateRequested(QString::fromUtf8(line));
    socket->write("ok\n");
    socket->disconnectFromServer();
}
