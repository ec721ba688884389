/*
 * Wraps the Unix socket calls for both ends: the running copy uses listenAt and peerUser, a later
 * start uses connectTo, sendAll and readLine in that order. Sockets made here are non-blocking, so
 * a call that cannot proceed returns EAGAIN, and the waiting is done in waitFor or between
 * connection tries, where the deadline limits it.
 */
#include "components/instance/LocalSocket.h"

#include <QThread>

#include <cerrno>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace LocalSocket {

namespace {

// Between tries while the running copy has its lock but does not listen yet.
constexpr int kRetryMs = 50;

std::optional<sockaddr_un> addressOf(const QByteArray& path) {
    sockaddr_un address{};
    // A path as long as sun_path is refused too, leaving room for the closing zero that the
    // cleared structure supplies: with 108 bytes, 107 is the longest path. errno is set for
    // callers that report it.
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

Fd newSocket() {
    return Fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

// The remaining time is worked out afresh after a signal, so interruptions do not extend the wait.
// True can also mean an error or hang-up; the caller's next send or recv finds that out.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    pollfd watched{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&watched, 1, int(deadline.remainingTime()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

// The old file has to go before bind, which fails on a name that exists.
Fd listenAt(const QByteArray& path) {
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address)
        return Fd();
    Fd fd = newSocket();
    if (!fd.valid())
        return fd;
    ::unlink(path.constData());
    // Nobody can connect before listen(), so the mode is set in time; the folder, this user's
    // alone, keeps others out in any case.
    if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::chmod(path.constData(), S_IRWXU) != 0 || ::listen(fd.get(), SOMAXCONN) != 0) {
        // Closing the descriptor may change errno, so the cause of the failure is kept across it.
        const int error = errno;
        fd.reset();
        errno = error;
    }
    return fd;
}

Fd connectTo(const QByteArray& path, const QDeadlineTimer& deadline) {
    const std::optional<sockaddr_un> address = addressOf(path);
    if (!address)
        return Fd();
    for (;;) {
        // Each try gets a new socket, as one whose connect failed is not reliably reusable.
        Fd fd = newSocket();
        if (!fd.valid())
            return fd;
        if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) == 0)
            return fd;
        // A full backlog (EAGAIN) clears as the running copy accepts; a missing or refusing
        // socket as it starts to listen.
        const bool mayCome =
            errno == EAGAIN || errno == ENOENT || errno == ECONNREFUSED || errno == EINTR;
        // Gives up when a full pause no longer fits: with 40 ms left there is no further try. The
        // first try is made even when the deadline has passed.
        if (!mayCome || deadline.remainingTime() < kRetryMs)
            return Fd();
        QThread::msleep(kRetryMs);
    }
}

qint64 peerUser(int fd) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    // The length is checked because an unfilled structure would read as user 0. The wide return
    // type keeps -1 apart from every user id.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return -1;
    return qint64(credentials.uid);
}

bool sendAll(int fd, const QByteArray& bytes, const QDeadlineTimer& deadline) {
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send may take only part: if 4 of 10 bytes go, the next call starts at byte 4.
        // MSG_NOSIGNAL turns a closed peer into an error instead of a SIGPIPE that ends the
        // process.
        const ssize_t n =
            ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline))
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// The result keeps the line break and whatever arrived behind it. Without a line break it is
// incomplete, so callers must look for one.
QByteArray readLine(int fd, const QDeadlineTimer& deadline) {
    QByteArray line;
    char buffer[256];
    while (!line.contains('\n')) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            line.append(buffer, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && errno == EAGAIN && waitFor(fd, POLLIN, deadline))
            continue;
        else
            break;
    }
    return line;
}

} // namespace LocalSocket
