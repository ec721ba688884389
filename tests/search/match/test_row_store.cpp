// The result rows' store: every name comes back as it was given, whatever its characters and
// length, from the store and from a view that outlives it, and keys compare by their text.
#include "search/match/RowStore.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Named {
    const char* what;
    QString name;
};

std::vector<Named> names() {
    const QChar escape(0xDC80 + 0xE9); // a byte that is not UTF-8, as FileNames holds it
    return {
        {"empty", QString()},
        {"ASCII", "report.txt"},
        {"Latin-1", QString::fromUtf8("café.txt")},
        {"Japanese", QString::fromUtf8("資料1996.xLSX")},
        {"an escape", QString("caf") + escape + ".txt"},
        {"a lone high surrogate", QString("a") + QChar(0xD800)},
        {"longer than a length field", QString(70000, u'x')},
        {"wide and longer than a block", QString(40000, QChar(0x8CC7))},
    };
}

} // namespace

TEST(RowStoreTest, NamesComeBackWhole) {
    std::vector<Named> cases = names();
    RowStore rows;
    const quint32 folder = rows.folderFor("/f", "/f");
    // Enough names between them that they fill several blocks.
    for (int i = 0; i < 6000; ++i)
        cases.push_back({"many", QString("name%1-%2").arg(i).arg(QString(i % 50, u'y'))});
    for (const Named& c : cases)
        rows.add(c.name).folder = folder;

    ASSERT_EQ(rows.size(), qsizetype(cases.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(cases[size_t(i)].what);
        EXPECT_EQ(rows.name(i), cases[size_t(i)].name);
        EXPECT_EQ(rows.key(i).text(), "/f/" + cases[size_t(i)].name);
    }

    RowStore::View view = rows.view(0);
    {
        const RowStore gone = std::move(rows); // the view keeps what it reads
    }
    ASSERT_EQ(view.end(), qsizetype(cases.size()));
    for (qsizetype i = 0; i < view.end(); ++i) {
        SCOPED_TRACE(cases[size_t(i)].what);
        EXPECT_EQ(view.name(i), cases[size_t(i)].name);
        EXPECT_EQ(view.path(i), "/f/" + cases[size_t(i)].name);
    }
}

// A row taken back leaves no trace: the next one's name takes the place of its name.
TEST(RowStoreTest, TakenBackRowGivesItsPlace) {
    RowStore rows;
    const quint32 folder = rows.folderFor("/f", "/f");
    rows.add(u"first.txt").folder = folder;
    rows.add(QString(300, u'z')).folder = folder;
    rows.dropLast();
    rows.add(QString::fromUtf8("二番目")).folder = folder;
    rows.add(u"third").folder = folder;
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.name(0), "first.txt");
    EXPECT_EQ(rows.name(1), QString::fromUtf8("二番目"));
    EXPECT_EQ(rows.name(2), "third");
    EXPECT_TRUE(rows[1].checked) << "a fresh record";
}

TEST(RowStoreTest, KeysCompareByTheirText) {
    RowStore rows;
    const quint32 a = rows.folderFor("/a", "/a");
    rows.add(u"x.txt").folder = a;
    const quint32 b = rows.folderFor("/b", "/b");
    rows.add(u"x.txt").folder = b;
    const quint32 again = rows.folderFor("/a", "/a"); // a later run of /a
    rows.add(QString::fromUtf8("é.txt")).folder = again;
    ASSERT_NE(again, a);
    struct Case {
        const char* what;
        QString folder, name;
        bool inFolder;
        qsizetype same; // the row of that key, or -1
    };
    const Case cases[] = {
        {"its first run", "/a", "x.txt", true, 0},
        {"another entry of the folder", "/a", QString::fromUtf8("é.txt"), true, 2},
        {"the other folder", "/b", "x.txt", true, 1},
        {"letter case counts", "/a", "X.txt", true, -1},
        {"Latin-1 against ASCII", "/a", "e.txt", true, -1},
        {"a prefix", "/a", "x.tx", true, -1},
        {"the name alone", "/a", "x.txt", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The record to compare is the last one, taken back after.
        RowStore::Record& r = rows.add(c.name);
        r.folder = rows.folderFor(c.folder, c.folder);
        r.inFolder = c.inFolder;
        for (qsizetype i = 0; i < 3; ++i)
            EXPECT_EQ(rows.sameKey(i, r), i == c.same) << "row " << i;
        rows.dropLast();
    }
}
