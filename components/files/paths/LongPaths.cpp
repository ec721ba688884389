#include "components/files/paths/LongPaths.h"

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <unistd.h>

namespace LongPaths {

namespace {

// Opens the folders of `path` up to the stretch that the system takes whole, which it leaves in
// `rest`. AT_FDCWD when the path is short enough already; -1 with errno on failure.
int openStretches(const QByteArray& path, QByteArray& rest) {
    int dir = AT_FDCWD;
    qsizetype from = 0;
    while (path.size() - from >= PATH_MAX) {
        // The last slash that leaves the stretch before it shorter than PATH_MAX.
        const qsizetype slash = path.lastIndexOf('/', from + PATH_MAX - 1);
        if (slash < from) {
            if (dir != AT_FDCWD)
                ::close(dir);
            errno = ENAMETOOLONG; // one name longer than any file system allows
            return -1;
        }
        const QByteArray stretch = slash == 0 ? QByteArray("/") : path.mid(from, slash - from);
        const int next = ::openat(dir, stretch.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int error = errno;
        if (dir != AT_FDCWD)
            ::close(dir);
        if (next < 0) {
            errno = error;
            return -1;
        }
        dir = next;
        from = slash + 1;
    }
    rest = path.mid(from);
    if (rest.isEmpty())
        rest = ".";
    return dir;
}

} // namespace

int openFolder(const QByteArray& path, int flags) {
    flags |= O_DIRECTORY | O_CLOEXEC;
    if (path.size() < PATH_MAX)
        return ::open(path.constData(), flags);
    QByteArray rest;
    const int dir = openStretches(path, rest);
    if (dir == -1)
        return -1;
    const int fd = ::openat(dir, rest.constData(), flags);
    const int error = errno;
    if (dir != AT_FDCWD)
        ::close(dir);
    errno = error;
    return fd;
}

bool statPath(const QByteArray& path, struct stat& st, bool follow) {
    if (path.size() < PATH_MAX)
        return (follow ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) == 0;
    QByteArray rest;
    const int dir = openStretches(path, rest);
    if (dir == -1)
        return false;
    const bool ok = ::fstatat(dir, rest.constData(), &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
    const int error = errno;
    if (dir != AT_FDCWD)
        ::close(dir);
    errno = error;
    return ok;
}

} // namespace LongPaths
