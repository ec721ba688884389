// The menus and the toolbar on the real main window: the items' states from search and selection,
// shortcuts following them, the routing by index and by key, the recent pair pick, the View
// items, the full refresh (off during a search), the network drive command and the about box.
// Message boxes and the network-drive dialog are answered through their seams.
#include "AppInfo.h"
#include "app/frmZelvo.h"
#include "app/rules/CommandRouting.h"
#include "components/application/MessageDialogs.h"
#include "components/application/process/AppVersion.h"
#include "components/drives/ConnectDrive.h"
#include "components/settings/RecentPairs.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "components/views/StatusBar.h"
#include "search/ResultList.h"
#include "search/walk/FileFind.h"
#include "support/ScriptedDialogs.h"
#include "support/TempTree.h"
#include "support/WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// --- the real window ---

class MenuTest : public WindowTestSupport::WindowTest {
protected:
    void TearDown() override {
        ShellTools::SetConnectDriveHandler({});
        WindowTest::TearDown();
    }

    // A target folder with f.txt and a search root with `count` newer namesakes, one per folder.
    void makeTree(int count) {
        tree.file("target/f.txt", "old", TempTree::at(9, 0, 0));
        for (int i = 0; i < count; ++i)
            tree.file(QString("root/d%1/f.txt").arg(i), "new", TempTree::at(10, 0, i));
        WindowTestSupport::storeFolders(tree.path("target"), tree.path("root"));
    }

    frmZelvo& open() {
        WindowTest::open();
        window->activateWindow();
        QApplication::processEvents();
        return *window;
    }

    // Opens the menu as a click would, then closes it again.
    static void drop(QMenu* menu) {
        menu->popup(QPoint(0, 0));
        menu->hide();
    }

    // Runs check() during a real search, at the first found entry after which rows exist.
    void whileRowsComeIn(const std::function<void()>& check) {
        atFirstReport(
            &FileFind::Found, [this] { return window->lsvFind->rowCount() > 0; }, check,
            "the search added no row");
    }

    void selectFirstRow() {
        window->lsvFind->setCurrentIndex(window->lsvFind->model()->index(0, 0));
    }

    TempTree tree;
};

struct MenuStates {
    bool copy, batch, start, stop, removable, refresh;

    friend bool operator==(const MenuStates&, const MenuStates&) = default;
};

std::ostream& operator<<(std::ostream& os, const MenuStates& s) {
    return os << "copy " << s.copy << " batch " << s.batch << " start " << s.start << " stop "
              << s.stop << " removable " << s.removable << " refresh " << s.refresh;
}

