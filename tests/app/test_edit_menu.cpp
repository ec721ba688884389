// The Edit menu through the real main window after a real search: where it sits, when its items
// are enabled, and what the two check-mark commands and the comparison do to the rows.
#include "app/frmZelvo.h"
#include "components/views/DirTreeView.h"
#include "search/CompareWindow.h"
#include "search/ResultList.h"
#include "search/ResultModel.h"
#include "support/TempTree.h"
#include "support/WindowTestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// Gives the tests a finished search with known rows, and finds menu items by caption and rows by
// path, so no test depends on the order of either.
class EditMenuTest : public WindowTestSupport::WindowTest {
protected:
    // A search whose rows are three candidates of a.txt (a1 the newest), a b.txt whose bytes are
    // its target's, and a c.txt of other bytes; the content check run to its end.
    void search() {
        // Seconds after 10:00:00. Targets are at 0 and found files at 10 to 30, so each found file
        // is newer than its target and all five become rows.
        auto at = [](int second) { return TempTree::at(10, 0, 0).addSecs(second); };
        tree.file("target/a.txt", "a", at(0));
        tree.file("target/b.txt", "same", at(0));
        tree.file("target/c.txt", "old", at(0));
        tree.file("root/a1/a.txt", "1", at(30));
        tree.file("root/a2/a.txt", "2", at(20));
        tree.file("root/a3/a.txt", "3", at(10));
        tree.file("root/b.txt", "same", at(10));
        tree.file("root/c.txt", "new", at(10));
        open();
        ASSERT_TRUE(window->trvFolder->setPath(tree.path("target")));
        ASSERT_TRUE(window->trvFind->setPath(tree.path("root")));
        window->StartCommand();
        // The notes on equal bytes, which one of the commands goes by, come from this check, so
        // the tests must not start before it has ended and its last results are delivered.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->lsvFind->isCheckingContent(); }, 5000));
        QCoreApplication::processEvents();
        ASSERT_EQ(window->lsvFind->rowCount(), 5);
    }

    // Matches the whole caption, the mnemonic's & included, and gives nullptr if the menu bar has
    // no such entry.
    QMenu* editMenu() const {
        for (QAction* entry : window->menuBar()->actions()) {
            if (entry->text() == "編集(&E)")
                return entry->menu();
        }
        return nullptr;
    }

    // The Edit menu's item of that caption, its enabled state as the menu shows it when it drops.
    QAction* item(const char* caption) const {
        // popup returns at once, unlike exec, and announces the menu before showing it, which is
        // when the window can bring its items up to date. The state read from the result holds for
        // that moment only, so the tests call this again after each change.
        QMenu* menu = editMenu();
        menu->popup(QPoint(0, 0));
        menu->hide();
        for (QAction* action : menu->actions()) {
            if (action->text() == QString::fromUtf8(caption))
                return action;
        }
        ADD_FAILURE() << "no item " << caption;
        return nullptr;
    }

    // The check marks by the found file's path relative to the root.
    std::map<QString, bool> marks() const {
        // root ends in a slash, so cutting its length off a key leaves a path such as a1/a.txt.
        // The map sorts by that path, so comparing it with a literal does not depend on the order
        // of the rows.
        std::map<QString, bool> out;
        const QString root = tree.path("root") + "/";
        for (qsizetype i = 0; i < window->lsvFind->rowCount(); ++i)
            out[window->lsvFind->rowKey(i).mid(root.size())] = window->lsvFind->isChecked(i);
        return out;
    }

    // Gives -1 if no row has that path.
    qsizetype rowOf(const QString& relative) const {
        for (qsizetype i = 0; i < window->lsvFind->rowCount(); ++i) {
            if (window->lsvFind->rowKey(i) == tree.path("root/" + relative))
                return i;
        }
        return -1;
    }

