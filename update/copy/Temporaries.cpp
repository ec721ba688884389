#include "update/copy/Temporaries.h"

#include "update/copy/CopyRules.h"

#include <cerrno>
#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace {

// A cleanup may have taken the new file between its making and its lock; then make another.
constexpr int CreateAttempts = 8;

bool lockShared(int fd) {
    while (::flock(fd, LOCK_SH) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool stillLinked(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

// Removes `name` when it is a regular temporary that nobody holds and is still the file locked.
void removeIfFree(int dirFd, const char* name) {
    Fd fd(::openat(dirFd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    struct stat held {};
    if (!fd.valid() || ::fstat(fd.get(), &held) != 0 || !S_ISREG(held.st_mode))
        return;
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat named {};
    if (::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        ::unlinkat(dirFd, name, 0);
}

} // namespace

Fd createTemporary(const QByteArray& target, QByteArray& path) {
    const QByteArray pattern = parentOf(target) + '/' + TemporaryTemplate(nameOf(target));
    for (int attempt = 0; attempt < CreateAttempts; ++attempt) {
        path = pattern;
        Fd fd(::mkostemp(path.data(), O_CLOEXEC));
        if (!fd.valid())
            return fd;
        if (!lockShared(fd.get())) {
            const int error = errno;
            ::unlink(path.constData());
            errno = error;
            return Fd();
        }
        if (stillLinked(fd.get()))
            return fd;
    }
    errno = EEXIST;
    return Fd();
}

Fd holdTemporary(int fd) {
    // A duplicate shares the open file and so its lock; closing the writing descriptor still
    // flushes it and reports what a network file system reports at a close.
    return Fd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

void removeStaleTemporaries(const QByteArray& dir) {
    DIR* stream = ::opendir(dir.constData());
    if (!stream)
        return;
    const int dirFd = ::dirfd(stream);
    while (const dirent* entry = ::readdir(stream)) {
        if (IsCopyTemporary(QByteArray(entry->d_name)))
            removeIfFree(dirFd, entry->d_name);
    }
    ::closedir(stream);
}
