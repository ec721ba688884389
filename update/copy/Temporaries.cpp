#include "update/copy/Temporaries.h"

#include "update/copy/CopyRules.h"

#include <cstdlib>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

Fd createTemporary(const QByteArray& target, QByteArray& path) {
    path = parentOf(target) + '/' + TemporaryTemplate(nameOf(target));
    return Fd(::mkostemp(path.data(), O_CLOEXEC));
}

void removeStaleTemporaries(const QByteArray& dir) {
    DIR* stream = ::opendir(dir.constData());
    if (!stream)
        return;
    const int dirFd = ::dirfd(stream);
    while (const dirent* entry = ::readdir(stream)) {
        const QByteArray name(entry->d_name);
        struct stat st {};
        if (IsCopyTemporary(name) &&
            ::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(stream);
}
