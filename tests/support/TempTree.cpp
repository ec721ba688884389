/*
 * Makes files and folders for tests below one temporary folder and empties that folder when the
 * object goes. Making files works by path, while the emptying and the deep folders go from one
 * directory descriptor to the next, so the length of the whole path does not matter there.
 */
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace {

// Through descriptors, as QTemporaryDir's own clean-up by decoded paths cannot; never into another
// device (a test's mount still in place).
void removeContents(int dirFd, dev_t device) {
    // closedir() also closes the descriptor given to fdopendir(), so the stream gets a duplicate
    // and dirFd stays the caller's to close.
    DIR* dir = ::fdopendir(::dup(dirFd));
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st {};
        // Without following links, a link to a folder counts as a non-folder below: the link is
        // unlinked and its target left alone.
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISDIR(st.st_mode)) {
            ::unlinkat(dirFd, name, 0);
            continue;
        }
        if (st.st_dev != device)
            continue;
        const int sub = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Removing entries needs write and search permission on their folder, so a read-only one
        // is opened up before the descent.
        if (sub >= 0) {
            ::fchmod(sub, 0700);
            removeContents(sub, device);
            ::close(sub);
        }
        ::unlinkat(dirFd, name, AT_REMOVEDIR);
    }
    ::closedir(dir);
}

} // namespace

TempTree::TempTree() {
    EXPECT_TRUE(m_dir.isValid());
}

void removeTreeContents(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    // The device is that of the folder itself, so only mounts below it are skipped.
    if (fd >= 0 && ::fstat(fd, &st) == 0)
        removeContents(fd, st.st_dev);
    if (fd >= 0)
        ::close(fd);
}

TempTree::~TempTree() {
    // Runs before m_dir is destroyed, so QTemporaryDir's own removal comes after the emptying.
    removeTreeContents(m_dir.path());
}

QString TempTree::root() const {
    return m_dir.path();
}

QString TempTree::path(const QString& relative) const {
    return m_dir.path() + "/" + relative;
}

QString TempTree::dir(const QString& relative) const {
    const QString full = path(relative);
    EXPECT_TRUE(QDir().mkpath(full)) << full.toStdString();
    return full;
}

QString TempTree::file(const QString& relative, const QByteArray& content,
                       std::optional<QDateTime> modified) const {
    const QString full = path(relative);
    QDir().mkpath(QFileInfo(full).path());
    QFile f(full);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << full.toStdString();
    f.write(content);
    f.close();
    // Set only after the close, since writing out buffered content would change the time again.
    if (modified)
        setModified(full, *modified);
    return full;
}

QString TempTree::deepFolders(const QString& under, int levels) {
    int dir = ::open(QFile::encodeName(under).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_GE(dir, 0) << under.toStdString();
    QString path = under;
    for (int level = 0; level < levels && dir >= 0; ++level) {
        // 196 letters and four digits make 200 bytes, for instance ending in 1000 at level 0. With
        // its slash each level adds 201, so 21 levels add 4221, beyond a PATH_MAX of 4096.
        const QByteArray name = QByteArray(196, 'd') + QByteArray::number(1000 + level);
        EXPECT_EQ(::mkdirat(dir, name.constData(), 0755), 0);
        const int next = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        // If the open failed this is negative, which ends the loop and skips the last close.
        dir = next;
        path += '/' + QString::fromLatin1(name);
    }
    if (dir >= 0)
        ::close(dir);
    return path;
}

void TempTree::setModified(const QString& path, const QDateTime& modified) {
    struct utimbuf times {};
    // Whole seconds only: any milliseconds in `modified` are dropped.
    times.actime = modified.toSecsSinceEpoch();
    times.modtime = modified.toSecsSinceEpoch();
    EXPECT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0) << path.toStdString();
}

QDateTime TempTree::at(int hour, int minute, int second) {
    return QDateTime(QDate(2024, 5, 1), QTime(hour, minute, second));
}
