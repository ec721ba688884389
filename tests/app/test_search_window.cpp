// The search through the real main window, over real files with set modification times: which
// found files become rows, the panels, trees and buttons around a search, stopping, a Start during
// a search, the row click, and closing during a search.
#include "app/frmZelvo.h"
#include "components/application/MessageDialogs.h"
#include "components/settings/RecentPairs.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "search/ResultList.h"
#include "search/walk/FileFind.h"
#include "support/Mouse.h"
#include "support/ScriptedDialogs.h"
#include "support/TempTree.h"
#include "support/WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <vector>

// gtest finds a PrintTo by argument-dependent lookup, so this one has to stand in the global
// namespace, where QString lives, and not in the anonymous namespace below. Without it a failed
// comparison would show a QString in gtest's generic form instead of as quoted text.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// A file or folder of the target folder or the search root; `second` and `ms` place its
// modification time after 10:00:00 on the test day.
struct Item {
    // UTF-8, relative to the folder given to make(). The pointer owns nothing, so the characters
    // must live until make() returns.
    const char* path;
    int second = 0;
    int ms = 0;
    // Both link kinds have their real file outside the target and root folders. LinkToGoneFile
    // ends as a link that points at nothing.
    enum Kind { File, Folder, LinkToNewFile, LinkToGoneFile } kind = File;
};

