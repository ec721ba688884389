/*
 * Checks what FileInfo reports about real files that the tests make in a TempTree. SetFile reads
 * the file and the getters then describe it, so a test asserts its result before looking at size,
 * time, folder, type or icons.
 */
#include "components/helpers/FileInfo.h"

#include "components/base/FileTypes.h"

#include "support/TempTree.h"

#include <QFile>
#include <QMimeDatabase>

#include <gtest/gtest.h>

namespace {

QString commentFor(const QString& name) {
    // Matching by extension needs only the name, so no file has to exist, and asking the database
    // keeps its installed wording out of the test.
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
    // QDateTime compares moments, so an equal time in UTC would pass the check above.
    EXPECT_EQ(info.Modified().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(info.PathText(), tree.path("docs"));
    EXPECT_EQ(info.TypeText(), commentFor("report.txt"));
    EXPECT_FALSE(info.TypeText().isEmpty());
    ASSERT_FALSE(info.LargeIcon().isNull());
    ASSERT_FALSE(info.SmallIcon().isNull());
    EXPECT_EQ(info.LargeIcon().availableSizes().value(0), QSize(32, 32));
    EXPECT_EQ(info.SmallIcon().availableSizes().value(0), QSize(16, 16));
}

TEST(FileInfo, SizeOfThreeGibibytesStaysPositive) {
    TempTree tree;
    const QString path = tree.file("big.bin");
    QFile file(path);
    // 3221225472 bytes is past 2147483647; kept in a signed 32-bit int it would turn into
    // -1073741824.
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
    // The same object is used again, so the values of the first call must be cleared when the
    // second fails.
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
    // QFile::link makes no folders, so the link's own must exist first.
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
    // Equal keys mean copies of one icon; icons loaded separately would differ even if they looked
    // alike.
    EXPECT_EQ(first.LargeIcon().cacheKey(), second.LargeIcon().cacheKey());
    EXPECT_EQ(first.SmallIcon().cacheKey(), second.SmallIcon().cacheKey());
}

} // namespace
