#include "components/files/paths/FileNames.h"
#include "update/batch/BatchFile.h"
#include "update/copy/CopyLists.h"

#include <gtest/gtest.h>

namespace {

// A list as the shell copy takes it: each path ends with a NUL, one more NUL ends the list.
QString nulList(const QStringList& paths) {
    QString list;
    for (const QString& path : paths)
        list += path + QChar(u'\0');
    return list + QChar(u'\0');
}

struct PairCase {
    const char* name;
    QList<ResultRowData> rows;
    QStringList targetNames;
    QString folder;
    // Expected (source, target) paths of the copy and of the batch file, in order.
    QList<QPair<QString, QString>> copy;
    QList<QPair<QString, QString>> batch;
};

const QList<PairCase>& pairCases() {
    static const QList<PairCase> cases = {
        {"letter case differs: copied under the target's spelling, no batch line",
         {{"/s/x/a.TXT", "a.TXT", true}},
         {"A.txt"},
         "/t",
         {{"/s/x/a.TXT", "/t/A.txt"}},
         {}},
        {"same spelling: both",
         {{"/s/a.txt", "a.txt", true}},
         {"a.txt", "b.txt"},
         "/t",
         {{"/s/a.txt", "/t/a.txt"}},
         {{"/s/a.txt", "/t/a.txt"}}},
        {"checked row without a namesake forms none",
         {{"/s/b.txt", "b.txt", true}, {"/s/a.txt", "a.txt", true}},
         {"a.txt"},
         "/t",
         {{"/s/a.txt", "/t/a.txt"}},
         {{"/s/a.txt", "/t/a.txt"}}},
        {"two rows of one name: two pairs, one destination, row order",
         {{"/s/2/a.txt", "a.txt", true}, {"/s/1/A.TXT", "A.TXT", true}},
         {"a.txt"},
         "/t",
         {{"/s/2/a.txt", "/t/a.txt"}, {"/s/1/A.TXT", "/t/a.txt"}},
         {{"/s/2/a.txt", "/t/a.txt"}}},
        {"unchecked rows are left out",
         {{"/s/a.txt", "a.txt", false}, {"/s/b.txt", "b.txt", true}, {"/s/c.txt", "c.txt", false}},
         {"a.txt", "b.txt", "c.txt"},
         "/t",
         {{"/s/b.txt", "/t/b.txt"}},
         {{"/s/b.txt", "/t/b.txt"}}},
        {"target holding both spellings: one pair per namesake in target order",
         {{"/s/a.txt", "a.txt", true}},
         {"A.TXT", "a.txt"},
         "/t",
         {{"/s/a.txt", "/t/A.TXT"}, {"/s/a.txt", "/t/a.txt"}},
         {{"/s/a.txt", "/t/a.txt"}}},
        {"letter case beyond ASCII",
         {{"/s/Äpfel.TXT", "Äpfel.TXT", true}, {"/s/ΣΟΦΊΑ", "ΣΟΦΊΑ", true}},
         {"äpfel.txt", "σοφία"},
         "/t",
         {{"/s/Äpfel.TXT", "/t/äpfel.txt"}, {"/s/ΣΟΦΊΑ", "/t/σοφία"}},
         {}},
        {"a code page 932 name pairs with the same name in UTF-8",
         {{FileNames::fromBytes("/s/\x83\x5c.txt"), FileNames::fromBytes("\x83\x5c.txt"), true}},
         {QString::fromUtf8("ソ.TXT"), QString::fromUtf8("ソ.txt")},
         "/t",
         {{FileNames::fromBytes("/s/\x83\x5c.txt"), QString::fromUtf8("/t/ソ.TXT")},
          {FileNames::fromBytes("/s/\x83\x5c.txt"), QString::fromUtf8("/t/ソ.txt")}},
         {{FileNames::fromBytes("/s/\x83\x5c.txt"), QString::fromUtf8("/t/ソ.txt")}}},
        {"a name that is no text pairs only with the same bytes",
         {{FileNames::fromBytes("/s/x\xff"), FileNames::fromBytes("x\xff"), true}},
         {FileNames::fromBytes("x\xfe"), FileNames::fromBytes("X\xff"),
          FileNames::fromBytes("x\xff")},
         "/t",
         {{FileNames::fromBytes("/s/x\xff"), FileNames::fromBytes("/t/x\xff")}},
         {{FileNames::fromBytes("/s/x\xff"), FileNames::fromBytes("/t/x\xff")}}},
        {"root folder joins without a doubled slash",
         {{"/s/a.txt", "a.txt", true}},
         {"a.txt"},
         "/",
         {{"/s/a.txt", "/a.txt"}},
         {{"/s/a.txt", "/a.txt"}}},
        {"no rows", {}, {"a.txt"}, "/t", {}, {}},
        {"no checked row", {{"/s/a.txt", "a.txt", false}}, {"a.txt"}, "/t", {}, {}},
    };
    return cases;
}

TEST(CopyLists, PairsByNameIgnoringCaseAndBatchPairsExactly) {
    for (const PairCase& c : pairCases()) {
        SCOPED_TRACE(c.name);
        QStringList sources, targets;
        for (const auto& [source, target] : c.copy) {
            sources << source;
            targets << target;
        }
        const CopyLists lists = BuildCopyLists(c.rows, c.targetNames, c.folder);
        EXPECT_EQ(lists.sources, nulList(sources));
        EXPECT_EQ(lists.targets, nulList(targets));
        EXPECT_EQ(lists.pairCount, c.copy.size());

        QList<QPair<QString, QString>> batch;
        for (const BatchFile::Pair& pair : BatchFile::MatchPairs(c.rows, c.targetNames, c.folder))
            batch.append({pair.source, pair.target});
        EXPECT_EQ(batch, c.batch);
    }
}

TEST(CopyLists, NoPairLeavesEachListOneNul) {
    const CopyLists lists = BuildCopyLists({}, {}, "/t");
    EXPECT_EQ(lists.sources, QString(QChar(u'\0')));
    EXPECT_EQ(lists.targets, QString(QChar(u'\0')));
}

TEST(CopyLists, FindPairsGivesPositions) {
    const QList<ResultRowData> rows = {
        {"/s/a", "a", true}, {"/s/b", "b", false}, {"/s/B", "B", true}};
    const QStringList names = {"b", "a", "B"};
    EXPECT_EQ(FindPairs(rows, names, Qt::CaseInsensitive),
              (QList<RowPair>{{0, 1}, {2, 0}, {2, 2}}));
    EXPECT_EQ(FindPairs(rows, names, Qt::CaseSensitive), (QList<RowPair>{{0, 1}, {2, 2}}));
}

} // namespace
