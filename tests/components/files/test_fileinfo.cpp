/*
 * Checks how a file is described for display: size, time, folder, type and icons. A description is
 * filled by SetFile, either from the disk, where it returns whether that worked, or from details
 * the caller has already read. The tests run it over real files in a temporary tree and compare
 * the two ways with each other. One FileInfo may be filled repeatedly, so a later call must leave
 * nothing of an earlier one behind.
 */
#include "components/files/FileInfo.h"

#include "components/files/paths/FileTypes.h"

#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QMimeDatabase>

#include <gtest/gtest.h>

namespace {

// MatchExtension judges by the name alone, so the file need not exist.
QString commentFor(const QString& name) {
    return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
}

TEST(FileInfo, DescribesAKnownFile) {
    TempTree tree;
    const QString path =
        tree.file("docs/report.txt", QByteArray(1234, 'x'), TempTree::at(10, 20, 30));
    FileInfo info;
    ASSERT_TRUE(info.SetFile(path));
    EXPECT_EQ(info.Size(), 1234);
    EXPECT_EQ(info.Modified(), TempTree::at(10, 20, 30));
    // QDateTime compares moments, so the same time held in UTC would pass the check above.
    EXPECT_EQ(info.Modified().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(info.PathText(), tree.path("docs"));
    EXPECT_EQ(info.TypeText(), commentFor("report.txt"));
    EXPECT_FALSE(info.TypeText().isEmpty());
    ASSERT_FALSE(info.LargeIcon().isNull());
    ASSERT_FALSE(info.SmallIcon().isNull());
    // value(0) gives an invalid size when the list is empty, so a missing picture fails the
    // comparison without an out-of-range access.
    EXPECT_EQ(info.LargeIcon().availableSizes().value(0), QSize(32, 32));
    EXPECT_EQ(info.SmallIcon().availableSizes().value(0), QSize(16, 16));
}

TEST(FileInfo, SizeOfThreeGibibytesStaysPositive) {
    TempTree tree;
    const QString path = tree.file("big.bin");
    QFile file(path);
    // 3 GiB is 3221225472, above the 32-bit signed maximum of 2147483647; cut to 32 bits it would
    // turn into -1073741824. The LL keeps the multiplication itself in 64 bits.
    const qint64 size = 3LL * 1024 * 1024 * 1024;
    ASSERT_TRUE(file.resize(size)); // sparse: no disk space used
    FileInfo info;
    ASSERT_TRUE(info.SetFile(path));
    EXPECT_EQ(info.Size(), size);
    EXPECT_GT(info.Size(), 0);
}

TEST(FileInfo, VanishedFileIsRefusedAndDescribesNothing) {
    TempTree tree;
    const QString path = tree.file("gone.txt", "data");
    FileInfo info;
    ASSERT_TRUE(info.SetFile(path));
    ASSERT_TRUE(QFile::remove(path));
    // The same object is filled again on purpose: the values of the first, successful call must be
    // gone.
    EXPECT_FALSE(info.SetFile(path));
    EXPECT_EQ(info.Size(), 0);
    EXPECT_TRUE(info.PathText().isEmpty());
    EXPECT_TRUE(info.TypeText().isEmpty());
    EXPECT_FALSE(info.Modified().isValid());
    EXPECT_FALSE(info.SetFile(QString()));
}

TEST(FileInfo, LinkToAFileDescribesTheTarget) {
    TempTree tree;
    const QString target = tree.file("real.txt", "twelve bytes", TempTree::at(1, 2, 3));
    const QString link = tree.path("other/link.txt");
    tree.dir("other");
    ASSERT_TRUE(QFile::link(target, link));
    FileInfo info;
    ASSERT_TRUE(info.SetFile(link));
    EXPECT_EQ(info.Size(), 12);
    EXPECT_EQ(info.Modified(), TempTree::at(1, 2, 3));
    EXPECT_EQ(info.PathText(), tree.path("other")); // where the link is, as the search saw it
}

TEST(FileInfo, RowsOfOneTypeShareTheirPictures) {
    TempTree tree;
    FileInfo first;
    FileInfo second;
    ASSERT_TRUE(first.SetFile(tree.file("a.png")));
    ASSERT_TRUE(second.SetFile(tree.file("b.png")));
    // Equal cache keys mean the icons share one set of data, not merely that they look alike.
    EXPECT_EQ(first.LargeIcon().cacheKey(), second.LargeIcon().cacheKey());
    EXPECT_EQ(first.SmallIcon().cacheKey(), second.SmallIcon().cacheKey());
}

// Details already read give what a stat gives, for a file in a folder as the walk names it and for
// paths given whole: absolute, unclean, of the root, relative to the working folder.
TEST(FileInfo, DetailsReadBeforeDescribeTheFileAsAStatDoes) {
    TempTree tree;
    const QString path = tree.file("d/e/report.csv", "123", TempTree::at(9, 8, 7));
    // Matches the file made above: "123" is 3 bytes, and the time is given in whole seconds.
    const FileDetails details{3, TempTree::at(9, 8, 7).toSecsSinceEpoch(), false};
    FileInfo byStat;
    ASSERT_TRUE(byStat.SetFile(path));
    const auto same = [&](const FileInfo& info) {
        EXPECT_EQ(info.PathText(), byStat.PathText());
        EXPECT_EQ(info.TypeText(), byStat.TypeText());
        EXPECT_EQ(info.Size(), byStat.Size());
        EXPECT_EQ(info.Modified(), byStat.Modified());
        EXPECT_EQ(info.SmallIcon().cacheKey(), byStat.SmallIcon().cacheKey());
    };
    FileInfo info;
    info.SetFile(tree.path("d/e"), "report.csv", details);
    same(info);
    // No folder "x" exists, so the path has to be tidied as text, to "d/e"; asking the file system
    // would fail.
    info.SetFile(tree.path("d/./x/../e"), "report.csv", details);
    same(info);
    info.SetFile(path, details);
    same(info);

    FileInfo inRoot;
    // No such file is made in the root; the description comes from the name and the given details
    // alone.
    inRoot.SetFile("/", "x.csv", details);
    EXPECT_EQ(inRoot.PathText(), "/");
    EXPECT_EQ(inRoot.TypeText(), byStat.TypeText());
    // The working folder belongs to the whole process, so it is kept here and put back at the end,
    // before the tree is destroyed.
    const QString here = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tree.path("d")));
    inRoot.SetFile("e/report.csv", details);
    EXPECT_EQ(inRoot.PathText(), tree.path("d/e"));
    QDir::setCurrent(here);
}

} // namespace
