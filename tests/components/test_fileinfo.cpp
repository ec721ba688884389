/*
 * Checks how one file is described (size, time, folder, type text and two icons), how a bare name
 * picks an entry in the type table, and how paths are joined, split and decoded from bytes. Tests
 * that need real files make them in a TempTree and pass the path to SetFile, which must succeed
 * before the getters are compared. Expected type texts come from the MIME database at run time, so
 * no wording is fixed here.
 */
#include "components/FileInfo.h"

#include "components/FileNames.h"
#include "components/FileTypes.h"

#include "support/TempTree.h"

#include <QFile>
#include <QMimeDatabase>

#include <gtest/gtest.h>

namespace {

// MatchExtension judges by the name alone, so the file need not exist. The comment is localized,
// which is why tests compare against it and not against a literal.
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
    // QDateTime equality compares instants whatever their time spec, so local time needs its own
    // check.
    EXPECT_EQ(info.Modified().timeSpec(), Qt::LocalTime);
    EXPECT_EQ(info.PathText(), tree.path("docs"));
    EXPECT_EQ(info.TypeText(), commentFor("report.txt"));
    EXPECT_FALSE(info.TypeText().isEmpty());
    ASSERT_FALSE(info.LargeIcon().isNull());
    ASSERT_FALSE(info.SmallIcon().isNull());
    // value(0) yields an invalid QSize for an empty list, so an icon without sizes fails the
    // comparison and does not index out of range.
    EXPECT_EQ(info.LargeIcon().availableSizes().value(0), QSize(32, 32));
    EXPECT_EQ(info.SmallIcon().availableSizes().value(0), QSize(16, 16));
}

TEST(FileInfo, SizeOfThreeGibibytesStaysPositive) {
    TempTree tree;
    const QString path = tree.file("big.bin");
    QFile file(path);
    // The LL suffix keeps the product in 64 bits: 3221225472 is above 2147483647 and would read as
    // -1073741824 in a signed 32-bit size.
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
    // The same object described the file a moment ago, so a refused call has to clear the old
    // values, not just return false.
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
    // The folder must exist before the link is made in it, or QFile::link fails.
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
    // Copies of one QIcon share a cache key, while icons built separately differ even if they look
    // alike. Equal keys therefore prove sharing.
    EXPECT_EQ(first.LargeIcon().cacheKey(), second.LargeIcon().cacheKey());
    EXPECT_EQ(first.SmallIcon().cacheKey(), second.SmallIcon().cacheKey());
}

TEST(FileTypes, TypeFollowsTheNameNotTheFirstFileMet) {
    // The table is keyed by name ending; the type of each kind must be what the MIME database
    // says for that ending, whichever file of the kind came first.
    struct Case {
        const char* name;
        const char* sameAs;
    };
    const Case cases[] = {
        {"README.md", "x.md"},
        {"notes.md", "x.md"},
        {"backup.tar.gz", "x.tar.gz"},
        {"single.gz", "x.gz"},
        {"photo.2024.05.01.jpg", "x.jpg"},
        {"Makefile", "Makefile"},
        {"plain", "plain"},
        {"x.C", "x.C"}, // C++ source, while "x.c" is C: the ending's case counts
        {"x.c", "x.c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileTypes::type(FileTypes::typeIdForName(c.name)).comment, commentFor(c.sameAs))
            << c.name;
}

TEST(FileTypes, KeysByEnding) {
    struct Case {
        const char* name;
        const char* key;
    };
    // Only some double endings stay whole: ".tar.gz" does, but "a.2024.jpg" gives ".jpg". A name
    // without a usable ending is keyed by "/" plus the whole name, which cannot clash with an
    // ending, since those start with a dot.
    const Case cases[] = {{"a.txt", ".txt"},         {"a.tar.gz", ".tar.gz"},
                          {"a.2024.jpg", ".jpg"},    {"a.final.pdf", ".pdf"},
                          {"Makefile", "/Makefile"}, {".bashrc", "/.bashrc"},
                          {".config.json", ".json"}, {"trailing.", "/trailing."}};
    for (const Case& c : cases)
        EXPECT_EQ(FileTypes::typeKey(c.name), c.key) << c.name;
}

TEST(FileNames, JoinAndParent) {
    EXPECT_EQ(FileNames::join("/", "a.txt"), "/a.txt");
    EXPECT_EQ(FileNames::join("/x/y", "a.txt"), "/x/y/a.txt");
    EXPECT_EQ(FileNames::parentOf("/a.txt"), "/");
    EXPECT_EQ(FileNames::parentOf("/x/y/a.txt"), "/x/y");
    // The root is its own parent, so a loop that climbs must test for it to end.
    EXPECT_EQ(FileNames::parentOf("/"), "/");
}

TEST(FileNames, RefusesBytesThatAreNotUtf8) {
    const QByteArray good = "caf\xc3\xa9.txt";
    // The byte 0xff occurs nowhere in valid UTF-8, so this name has to give an empty optional, not
    // text with a replacement character.
    const QByteArray bad = "bad\xff.txt";
    EXPECT_EQ(FileNames::decoded(good.constData(), good.size()), QString::fromUtf8(good));
    EXPECT_FALSE(FileNames::decoded(bad.constData(), bad.size()).has_value());
    // A real U+FFFD in a name is valid UTF-8 and names itself.
    const QByteArray replacement = "r\xef\xbf\xbd.txt";
    EXPECT_TRUE(FileNames::decoded(replacement.constData(), replacement.size()).has_value());
}

} // namespace
