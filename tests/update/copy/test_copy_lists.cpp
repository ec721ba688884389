/*
 * Checks how result rows and the names in a target folder become copy pairs, and how those pairs
 * turn into two NUL-separated lists and back. A table gives rows, target names and a folder with
 * the pairs expected from them, and one test runs each entry through FindPairs twice, ignoring
 * letter case for the copy and respecting it for the batch file. The second test takes pairs from
 * FindPairs through ToNulLists and PairsFromLists, and compares the lists with ones built
 * independently by a helper.
 */
#include "update/copy/CopyLists.h"

#include "components/files/paths/FileNames.h"
#include "update/copy/CopyRules.h"

#include <gtest/gtest.h>

namespace {

// A list as the shell copy takes it: each path ends with a NUL, one more NUL ends the list.
QString nulList(const QStringList& paths) {
    QString list;
    // The NUL is appended as a QChar because a plain "\0" literal would end at once as a C string
    // and add nothing. Two paths "a" and "b" give a, NUL, b, NUL, and the return adds the closing
    // NUL; an empty list gives that closing NUL alone.
    for (const QString& path : paths)
        list += path + QChar(u'\0');
    return list + QChar(u'\0');
}

// The table fills this by position, so a field added or moved here shifts the meaning of each
// entry below.
struct PairCase {
    const char* name;
    // Each row is written as path, name, checked flag; the name is what gets matched and the path
    // becomes the source.
    QList<ResultRowData> rows;
    // The order matters: when one row matches several names, its pairs are expected in this order.
    QStringList targetNames;
    QString folder;
    // Expected (source, target) paths of the copy and of the batch file, in order.
    QList<QPair<QString, QString>> copy;
    QList<QPair<QString, QString>> batch;
};

// The static list is built on the first call and lives on, so the returned reference stays valid.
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

// Keeps the order, so right pairs in a wrong order still fail the comparison.
QList<QPair<QString, QString>> asPairs(const QList<CopyPair>& pairs) {
    QList<QPair<QString, QString>> out;
    for (const CopyPair& pair : pairs)
        out.append({pair.source, pair.target});
    return out;
}

TEST(CopyLists, PairsByNameIgnoringCaseAndBatchPairsExactly) {
    for (const PairCase& c : pairCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(asPairs(FindPairs(c.rows, c.targetNames, c.folder, Qt::CaseInsensitive)), c.copy);
        // With targets A.TXT and a.txt, row a.txt gives two pairs above but only /t/a.txt here.
        EXPECT_EQ(asPairs(FindPairs(c.rows, c.targetNames, c.folder, Qt::CaseSensitive)), c.batch);
    }
}

// The shell copy's interface takes the pairs as two lists; they read back as the same pairs.
TEST(CopyLists, NulListsHoldThePairsInOrder) {
    const QList<ResultRowData> rows = {{"/new/a.txt", "a.txt", true},
                                       {"/new/b.txt", "b.txt", false},
                                       {"/new/sub/C.TXT", "C.TXT", true}};
    // The unchecked b.txt drops out despite its namesake, and C.TXT finds c.txt, which leaves two
    // pairs. The source keeps its own spelling and the target takes the folder's.
    const QList<CopyPair> pairs =
        FindPairs(rows, {"a.txt", "b.txt", "c.txt"}, "/work", Qt::CaseInsensitive);
    const NulLists lists = ToNulLists(pairs);
    EXPECT_EQ(lists.sources, nulList({"/new/a.txt", "/new/sub/C.TXT"}));
    EXPECT_EQ(lists.targets, nulList({"/work/a.txt", "/work/c.txt"}));
    // Entries of the two lists belong together by position, so both must hold equally many paths
    // in one order.
    const CopyPairs back = PairsFromLists(lists.sources, lists.targets);
    EXPECT_TRUE(back.error.isEmpty());
    EXPECT_EQ(back.pairs, pairs);

    // Without pairs each list is still one NUL, not an empty string.
    const NulLists none = ToNulLists({});
    EXPECT_EQ(none.sources, QString(QChar(u'\0')));
    EXPECT_EQ(none.targets, QString(QChar(u'\0')));
}

} // namespace
