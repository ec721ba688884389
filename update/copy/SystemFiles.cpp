#include "update/copy/SystemFiles.h"

#include "components/files/paths/FileNames.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr qint64 NsPerSecond = 1000000000;

QString osError(int error) {
    char buffer[256];
    return QString::fromLocal8Bit(::strerror_r(error, buffer, sizeof buffer));
}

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
    return QStringLiteral("%1 (%2)").arg(what, osError(error));
}

QDateTime toDateTime(const struct timespec& time) {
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

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        reset();
        m_fd = other.release();
    }
    return *this;
}

void Fd::reset() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int Fd::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

int Fd::close() {
    const int result = ::close(m_fd);
    m_fd = -1;
    return result == 0 ? 0 : errno;
}

Folders::~Folders() {
    for (const int fd : std::as_const(m_fds)) {
        if (fd >= 0)
            ::close(fd);
    }
}

void Folders::add(const QByteArray& dir) {
    if (!m_fds.contains(dir))
        m_fds.insert(dir, openFolder(dir));
}

int Folders::fd(const QByteArray& dir) {
    // A folder not added before starts as not open: a default of 0 would pass standard input
    // off as its descriptor, to be synced and closed with the others.
    auto known = m_fds.find(dir);
    if (known == m_fds.end())
        known = m_fds.insert(dir, -1);
    if (*known < 0)
        *known = openFolder(dir);
    return *known;
}