// Sets both file times to 10:00:`second` plus `ms` milliseconds. A failed ASSERT leaves only this
// helper; the calling test records the failure and goes on.
void setModified(const QString& path, int second, int ms) {
    // The milliseconds become the nanosecond field: 900 gives 900000000. `ms` has to stay below
    // 1000, as utimensat refuses a nanosecond field of a whole second or more.
    const timespec at = {time_t(TempTree::at(10, 0, second).toSecsSinceEpoch()),
                         long(ms) * 1000000};
    // The first entry is the access time, the second the modification time.
    const timespec times[2] = {at, at};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Creates one item below `folder`, with missing parent folders. Tests also call it again for a
// path that exists, to move that file to another time.
void make(const TempTree& tree, const QString& folder, const Item& item) {
    const QString relative = folder + "/" + QString::fromUtf8(item.path);
    switch (item.kind) {
    case Item::File:
        // The time is set after the file is written, because writing would move it to the present.
        setModified(tree.file(relative), item.second, item.ms);
        break;
    // A folder gets no set time: `second` and `ms` are ignored for this kind.
    case Item::Folder:
        tree.dir(relative);
        break;
    case Item::LinkToNewFile:
    case Item::LinkToGoneFile: {
        // "elsewhere" lies beside the target and root folders, so a walk of the root can meet this
        // file only through the link.
        const QString real = tree.file("elsewhere/" + QString::fromUtf8(item.path));
        setModified(real, item.second, item.ms);
        // QFile::link does not create the folders above the link.
        QDir().mkpath(QFileInfo(tree.path(relative)).path());
        ASSERT_TRUE(QFile::link(real, tree.path(relative)));
        // Removing the real file after linking leaves the link's name in the folder with no file
        // behind it.
        if (item.kind == Item::LinkToGoneFile) {
            ASSERT_TRUE(QFile::remove(real));
        }
        break;
    }
    }
}

// A target a.txt and `count` newer a.txt in folders d0, d1, ... of the search root.
void makeNamesakes(const TempTree& tree, int count) {
    // The target is at 10:00:00 and each namesake at 10:00:01, so every one of them is due to
    // become a row: a finished search over these files shows exactly `count` rows.
    make(tree, "target", {"a.txt", 0});
    // The QByteArray behind constData() is a temporary that lives until the whole call of make()
    // ends, which is long enough for Item::path.
    for (int i = 0; i < count; ++i)
        make(tree, "root", {QString("d%1/a.txt").arg(i).toUtf8().constData(), 1});
}

// Each test builds its files first and then calls open(), because the window reads the target
// folder's list when it is given the path. A target file added later needs lsvFolder->Refresh()
// before a search takes it into account.
class SearchWindowTest : public WindowTestSupport::WindowTest {
protected:
    // Opens the window on tree's "target" and "root" folders.
    frmZelvo& open(const TempTree& tree) {
        WindowTest::open();
        // tree.dir() also creates the folder if no item has, so the cases without target or found
        // files still search a real, empty folder. These are EXPECT checks because ASSERT cannot
        // be used in a function that returns a value.
        EXPECT_TRUE(window->trvFolder->setPath(tree.dir("target")));
        EXPECT_TRUE(window->trvFind->setPath(tree.dir("root")));
        return *window;
    }

    // The rows as "key relative to root | text", in list order.
    QStringList rows(const TempTree& tree) const {
        QStringList out;
        const QString prefix = tree.path("root") + "/";
        for (qsizetype i = 0; i < window->lsvFind->rowCount(); ++i) {
            // A key outside the root keeps its full path, so a wrong row shows up in the
            // comparison.
            QString key = window->lsvFind->rowKey(i);
            if (key.startsWith(prefix))
                key = key.mid(prefix.size());
            out.append(key + " | " + window->lsvFind->rowText(i));
        }
        // Sorting makes the result independent of the order in which the walk meets the folders.
        // Expected lists must therefore be written in sorted order, such as x/a.txt, y/a.txt,
        // y/z/a.txt.
        out.sort();
        return out;
    }

    // Runs `check` at the first found entry of a search started by the Start command.
    void duringSearch(const std::function<void()>& check) {
        // The filter accepts whatever entry comes first, and the last argument is the failure text
        // if none comes. The check runs while the search is still going on; the tests read the
        // final state directly after this returns.
        atFirstReport(
            &FileFind::Found, [] { return true; }, check, "the search reported no entry");
    }
};

TEST_F(SearchWindowTest, NewerNamesakesBecomeCheckedRows) {
    struct Row {
        const char* name;
        std::vector<Item> target;
        std::vector<Item> found;
        QStringList rows;
    };
    // Times count in whole seconds: 900 ms against 100 ms of the same second is not newer. Where
    // a.txt and A.TXT both match, being newer than one of them is enough: with targets at 5 and 0,
    // a file found at 1 gives a row, and still only one.
    const Row table[] = {
        {"newer", {{"a.txt", 0}}, {{"a.txt", 1}}, {"a.txt | a.txt"}},
        {"equal", {{"a.txt", 0}}, {{"a.txt", 0}}, {}},
        {"older", {{"a.txt", 1}}, {{"a.txt", 0}}, {}},
        {"later only within the second", {{"a.txt", 0, 100}}, {{"a.txt", 0, 900}}, {}},
        {"case differs: text as found, key the found path",
         {{"a.txt", 0}},
         {{"sub/A.TXT", 1}},
         {"sub/A.TXT | A.TXT"}},
        {"non-ASCII case differs",
         {{"Äpfel.txt", 0}},
         {{"äPFEL.TXT", 1}},
         {"äPFEL.TXT | äPFEL.TXT"}},
        {"same name in three folders",
         {{"a.txt", 0}},
         {{"x/a.txt", 1}, {"y/a.txt", 2}, {"y/z/a.txt", 3}},
         {"x/a.txt | a.txt", "y/a.txt | a.txt", "y/z/a.txt | a.txt"}},
        {"a folder named like a target file",
         {{"a.txt", 0}},
         {{"a.txt", 0, 0, Item::Folder}, {"a.txt/other.txt", 5}},
         {}},
        {"empty root", {{"a.txt", 0}}, {}, {}},
        {"empty target folder", {}, {{"a.txt", 1}, {"sub/b.txt", 1}}, {}},
        {"no namesake", {{"a.txt", 0}}, {{"b.txt", 1}}, {}},
        {"a.txt and A.TXT side by side, both older: one row",
         {{"a.txt", 0}, {"A.TXT", 0}},
         {{"a.txt", 1}},
         {"a.txt | a.txt"}},
        {"a.txt and A.TXT side by side, one older: one row",
         {{"a.txt", 5}, {"A.TXT", 0}},
         {{"A.txt", 1}},
         {"A.txt | A.txt"}},
        {"a link to a newer file is a file",
         {{"a.txt", 0}},
         {{"a.txt", 1, 0, Item::LinkToNewFile}},
         {"a.txt | a.txt"}},
        {"a link whose file is gone gives no row",
         {{"a.txt", 0}},
         {{"a.txt", 1, 0, Item::LinkToGoneFile}},
         {}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.name);
        // A new tree for each case, so no file of one case can be found by the next.
        TempTree tree;
        for (const Item& item : row.target)
            make(tree, "target", item);
        for (const Item& item : row.found)
            make(tree, "root", item);
        // Opened only after the files exist, so that the target list holds them.
        frmZelvo& w = open(tree);

        // StartCommand returns once the search has ended, so the rows and panels can be read at
        // once.
        w.StartCommand();
        EXPECT_EQ(rows(tree), row.rows);
        EXPECT_EQ(text(Panel::Count), QString::number(row.rows.size()));
        EXPECT_EQ(text(Panel::Info), "検索終了");
        for (qsizetype i = 0; i < w.lsvFind->rowCount(); ++i)
            EXPECT_TRUE(w.lsvFind->isChecked(i));
    }
}

// Many rows, most of which reach the list in batches: each row's key, texts and check mark as the
// file gives them, one row per newer file, and the count of them.
TEST_F(SearchWindowTest, EveryRowOfALargeSearchShowsItsFile) {
    TempTree tree;
    const char* const kinds[] = {"a.txt", "b.csv", "c.png", "d.docx", "Makefile", "日本.txt"};
    for (const char* kind : kinds)
        make(tree, "target", {kind, 0});
    struct Expected {
        QString name, folder;
        qint64 size;
        int second;
    };
    // Filled while the files are written, with the files that are newer than their target.
    std::vector<Expected> expected;
    // The name changes with i % 6 and the e-folder with i / 6, so no path repeats. For i = 7:
    // b.csv in d0/e1, 259 bytes, at second 8. Every third file gets second 0, which leaves 160 of
    // the 240 as rows.
    for (int i = 0; i < 240; ++i) {
        const QString name = QString::fromUtf8(kinds[i % 6]);
        const QString folder = QString("d%1/e%2").arg(i % 7).arg(i / 6);
        const int second = i % 3 == 2 ? 0 : 1 + i % 50; // every third one as old as its target
        const QString path = tree.file("root/" + folder + "/" + name, QByteArray(i * 37, 'x'),
                                       TempTree::at(10, 0, second));
        // Second 0 is the target's own time, and an equally old file gives no row.
        if (second > 0)
            expected.push_back({name, tree.path("root/" + folder), i * 37, second});
    }
    frmZelvo& w = open(tree);
    w.StartCommand();

    ASSERT_EQ(w.lsvFind->rowCount(), qsizetype(expected.size()));
    EXPECT_EQ(text(Panel::Count), QString::number(expected.size()));
    // Rows are looked up by key, since their order is that of the walk. Two rows with one key
    // would share a map entry, so the map would come out smaller than the expected list.
    std::map<QString, qsizetype> rowOf;
    for (qsizetype i = 0; i < w.lsvFind->rowCount(); ++i)
        rowOf[w.lsvFind->rowKey(i)] = i;
    EXPECT_EQ(rowOf.size(), expected.size()) << "one row per file";
    const QMimeDatabase mime;
    for (const Expected& e : expected) {
        const QString key = e.folder + "/" + e.name;
        SCOPED_TRACE(key.toStdString());
        // Checked before the lookup below, because operator[] would insert a missing key with row
        // 0 and the comparisons would then run against the wrong row.
        ASSERT_EQ(rowOf.count(key), 1u);
        const qsizetype row = rowOf[key];
        EXPECT_EQ(w.lsvFind->rowText(row), e.name);
        EXPECT_EQ(w.lsvFind->subItemText(row, 1), e.folder);
        // The size is in bytes, padded on the left to 15 characters: 259 stands behind 12 spaces.
        EXPECT_EQ(w.lsvFind->subItemText(row, 2), QString::number(e.size).rightJustified(15));
        // The type text is taken from the name alone; the contents are nothing but the letter x
        // and say nothing about the type.
        EXPECT_EQ(w.lsvFind->subItemText(row, 3),
                  mime.mimeTypeForFile(e.name, QMimeDatabase::MatchExtension).comment());
        EXPECT_EQ(w.lsvFind->subItemText(row, 4),
                  TempTree::at(10, 0, e.second).toString("yyyy/MM/dd HH:mm:ss"));
        EXPECT_TRUE(w.lsvFind->isChecked(row));
        EXPECT_EQ(w.lsvFind->smallIconOf(row), row) << "each row its own pictures, in order";
    }
}

// The target files are read anew for each search: a target made newer while the target list
// stays the same, then one added to the target list, between two searches.
TEST_F(SearchWindowTest, EachSearchReadsTheTargetFolderAsItIsThen) {
    TempTree tree;
    make(tree, "target", {"a.txt", 0});
    make(tree, "root", {"x/a.txt", 5});
    make(tree, "root", {"x/b.txt", 5});
    frmZelvo& w = open(tree);
    w.StartCommand();
    EXPECT_EQ(rows(tree), QStringList{"x/a.txt | a.txt"});

    // The same file moves from second 0 to 9, past the found one at 5. Without a Refresh the list
    // of names stays as it was, so only reading the time again can change the result.
    make(tree, "target", {"a.txt", 9}); // now newer than the found one
    w.StartCommand();
    EXPECT_EQ(rows(tree), QStringList{}) << "the same target list, its times read anew";

    make(tree, "target", {"b.txt", 0});
    // Without this the target list would not hold b.txt and its namesake would be passed over.
    // a.txt is still at second 9, so x/a.txt stays out.
    w.lsvFolder->Refresh();
    w.StartCommand();
    EXPECT_EQ(rows(tree), QStringList{"x/b.txt | b.txt"});
    EXPECT_EQ(text(Panel::Count), "1");
}

// The handler of one reported entry, called as the walk would call it.
TEST_F(SearchWindowTest, FoundShowsEveryEntryAndListsOnlyNewerFiles) {
    TempTree tree;
    make(tree, "target", {"a.txt", 0});
    make(tree, "root", {"sub/a.txt", 0, 0, Item::Folder});
    make(tree, "root", {"other/A.TXT", 1});
    frmZelvo& w = open(tree);

    // Called without a running search: the handler works from the target list and the files alone.
    // Info shows the entry's path even though no row comes of it.
    w.Found(tree.path("root/sub"), "a.txt"); // a folder named like a target file
    EXPECT_EQ(text(Panel::Info), tree.path("root/sub/a.txt"));
    EXPECT_EQ(w.lsvFind->rowCount(), 0);

    w.Found(tree.path("root/other"), "A.TXT");
    EXPECT_EQ(text(Panel::Info), tree.path("root/other/A.TXT"));
    ASSERT_EQ(w.lsvFind->rowCount(), 1);
    EXPECT_EQ(w.lsvFind->rowKey(0), tree.path("root/other/A.TXT"));
    EXPECT_EQ(text(Panel::Count), "1");

    // The same entry again: the list keeps its one row for that path.
    w.Found(tree.path("root/other"), "A.TXT");
    EXPECT_EQ(w.lsvFind->rowCount(), 1);
    EXPECT_EQ(text(Panel::Count), "1");
}

TEST_F(SearchWindowTest, StartRecordsThePairFirstEvenWhenNothingIsFound) {
    TempTree tree;
    frmZelvo& w = open(tree);
    w.StartCommand();
    // ASSERT, because first() on an empty list is undefined.
    ASSERT_FALSE(w.recentPairs()->entries().isEmpty());
    // An entry is the target path, a right arrow (U+2192) and the root path, with no spaces
    // between. Both folders are empty here, so the pair is recorded without any row being found.
    EXPECT_EQ(w.recentPairs()->entries().first(),
              tree.path("target") + QChar(0x2192) + tree.path("root"));
    EXPECT_EQ(text(Panel::Count), "0");
    EXPECT_EQ(text(Panel::Info), "検索終了");
    EXPECT_FALSE(w.isSearching());
}

TEST_F(SearchWindowTest, PanelsTreesAndButtonsDuringAndAfterASearch) {
    TempTree tree;
    makeNamesakes(tree, 30);
    frmZelvo& w = open(tree);
    // A row from an earlier search is gone once the next one starts.
    ASSERT_TRUE(w.lsvFind->AddResultRow(tree.path("target/a.txt"), "a.txt"));

    // Notes the Count panel and the list's own row count together at each entry, for example
    // "3/3". The pairs are compared after the search.
    std::vector<QString> countAtEachEntry;
    auto counting = QObject::connect(w.fndModify, &FileFind::Found, &w, [&] {
        countAtEachEntry.push_back(text(Panel::Count) + "/" +
                                   QString::number(w.lsvFind->rowCount()));
    });
    duringSearch([&] {
        EXPECT_TRUE(w.isSearching());
        EXPECT_FALSE(w.trvFolder->isEnabled());
        EXPECT_FALSE(w.trvFind->isEnabled());
        EXPECT_FALSE(enabled(Command::Start));
        EXPECT_TRUE(enabled(Command::Stop));
        // Refresh is blocked along with Start and the trees while the search runs, whereas the
        // network drive command stays available.
        EXPECT_FALSE(enabled(Command::Refresh));
        EXPECT_TRUE(enabled(Command::NetworkDrive));
    });
    QObject::disconnect(counting);

    // 30 and not 31: the row added by hand before the search is gone.
    EXPECT_EQ(w.lsvFind->rowCount(), 30);
    EXPECT_EQ(text(Panel::Count), "30");
    for (const QString& seen : countAtEachEntry) {
        const QStringList parts = seen.split('/');
        EXPECT_EQ(parts[0], parts[1]) << "Count follows every added row";
    }
    EXPECT_EQ(text(Panel::Info), "検索終了");
    EXPECT_TRUE(w.trvFolder->isEnabled());
    EXPECT_TRUE(w.trvFind->isEnabled());
    EXPECT_TRUE(enabled(Command::Start));
    EXPECT_FALSE(enabled(Command::Stop));
    // The found rows carry check marks, but Copy follows the selection.
    EXPECT_FALSE(enabled(Command::Copy)) << "no row is selected";
}

TEST_F(SearchWindowTest, StopInMidWalkKeepsTheRowsFoundSoFar) {
    TempTree tree;
    makeNamesakes(tree, 200);
    frmZelvo& w = open(tree);

    // The stop comes from inside the walk, at its first entry. How many rows exist by then is left
    // open: the checks below ask only for at least one and fewer than all 200.
    duringSearch([&] { w.StopCommand(); });
    EXPECT_GE(w.lsvFind->rowCount(), 1);
    EXPECT_LT(w.lsvFind->rowCount(), 200);
    for (qsizetype i = 0; i < w.lsvFind->rowCount(); ++i)
        EXPECT_TRUE(w.lsvFind->isChecked(i));
    // The count has to agree with the list after a stop too, not just after a full walk.
    EXPECT_EQ(text(Panel::Count), QString::number(w.lsvFind->rowCount()));
    EXPECT_EQ(text(Panel::Info), "検索終了");
    EXPECT_TRUE(w.trvFolder->isEnabled());
    EXPECT_TRUE(w.trvFind->isEnabled());
    EXPECT_FALSE(w.isSearching());
    EXPECT_TRUE(enabled(Command::Start));
    EXPECT_FALSE(enabled(Command::Stop));
}

TEST_F(SearchWindowTest, AStartDuringASearchIsIgnored) {
    TempTree tree;
    makeNamesakes(tree, 50);
    frmZelvo& w = open(tree);

    duringSearch([&] {
        const qsizetype rowsBefore = w.lsvFind->rowCount();
        EXPECT_FALSE(w.action(frmZelvo::Command::Start)->isEnabled());
        // Qt ignores trigger() on a disabled action, so this covers the shortcut and the button.
        // The direct call after it gets past that barrier and has to be turned away by StartSearch
        // itself.
        w.action(frmZelvo::Command::Start)->trigger(); // as Ctrl+F or the button would
        w.StartSearch();                               // and as a direct call
        EXPECT_TRUE(w.isSearching());
        EXPECT_FALSE(w.trvFind->isEnabled()) << "no inner search ended and enabled the trees";
        EXPECT_EQ(w.lsvFind->rowCount(), rowsBefore) << "no inner search emptied the list";
        EXPECT_NE(text(Panel::Info), "検索終了");
    });
    EXPECT_EQ(w.lsvFind->rowCount(), 50) << "the running search went on to the end";
    EXPECT_EQ(text(Panel::Count), "50");
}

TEST_F(SearchWindowTest, WhileMinimizedTheCaptionFollowsInfo) {
    TempTree tree;
    make(tree, "target", {"a.txt", 0});
    make(tree, "root", {"sub/a.txt", 1});
    make(tree, "root", {"sub/other.dat", 1});
    frmZelvo& w = open(tree);
    // Minimized before the search begins, with the events processed so that the window state has
    // taken effect by then.
    w.showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(w.isMinimized());

    QStringList captions;
    QObject::connect(&w, &QWidget::windowTitleChanged, &w,
                     [&](const QString& title) { captions.append(title); });
    w.StartCommand();
    // At least the opening text, one path and the closing text.
    ASSERT_GE(captions.size(), 3) << captions.join(", ").toStdString();
    EXPECT_EQ(captions.first(), "検索中...");
    EXPECT_EQ(captions.last(), "検索終了");
    // Everything between the first and last caption must be the path of an entry below the root.
    for (qsizetype i = 1; i + 1 < captions.size(); ++i)
        EXPECT_TRUE(captions[i].startsWith(tree.path("root") + "/")) << captions[i].toStdString();
}

TEST_F(SearchWindowTest, ARowClickSelectsItsNamesakeInTheTargetList) {
    TempTree tree;
    make(tree, "target", {"a.txt", 0});
    make(tree, "target", {"b.txt", 0});
    make(tree, "root", {"sub/A.TXT", 1});
    frmZelvo& w = open(tree);
    // The window needs a real size and a finished layout, or visualRect() would give no usable
    // point to click.
    w.resize(1000, 700);
    w.show();
    QApplication::processEvents();
    w.StartCommand();
    ASSERT_EQ(w.lsvFind->rowCount(), 1);
    QApplication::processEvents();

    // The key is built from the target's own spelling, a.txt, while the found row is A.TXT.
    const qsizetype target =
        w.lsvFolder->findRow(FileListView::keyFor(tree.path("target"), "a.txt"));
    ASSERT_GE(target, 0);
    // If the row were selected already, the check after the click would prove nothing.
    ASSERT_FALSE(w.lsvFolder->isRowSelected(target));
    // Used again for the second click, which works because the result list does not change in
    // between.
    const QPoint onRow = w.lsvFind->visualRect(w.lsvFind->model()->index(0, 0)).center();
    click(w.lsvFind->viewport(), onRow);
    EXPECT_TRUE(w.lsvFind->isRowSelected(0));
    EXPECT_TRUE(w.lsvFolder->isRowSelected(target)) << "found despite the case difference";
    EXPECT_TRUE(enabled(Command::Copy));
    EXPECT_TRUE(enabled(Command::Batch));

    // A namesake removed since the search: nothing is selected, the command state still follows.
    ASSERT_TRUE(QFile::remove(tree.path("target/a.txt")));
    w.lsvFolder->Refresh();
    // Switched off by hand, so that only the click's own handling can switch it on again.
    // Otherwise the check below would pass on the state left by the first click.
    w.action(frmZelvo::Command::Copy)->setEnabled(false);
    click(w.lsvFind->viewport(), onRow);
    for (qsizetype i = 0; i < w.lsvFolder->rowCount(); ++i)
        EXPECT_FALSE(w.lsvFolder->isRowSelected(i));
    EXPECT_TRUE(enabled(Command::Copy));

    // A click beside the rows clears the selection, and the buttons follow.
    click(w.lsvFind->viewport(), QPoint(5, w.lsvFind->viewport()->height() - 5));
    EXPECT_FALSE(w.lsvFind->hasSelectedRow());
    EXPECT_FALSE(enabled(Command::Copy));
    EXPECT_FALSE(enabled(Command::Batch));
}

TEST_F(SearchWindowTest, EachRowClickOrKeyToARowSelectsItsNamesakeAlone) {
    TempTree tree;
    // d.txt has no namesake in the root, so the four targets give three rows.
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        make(tree, "target", {name, 0});
    for (const char* name : {"x/a.txt", "x/b.txt", "x/c.txt"})
        make(tree, "root", {name, 1});
    frmZelvo& w = open(tree);
    w.resize(1000, 700);
    w.show();
    QApplication::processEvents();
    w.StartCommand();
    ASSERT_EQ(w.lsvFind->rowCount(), 3);
    QApplication::processEvents();

    // The target rows selected now, by name.
    const auto selectedTargets = [&] {
        QStringList names;
        for (qsizetype i = 0; i < w.lsvFolder->rowCount(); ++i) {
            if (w.lsvFolder->isRowSelected(i))
                names << w.lsvFolder->rowText(i);
        }
        return names;
    };
    const auto onRow = [&](int row) {
        return w.lsvFind->visualRect(w.lsvFind->model()->index(row, 0)).center();
    };
    // The last step goes back to a row clicked before, which must again replace the selection
    // rather than add to it.
    for (const int row : {0, 1, 2, 0}) {
        click(w.lsvFind->viewport(), onRow(row));
        EXPECT_EQ(selectedTargets(), QStringList{w.lsvFind->rowText(row)}) << "click " << row;
    }

    // The arrow keys locate each row's namesake as a click does.
    w.lsvFind->setFocus();
    // The last click left row 0 current, so Down, Down, Up visits rows 1, 2 and 1.
    QTest::keyClick(w.lsvFind, Qt::Key_Down);
    EXPECT_EQ(selectedTargets(), QStringList{w.lsvFind->rowText(1)});
    QTest::keyClick(w.lsvFind, Qt::Key_Down);
    EXPECT_EQ(selectedTargets(), QStringList{w.lsvFind->rowText(2)});
    QTest::keyClick(w.lsvFind, Qt::Key_Up);
    EXPECT_EQ(selectedTargets(), QStringList{w.lsvFind->rowText(1)});
    EXPECT_TRUE(enabled(Command::Copy));
    EXPECT_TRUE(w.lsvFind->isChecked(1));
    // Space acts on the current row, 1, and leaves the mark of row 0 alone.
    QTest::keyClick(w.lsvFind, Qt::Key_Space);
    EXPECT_FALSE(w.lsvFind->isChecked(1)) << "Space clears the row's check mark";
    EXPECT_TRUE(w.lsvFind->isChecked(0));
}

TEST_F(SearchWindowTest, TheCloseQuestionDuringASearch) {
    TempTree tree;
    makeNamesakes(tree, 200);
    frmZelvo& w = open(tree);
    w.show();

    struct Row {
        const char* name;
        int answer;
        bool searchRunsToTheEnd;
    };
    // Both answers use the same window. The second search starts from an emptied list, so its 200
    // rows are all its own.
    for (const Row& row : {Row{"Yes stops the search", MessageDialogs::AnswerYes, false},
                           Row{"No lets it run", MessageDialogs::AnswerNo, true}}) {
        SCOPED_TRACE(row.name);
        // One scripted answer for the one question expected; the call count below confirms that it
        // was asked once.
        ScriptedDialogs dialogs({row.answer});
        bool cancelled = false;
        duringSearch([&] { cancelled = w.CloseRequest(frmZelvo::CloseReason::Frame); });
        EXPECT_TRUE(cancelled) << "both answers cancel the close";
        EXPECT_EQ(dialogs.calls().size(), 1);
        // Compares two truths: after No the list must hold all 200 rows, after Yes it must not.
        EXPECT_EQ(w.lsvFind->rowCount() == 200, row.searchRunsToTheEnd);
        EXPECT_EQ(text(Panel::Info), "検索終了");
        EXPECT_TRUE(w.trvFind->isEnabled());
        EXPECT_TRUE(w.isVisible());
    }
}

TEST_F(SearchWindowTest, ExitDuringASearchStopsTheWalkThenClosesAndStores) {
    TempTree tree;
    makeNamesakes(tree, 200);
    frmZelvo& w = open(tree);
    w.show();
    // No answers are scripted, as no question may come; one that did would appear in calls().
    ScriptedDialogs dialogs;

    duringSearch([&] { w.mnuF[11]->trigger(); }); // "終了(&X)"
    EXPECT_LT(w.lsvFind->rowCount(), 200) << "the walk was stopped";
    // The close may still be waiting in the event queue when the search returns, so the events are
    // processed before the window is checked.
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(dialogs.calls().isEmpty()) << "Exit asks nothing";
    // Read from the settings file itself, so the paths must have reached it by the time the window
    // has closed.
    const QSettings stored(WindowTestSupport::iniPath(), QSettings::IniFormat);
    EXPECT_EQ(stored.value("FindPath").toString(), tree.path("root"));
    EXPECT_EQ(stored.value("FolderPath").toString(), tree.path("target"));
}

} // namespace