    // Adds the row to the selection without clearing what was selected before: two calls leave two
    // rows selected.
    void select(qsizetype row) {
        ResultList* list = window->lsvFind;
        list->selectionModel()->select(list->model()->index(int(row), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    TempTree tree;
};

} // namespace

TEST_F(EditMenuTest, SitsBetweenFileAndSearchWithItsItems) {
    open();
    QStringList titles;
    for (QAction* entry : window->menuBar()->actions())
        titles.append(entry->text());
    const qsizetype at = titles.indexOf("編集(&E)");
    // Rules out both a missing menu (-1) and one in first place (0), where titles[at - 1] would
    // reach before the list.
    ASSERT_GT(at, 0);
    EXPECT_EQ(titles[at - 1], "ファイル(&F)");
    EXPECT_EQ(titles[at + 1], "検索(&S)");

    QStringList items;
    for (QAction* action : editMenu()->actions())
        items.append(action->isSeparator() ? QString("-") : action->text());
    // Items of other commands may come first, then a separator.
    const qsizetype first = items.indexOf("最新の候補だけをチェック");
    ASSERT_GE(first, 0);
    // Compares everything from the first item to the menu's end, so an item added after the
    // comparison fails here too.
    EXPECT_EQ(items.mid(first), QStringList({"最新の候補だけをチェック",
                                             "内容が同じ行のチェックを外す", "-", "比較..."}));
    EXPECT_TRUE(first == 0 || items[first - 1] == "-");
}

TEST_F(EditMenuTest, EnabledWithRowsAndNoSearchTheComparisonWithOneSelectedRow) {
    open();
    EXPECT_FALSE(item("最新の候補だけをチェック")->isEnabled()) << "no rows";
    EXPECT_FALSE(item("内容が同じ行のチェックを外す")->isEnabled());
    EXPECT_FALSE(item("比較...")->isEnabled());
    // The window without rows has to go before search() opens its own.
    window.reset();

    search();
    EXPECT_TRUE(item("最新の候補だけをチェック")->isEnabled());
    EXPECT_TRUE(item("内容が同じ行のチェックを外す")->isEnabled());
    EXPECT_FALSE(item("比較...")->isEnabled()) << "nothing selected";
    select(rowOf("c.txt"));
    EXPECT_TRUE(item("比較...")->isEnabled());
    // c.txt is still selected, so this makes two.
    select(rowOf("b.txt"));
    EXPECT_FALSE(item("比較...")->isEnabled()) << "two rows selected";

    // Set inside the callback, so the test cannot pass without the checks in it having run.
    bool checked = false;
    atFirstReport(
        &FileFind::Found, [] { return true; },
        [&] {
            checked = true;
            EXPECT_FALSE(item("最新の候補だけをチェック")->isEnabled()) << "during a search";
            EXPECT_FALSE(item("内容が同じ行のチェックを外す")->isEnabled());
        },
        "the search reported no entry");
    EXPECT_TRUE(checked);
}

TEST_F(EditMenuTest, TheCommandsSetTheMarksTheNotesTell) {
    search();
    // c.txt is the only candidate for its name, so the first command has nothing to choose there
    // and must leave this cleared mark alone.
    window->lsvFind->setChecked(rowOf("c.txt"), false); // the user's mark, outside any group
    item("最新の候補だけをチェック")->trigger();
    // Of the three a.txt candidates only a1, at 30 seconds, keeps its mark; b.txt stands alone and
    // stays checked.
    EXPECT_EQ(marks(), (std::map<QString, bool>{{"a1/a.txt", true},
                                                {"a2/a.txt", false},
                                                {"a3/a.txt", false},
                                                {"b.txt", true},
                                                {"c.txt", false}}));
    // Checked again by hand to show that the second command does not bring back the first one's
    // choice: a3 holds other bytes than its target and keeps the mark, while b.txt, equal to its
    // target, loses it.
    window->lsvFind->setChecked(rowOf("a3/a.txt"), true);
    item("内容が同じ行のチェックを外す")->trigger();
    EXPECT_EQ(marks(), (std::map<QString, bool>{{"a1/a.txt", true},
                                                {"a2/a.txt", false},
                                                {"a3/a.txt", true},
                                                {"b.txt", false},
                                                {"c.txt", false}}));
}

TEST_F(EditMenuTest, CompareOpensTheSelectedRowsComparison) {
    search();
    select(rowOf("c.txt"));
    item("比較...")->trigger();
    // The comparison window is found as a child of the main window. The size is asserted before
    // open[0] is used.
    const QList<CompareWindow*> open = window->findChildren<CompareWindow*>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->windowTitle(), "比較 - c.txt");
    // The comparison goes on after the window has opened, so the verdict is read only once it has
    // ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open[0]->isComparing(); }, 5000));
    // "old" and "new" are both three bytes long, so the sizes agree and only the content can tell
    // the files apart.
    EXPECT_EQ(open[0]->verdictText(), "内容が違います");
}
