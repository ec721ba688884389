// The matching rule's parts without a window: the case-folded index of the target folder and the
// whole-second modification time.
#include "search/match/SearchMatcher.h"
#include "support/TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

TEST(TargetIndex, FindsNamesakesIgnoringLetterCase) {
    const TargetIndex index("/work/target", {"a.txt", "A.TXT", "ÄÖ.txt", "b.txt", "日本.dat"});
    EXPECT_EQ(index.size(), 5);

    struct Row {
        const char* found;
        QStringList namesakes;
    };
    const Row rows[] = {
        {"a.TXT", {"a.txt", "A.TXT"}}, // both, in the order given
        {"äö.TXT", {"ÄÖ.txt"}},
        {"B.txt", {"b.txt"}},
        {"日本.DAT", {"日本.dat"}},
        {"c.txt", {}},
        {"a.txt.bak", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.found);
        const QStringList* namesakes = index.namesakes(QString::fromUtf8(row.found));
        if (row.namesakes.isEmpty()) {
            EXPECT_EQ(namesakes, nullptr);
        } else {
            ASSERT_NE(namesakes, nullptr);
            EXPECT_EQ(*namesakes, row.namesakes);
        }
    }
}

TEST(TargetIndex, JoinsTargetPaths) {
    EXPECT_EQ(TargetIndex("/work/target", {}).targetPath("a.txt"), "/work/target/a.txt");
    EXPECT_EQ(TargetIndex("/", {}).targetPath("a.txt"), "/a.txt");
}

TEST(ModifiedSeconds, IsWholeSecondsThroughLinks) {
    TempTree tree;
    const QString file = tree.file("a.txt");
    // 10:00:00.900 is 10:00:00 at whole seconds.
    const timespec times[2] = {{0, UTIME_OMIT},
                               {time_t(TempTree::at(10, 0, 0).toSecsSinceEpoch()), 900'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    ASSERT_TRUE(QFile::link(file, tree.path("link.txt")));

    EXPECT_EQ(modifiedSeconds(file), TempTree::at(10, 0, 0).toSecsSinceEpoch());
    EXPECT_EQ(modifiedSeconds(tree.path("link.txt")), TempTree::at(10, 0, 0).toSecsSinceEpoch());
    EXPECT_EQ(modifiedSeconds(tree.path("missing.txt")), std::nullopt);
}

// Entries handed over as counts leave CommandStateShown as one-by-one handling would: a file
// clears it, a folder sets it, and an entry that finds it clear refreshes the command state.
TEST(PassOver, ActsAsEntriesHandledOneByOne) {
    struct Row {
        const char* name;
        bool shownBefore;
        qint64 files;
        qint64 folders;
        bool lastIsDirectory;
        bool refreshes;
        bool shownAfter;
    };
    const Row rows[] = {
        {"nothing passed", true, 0, 0, false, false, true},
        {"nothing passed, clear", false, 0, 0, false, false, false},
        {"one file, shown", true, 1, 0, false, false, false},
        {"one file, clear", false, 1, 0, false, true, false},
        {"one folder, shown", true, 0, 1, true, false, true},
        {"one folder, clear", false, 0, 1, true, true, true},
        {"file then folder, shown", true, 1, 1, true, true, true},
        {"folder then file, shown", true, 1, 1, false, false, false},
        {"two files, shown", true, 2, 0, false, true, false},
        {"many folders, shown", true, 0, 9, true, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PassedEntries passed =
            passOver(row.shownBefore, row.files, row.folders, row.lastIsDirectory);
        EXPECT_EQ(passed.refreshes, row.refreshes);
        EXPECT_EQ(passed.shownAfter, row.shownAfter);
    }
}

} // namespace
