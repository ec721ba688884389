/*
 * Exercises the text form of a folder pair: two folder names with a U+2192 arrow between them.
 * split cuts such a text and gives nullopt when it has no arrow, join builds a text that split
 * must undo, and add must refuse what isPair refuses. No test here calls load or save.
 */
#include "components/settings/store/RecentPairList.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using FolderPair = RecentPairList::FolderPair;

TEST(RecentPairList, AnEntrySplitsAtItsFirstArrow) {
    const QString arrow(QChar(0x2192));
    struct Row {
        const char* name;
        QString entry;
        std::optional<FolderPair> pair;
    };
    const Row rows[] = {
        {"plain", "/work" + arrow + "/backup", FolderPair{"/work", "/backup"}},
        {"drive letters", "C:\\work" + arrow + "D:\\backup", FolderPair{"C:\\work", "D:\\backup"}},
        // A target folder whose name holds an arrow is cut at that first arrow.
        {"arrow in the target", "/x/a" + arrow + "b" + arrow + "/r",
         FolderPair{"/x/a", "b" + arrow + "/r"}},
        {"arrow in the root", "/t" + arrow + "/r" + arrow + "s",
         FolderPair{"/t", "/r" + arrow + "s"}},
        {"empty slot", "", std::nullopt},
        {"no arrow", "/work/backup", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RecentPairList::split(row.entry), row.pair) << row.name;
}

TEST(RecentPairList, AJoinedPairSplitsBackIntoItsFolders) {
    EXPECT_EQ(RecentPairList::split(RecentPairList::join("/work", "/backup 2")),
              (FolderPair{"/work", "/backup 2"}));
}

TEST(RecentPairList, OnlyAPairOfTwoFoldersIsRecorded) {
    const QString arrow(QChar(0x2192));
    RecentPairList list;
    // Three of these texts do hold an arrow but lack a folder on one or both sides, so finding an
    // arrow is not enough.
    for (const QString& entry :
         {QString(), arrow, "/work" + arrow, arrow + "/backup", QString("/work/backup")}) {
        list.add(entry);
        EXPECT_FALSE(RecentPairList::isPair(entry)) << entry.toStdString();
    }
    // One list took all five texts, so an entry kept by mistake shows here.
    EXPECT_TRUE(list.entries().isEmpty());
    list.add("/work" + arrow + "/backup");
    EXPECT_EQ(list.entries(), QStringList{"/work" + arrow + "/backup"});
}

} // namespace
