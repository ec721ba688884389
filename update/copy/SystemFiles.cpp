/*
 * Turns paths, times and error codes into the forms the copy needs, and wraps writing and folder
 * descriptors. The free functions keep no state. Folders opens a folder in add, hands out that
 * same descriptor from fd, and closes what it holds when destroyed.
 */
#include "update/copy/SystemFiles.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/SystemErrors.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 NsPerSecond = 1000000000;

int openFolder(const QByteArray& dir) {
    return ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

QByteArray systemPath(const QString& path) {
    return FileNames::toBytes(path);
}

QString pathText(const QByteArray& path) {
    return FileNames::fromBytes(path);
}

QString withError(const QString& what, int error) {
    return SystemErrors::withReason(what, error);
}

QDateTime toDateTime(const struct timespec& time) {
    // Drops what is below a millisecond: 1 s and 999999999 ns become 1999 ms.
    return QDateTime::fromMSecsSinceEpoch(qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000);
}

qint64 nanosecondsOf(const struct timespec& time) {
    return qint64(time.tv_sec) * NsPerSecond + time.tv_nsec;
}

bool sameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

QByteArray parentOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "/x/a.txt" gives "/x".
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QByteArray nameOf(const QByteArray& path) {
    return path.mid(path.lastIndexOf('/') + 1);
}

bool writeAll(int fd, const char* data, qint64 length) {
    while (length > 0) {
        // One call may take only part: 4 of 10 bytes leave 6 for the next round. On failure errno
        // stays set for the caller.
        const ssize_t written = ::write(fd, data, size_t(length));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        length -= written;
    }
    return true;
}

Folders::~Folders() {
    for (const int fd : std::as_const(m_fds)) {
        if (fd >= 0)
            ::close(fd);
    }
}

void Folders::add(const QByteArray& dir) {
    // A second add must not replace the descriptor, since a newer one would miss earlier errors.
    if (!m_fds.contains(dir))
        m_fds.insert(dir, openFolder(dir));
}

int Folders::fd(const QByteArray& dir) {
    // A folder not added before starts as not open: a default of 0 would pass standard input
    // off as its descriptor, to be synced and closed with the others.
    auto known = m_fds.find(dir);
    if (known == m_fds.end())
        known = m_fds.insert(dir, -1);
    // A failed open is tried again on each call; the result is still -1 if it fails.
    if (*known < 0)
        *known = openFolder(dir);
    return *known;
}
