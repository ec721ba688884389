// Paths past PATH_MAX, opened and examined as the system would if it took them: through folders
// and through a link met on the way.
#include "components/files/paths/LongPaths.h"
#include "support/TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// `levels` folders of 200-byte names below `dir`; returns the descriptor of the last and adds
// their names to `path`.
int makeChain(int dir, int levels, QByteArray& path) {
    for (int level = 0; level < levels; ++level) {
        const QByteArray name = QByteArray(196, 'd') + QByteArray::number(1000 + level);
        EXPECT_EQ(::mkdirat(dir, name.constData(), 0755), 0);
        const int next = ::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        dir = next;
        path += '/' + name;
    }
    return dir;
}

TEST(LongPaths, OpensAndExaminesPathsPastTheSystemLimit) {
    TempTree tree;
    const QByteArray root = QFile::encodeName(tree.root());
    QByteArray deep = root;
    int dir = makeChain(::open(root.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), 25, deep);
    // Halfway down, a relative link that leads back up one folder and into a second chain.
    ASSERT_EQ(::mkdirat(dir, "second", 0755), 0);
    ASSERT_EQ(::symlinkat("../" + deep.mid(deep.lastIndexOf('/') + 1) + "/second", dir, "link"), 0);
    QByteArray viaLink = deep + "/link";
    deep += "/second";
    dir = makeChain(::openat(dir, "second", O_RDONLY | O_DIRECTORY | O_CLOEXEC), 25, deep);
    viaLink += deep.mid(deep.indexOf("/second") + 7);
    const int fd = ::openat(dir, "end.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "12345", 5), 5);
    ::close(fd);
    ::close(dir);
    ASSERT_GT(deep.size(), 2 * PATH_MAX);
    ASSERT_GT(viaLink.size(), 2 * PATH_MAX);

    for (const QByteArray& path : {deep, viaLink}) {
        SCOPED_TRACE(path.size());
        struct stat st {};
        ASSERT_TRUE(LongPaths::statPath(path + "/end.txt", st));
        EXPECT_EQ(st.st_size, 5);
        const int folder = LongPaths::openFolder(path);
        ASSERT_GE(folder, 0);
        struct stat opened {};
        ASSERT_EQ(::fstatat(folder, "end.txt", &opened, 0), 0);
        EXPECT_EQ(opened.st_ino, st.st_ino);
        ::close(folder);
        EXPECT_FALSE(LongPaths::statPath(path + "/missing.txt", st));
        EXPECT_EQ(errno, ENOENT);
    }
    // The link itself, not followed.
    struct stat link {};
    const QByteArray linkPath = viaLink.left(viaLink.indexOf("/link") + 5);
    ASSERT_GT(linkPath.size(), PATH_MAX);
    ASSERT_TRUE(LongPaths::statPath(linkPath, link, false));
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(LongPaths::openFolder(deep + "/end.txt"), -1) << "a file is no folder";
    EXPECT_EQ(errno, ENOTDIR);
}

} // namespace