TEST_F(MenuTest, OpeningTheMenusSetsTheirItemsFromSearchAndSelection) {
    makeTree(30);
    frmZelvo& w = open();

    auto openAll = [&w] {
        drop(w.mnuFile);
        drop(w.mnuSearch);
        drop(w.mnuView);
        // Items 4 and 6 of the View menu never follow the search; item 8 neither (its row
        // below).
        EXPECT_TRUE(w.mnuV[4]->isEnabled() && w.mnuV[6]->isEnabled());
        return MenuStates{w.mnuF[0]->isEnabled(), w.mnuF[1]->isEnabled(), w.mnuS[0]->isEnabled(),
                          w.mnuS[1]->isEnabled(), w.mnuV[3]->isEnabled(), w.mnuV[8]->isEnabled()};
    };

    struct Row {
        const char* name;
        bool searching;
        bool selected;
        MenuStates expected;
    };
    const Row rows[] = {
        {"idle, rows checked, none selected",
         false,
         false,
         {false, false, true, false, true, true}},
        {"idle, a row selected", false, true, {true, true, true, false, true, true}},
        {"searching, none selected", true, false, {false, false, false, true, false, true}},
        {"searching, a row selected", true, true, {false, false, false, true, false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MenuStates states{};
        if (row.searching) {
            whileRowsComeIn([&] {
                ASSERT_TRUE(w.isSearching());
                if (row.selected)
                    selectFirstRow();
                ASSERT_EQ(w.HasSelectedItem(w.lsvFind), row.selected);
                states = openAll();
            });
        } else {
            w.StartCommand();
            ASSERT_GT(w.lsvFind->rowCount(), 0);
            ASSERT_TRUE(w.lsvFind->isChecked(0));
            if (row.selected)
                selectFirstRow();
            states = openAll();
        }
        EXPECT_EQ(states, row.expected);
    }
}

// A shortcut follows the selection as its toolbar button does, whether or not its menu opened
// since: the File menu opened with no row selected leaves Ctrl+C dead no longer.
TEST_F(MenuTest, ShortcutsFollowTheSelectionWhateverTheMenusShowedLast) {
    makeTree(3);
    frmZelvo& w = open();
    ASSERT_EQ(QApplication::activeWindow(), &w) << "shortcuts reach only the active window";
    // Before any search there is no row: nothing to copy, and the rest is there to use.
    EXPECT_FALSE(w.mnuF[0]->isEnabled());
    EXPECT_FALSE(w.mnuS[1]->isEnabled());
    for (int index : {9, 11})
        EXPECT_TRUE(w.mnuF[index]->isEnabled()) << index;
    for (int index : {0, 1, 3, 4, 6, 8})
        EXPECT_TRUE(w.mnuV[index]->isEnabled()) << index;
    EXPECT_TRUE(w.mnuS[0]->isEnabled() && w.mnuH[0]->isEnabled());

    const auto copyAsked = [&w] {
        ScriptedDialogs dialogs({MessageDialogs::AnswerCancel});
        QTest::keyClick(&w, Qt::Key_C, Qt::ControlModifier);
        return !dialogs.calls().isEmpty() &&
               dialogs.calls()[0].message.section(u'\n', 0, 0) == "コピーを開始します";
    };
    for (const bool menuOpened : {false, true}) {
        SCOPED_TRACE(menuOpened ? "after the File menu opened with none selected"
                                : "before any menu opened");
        w.StartCommand();
        ASSERT_EQ(w.lsvFind->rowCount(), 3);
        ASSERT_FALSE(w.HasSelectedItem(w.lsvFind));
        if (menuOpened)
            drop(w.mnuFile);
        EXPECT_FALSE(copyAsked()) << "no row selected, nothing to copy";
        selectFirstRow();
        EXPECT_TRUE(w.mnuF[0]->isEnabled());
        EXPECT_TRUE(copyAsked());
    }
}

TEST_F(MenuTest, RecentPairPickSetsBothTreesEmptiesTheRowsAndKeepsTheCount) {
    const QString arrow(QChar(0x2192));
    makeTree(3);
    struct Row {
        const char* name;
        QString target;
        QString root;
    };
    const Row rows[] = {
        {"plain", tree.dir("work"), tree.dir("backup")},
        {"ampersand, escaped in the caption", tree.dir("R&D"), tree.dir("R&D backup")},
    };
    frmZelvo& w = open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(w.trvFolder->setPath(tree.path("target")));
        ASSERT_TRUE(w.trvFind->setPath(tree.path("root")));
        w.StartCommand();
        ASSERT_EQ(w.lsvFind->rowCount(), 3);
        const QString countBefore = count();

        w.recentPairs()->Add(row.target + arrow + row.root);
        ASSERT_EQ(w.recentPairs()->entryOf(w.mnuF[3]), row.target + arrow + row.root);
        w.mnuF[3]->trigger();

        EXPECT_EQ(w.trvFolder->path(), row.target);
        EXPECT_EQ(w.trvFind->path(), row.root);
        EXPECT_EQ(w.lsvFolder->path(), row.target);
        EXPECT_EQ(w.panel(frmZelvo::Panel::Folder)->text(), row.target);
        EXPECT_EQ(w.panel(frmZelvo::Panel::Find)->text(), row.root);
        EXPECT_EQ(w.lsvFind->rowCount(), 0);
        EXPECT_EQ(count(), countBefore);
    }
}

TEST_F(MenuTest, RecentPairWhoseFolderIsGoneKeepsThatTreeAndSaysSo) {
    const QString arrow(QChar(0x2192));
    frmZelvo& w = open();
    const QString target = tree.dir("still-here");
    const QString gone = tree.path("gone");
    w.recentPairs()->Add(target + arrow + gone);
    const QString findBefore = w.trvFind->path();

    w.mnuF[3]->trigger();
    EXPECT_EQ(w.trvFolder->path(), target);
    EXPECT_EQ(w.trvFind->path(), findBefore);
    EXPECT_TRUE(w.panel(frmZelvo::Panel::Info)->text().contains(gone));
}

// The full refresh waits for the search, by the menu's shortcut as by the toolbar's button: the
// rows found so far stay, and the search lists all of them.
TEST_F(MenuTest, FullRefreshDuringASearchEmptiesTheListWhileTheSearchGoesOn) {
    const int namesakes = 30;
    makeTree(namesakes);
    frmZelvo& w = open();
    ASSERT_EQ(QApplication::activeWindow(), &w);

    whileRowsComeIn([&] {
        ASSERT_EQ(w.lsvFind->rowCount(), 1);
        EXPECT_FALSE(w.action(frmZelvo::Command::Refresh)->isEnabled()) << "the toolbar's waits";
        EXPECT_TRUE(w.mnuV[8]->isEnabled()) << "the View menu's stays available";
        QTest::keyClick(&w, Qt::Key_F5);
        EXPECT_EQ(w.lsvFind->rowCount(), 0);
        EXPECT_EQ(count(), "0");
        EXPECT_TRUE(w.isSearching());
    });
    EXPECT_EQ(w.lsvFind->rowCount(), namesakes - 1);
    EXPECT_EQ(count(), QString::number(namesakes - 1));
}

TEST_F(MenuTest, NetworkDriveRefreshesOnlyWhenADriveWasConnected) {
    makeTree(3);
    frmZelvo& w = open();
    for (const bool connected : {false, true}) {
        SCOPED_TRACE(connected ? "connected" : "cancelled");
        w.StartCommand();
        ASSERT_EQ(w.lsvFind->rowCount(), 3);
        int asked = 0;
        ShellTools::SetConnectDriveHandler([&](QWidget* owner) {
            EXPECT_EQ(owner, &w);
            ++asked;
            return connected;
        });
        int reads = 0;
        auto connection =
            QObject::connect(w.lsvFolder, &FileListView::ListBegin, &w, [&] { ++reads; });

        w.mnuV[6]->trigger(); // "ネットワークドライブ"
        QObject::disconnect(connection);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(reads, connected ? 1 : 0);
        EXPECT_EQ(w.lsvFind->rowCount(), connected ? 0 : 3);
        EXPECT_EQ(count(), connected ? "0" : "3");
    }
}

TEST_F(MenuTest, DriveButtonRunsTheNetworkDriveCommandDuringASearch) {
    makeTree(30);
    frmZelvo& w = open();
    int asked = 0;
    ShellTools::SetConnectDriveHandler([&](QWidget*) {
        ++asked;
        return false;
    });
    whileRowsComeIn([&] {
        ASSERT_TRUE(w.action(frmZelvo::Command::NetworkDrive)->isEnabled());
        w.action(frmZelvo::Command::NetworkDrive)->trigger();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(w.isSearching());
    });
}

TEST_F(MenuTest, ViewSwitchesTurnTheirStateAroundAndTheDriveFiltersSurviveARestart) {
    frmZelvo& w = open();
    ASSERT_TRUE(w.mnuV[3]->isChecked() && w.mnuV[4]->isChecked());

    drop(w.mnuView);
    w.mnuV[0]->trigger();
    EXPECT_TRUE(w.clbZelvo->isHidden());
    EXPECT_EQ(w.picFolder->y(), 0) << "the panes grow to the top of the client area";
    drop(w.mnuView);
    EXPECT_FALSE(w.mnuV[0]->isChecked());
    w.mnuV[0]->trigger();
    EXPECT_FALSE(w.clbZelvo->isHidden());

    w.mnuV[1]->trigger();
    EXPECT_TRUE(w.stbZelvo->isHidden());
    w.mnuV[1]->trigger();
    EXPECT_FALSE(w.stbZelvo->isHidden());

    w.mnuV[3]->trigger(); // "リムーバブル"
    EXPECT_FALSE(w.mnuV[3]->isChecked());
    EXPECT_FALSE(w.trvFolder->removable());
    EXPECT_FALSE(w.trvFind->removable());
    w.mnuV[4]->trigger(); // "CD-ROM"
    EXPECT_FALSE(w.mnuV[4]->isChecked());
    EXPECT_FALSE(w.trvFolder->cdrom());
    EXPECT_FALSE(w.trvFind->cdrom());
    w.mnuV[0]->trigger(); // the cool bar off for the next start as well

    w.Exit();
    QApplication::processEvents();
    frmZelvo& again = open();
    EXPECT_FALSE(again.mnuV[3]->isChecked());
    EXPECT_FALSE(again.trvFolder->removable() || again.trvFind->removable());
    EXPECT_FALSE(again.mnuV[4]->isChecked());
    EXPECT_FALSE(again.trvFolder->cdrom() || again.trvFind->cdrom());
    EXPECT_TRUE(again.clbZelvo->isHidden());
}

TEST_F(MenuTest, EachFileItemReachesItsOperation) {
    makeTree(1);
    frmZelvo& w = open();
    // A selected row: the copy and the batch file are there to choose.
    w.StartCommand();
    selectFirstRow();
    const QString stored = QStringLiteral("/E /D");
    struct Row {
        int index;
        QString firstMessage; // the first line of the first box the item opens; empty for none
        QString optionAfter;  // the XCOPY options once the item has run
    };
    const Row rows[] = {
        {0, QStringLiteral("コピーを開始します"), stored},
        {1, QStringLiteral("バッチファイルを作成しました"), stored},
        {2, QString(), stored},
        {8, QString(), stored},
        // The option dialog, closed at once, hands back the stored options without "/D".
        {9, QString(), QStringLiteral("/E ")},
        {10, QString(), stored},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        w.setXOption(stored);
        ScriptedDialogs dialogs({MessageDialogs::AnswerCancel});
        QTimer::singleShot(0, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                dialog->close();
        });
        w.mnuF[row.index]->trigger();
        EXPECT_EQ(dialogs.calls().isEmpty() ? QString()
                                            : dialogs.calls()[0].message.section(u'\n', 0, 0),
                  row.firstMessage);
        EXPECT_EQ(w.XOption(), row.optionAfter);
    }
}

TEST_F(MenuTest, AboutBoxShowsTitleAndVersion) {
    frmZelvo& w = open();
    ScriptedDialogs dialogs;
    w.mnuH[0]->trigger();
    ASSERT_EQ(dialogs.calls().size(), 1);
    const QString text = dialogs.calls()[0].message;
    EXPECT_EQ(text, MessageDialogs::aboutText(QString()));
    EXPECT_TRUE(text.contains(QString::fromUtf8(AppInfo::AppTitle)));
    EXPECT_TRUE(text.contains(appVersionText()));
}

TEST_F(MenuTest, ExitClosesWithoutAQuestion) {
    frmZelvo& w = open();
    ScriptedDialogs dialogs;
    w.mnuF[11]->trigger(); // "終了(&X)"
    QApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

} // namespace
