#include "components/instance/SingleInstance.h"

#include "components/instance/LocalSocket.h"

#include <QDir>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A request is one caption and a line break; anything longer is not ours.
constexpr qint64 kMaxRequest = 64 * 1024;
// A peer that connects and never finishes its request is dropped after this long.
constexpr int kRequestTimeoutMs = 5000;
// With the descriptors used up, a connection waits in the backlog and is tried again after this.
constexpr int kAcceptRetryMs = 100;
// Room for "/<name>.socket" inside the 108 bytes of a Unix socket address.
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

// One later start's connection: its request line, read as it comes, answered "ok" once whole.
// It goes when answered, closed, oversized or too slow.
class Request final : public QObject {
public:
    using Handler = std::function<void(const QString&)>;

    Request(Fd fd, Handler handler, QObject* parent)
        : QObject(parent)
        , m_fd(std::move(fd))
        , m_handler(std::move(handler))
        , m_notifier(new QSocketNotifier(m_fd.get(), QSocketNotifier::Read, this)) {
        connect(m_notifier, &QSocketNotifier::activated, this, &Request::read);
        QTimer::singleShot(kRequestTimeoutMs, this, &Request::finish);
    }
    // The notifier goes before its descriptor is closed.
    ~Request() override { delete m_notifier; }
    Q_DISABLE_COPY_MOVE(Request)

private:
    void read() {
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd.get(), buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno == EAGAIN)
                return;
            if (n <= 0)
                return finish();
            m_line.append(buffer, n);
            const qsizetype end = m_line.indexOf('\n');
            if (end >= 0 && end < kMaxRequest)
                return answer(m_line.left(end));
            if (m_line.size() > kMaxRequest)
                return finish();
        }
    }

    void answer(const QByteArray& line) {
        m_notifier->setEnabled(false);
        m_handler(QString::fromUtf8(line));
        [[maybe_unused]] const ssize_t sent = ::send(m_fd.get(), "ok\n", 3, MSG_NOSIGNAL);
        finish();
    }

    void finish() {
        if (!m_fd.valid())
            return;
        m_notifier->setEnabled(false);
        m_fd.reset();
        deleteLater();
    }

    Fd m_fd;
    Handler m_handler;
    QSocketNotifier* m_notifier;
    QByteArray m_line;
};

} // namespace

SingleInstance::SingleInstance(const QString& name, QObject* parent)
    : QObject(parent)
    , m_name(name) {}

SingleInstance::~SingleInstance() {
    if (m_listener.valid()) {
        m_notifier->setEnabled(false);
        m_listener.reset();
        ::unlink(m_socketPath.constData());
    }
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
    if (m_first)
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
    m_first = true;
    listen();
    return true;
}

void SingleInstance::listen() {
    const QString name = serverName(m_name);
    const QByteArray path = QFile::encodeName(name);
    // A socket file left by a copy that crashed goes too; holding the lock, this copy owns the
    // name now.
    m_listener = LocalSocket::listenAt(path);
    if (!m_listener.valid()) {
        qWarning("Zelvo: cannot listen on %s: %s", qPrintable(name), std::strerror(errno));
        return;
    }
    m_socketPath = path;
    m_notifier = new QSocketNotifier(m_listener.get(), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::acceptConnections);
}

bool SingleInstance::isListening() const {
    return m_listener.valid();
}

void SingleInstance::acceptConnections() {
    for (;;) {
        Fd fd(::accept4(m_listener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd.valid()) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            // The listener stays readable while the connection waits: looked at every pass of
            // the event loop, it would keep this thread busy until descriptors come back.
            if (errno == EMFILE || errno == ENFILE) {
                m_notifier->setEnabled(false);
                QTimer::singleShot(kAcceptRetryMs, this, [this] {
                    if (m_listener.valid())
                        m_notifier->setEnabled(true);
                });
            }
            return;
        }
        // The folder keeps other users out, but root can enter it, and the folder under the
        // home may not be the user's alone: only this user's processes are heard.
        if (LocalSocket::peerUser(fd.get()) != qint64(::getuid()))
            continue;
        new Request(
            std::move(fd), [this](const QString& caption) { emit activateRequested(caption); },
            this);
    }
}
