// The main window's load and unload of the settings, the events that keep trees, list and panels
// in step, the command state and the close request, on the real widgets.
#include "AppInfo.h"
#include "app/frmZelvo.h"
#include "app/rules/CommandRouting.h"
#include "components/geometry/WidgetTwips.h"
#include "components/settings/RecentPairs.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "components/views/StatusBar.h"
#include "search/ResultList.h"
#include "search/walk/FileFind.h"
#include "support/ScriptedDialogs.h"
#include "support/TempTree.h"
#include "support/WindowTestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

using WindowTestSupport::iniPath;
using WindowTestSupport::storedSettings;

// Drives the real main window and compares what its trees, list, panels, commands and settings
// file then show. Settings and temporary folders are mostly prepared before the window opens,
// since it reads them while it loads. Tests of the stored values close the window first and open
// the settings afterwards, because the store happens at unload. For the tests that need a running
// search, duringSearch hands its check to a report of the walk itself, and what the search left
// behind is read once it returns.
class MainWindowTest : public WindowTestSupport::WindowTest {
protected:
    // Runs check() while a real search walks the tree, at its first batch of entries.
    void duringSearch(const TempTree& tree, const std::function<void()>& check) {
        // The find tree's folder is the search root, so it is set before the search is started.
        window->trvFind->setPath(tree.root());
        // The condition returns true at once, so the very first Walked report is taken, whether or
        // not a row was found by then.
        atFirstReport(
            &FileFind::Walked, [] { return true; }, check, "the search reported no entry");
    }
};

TEST_F(MainWindowTest, FirstStartUsesTheDefaults) {
    frmZelvo& w = open();
    const QString home = QDir::homePath();

    EXPECT_EQ(w.trvFolder->path(), home);
    EXPECT_EQ(w.lsvFolder->path(), home);
    EXPECT_EQ(w.trvFind->path(), home);
    EXPECT_EQ(text(Panel::Folder), home);
    EXPECT_EQ(text(Panel::Find), home);
    EXPECT_FALSE(w.clbZelvo->isHidden());
    EXPECT_FALSE(w.stbZelvo->isHidden());
    // Splits are kept in twips and widgets placed in pixels, so the expected value goes through
    // the same conversion and holds at other screen resolutions. At 96 dots per inch, 3000 twips
    // are 200 pixels.
    EXPECT_EQ(w.picHS1->x(), Twips::toPixels(3000, &w));
    EXPECT_EQ(w.picHS2->x(), Twips::toPixels(3000, &w));
    EXPECT_TRUE(w.XOption().isEmpty());
    EXPECT_TRUE(w.mnuV[3]->isChecked());
    EXPECT_TRUE(w.mnuV[4]->isChecked());
    EXPECT_TRUE(w.trvFolder->removable() && w.trvFind->removable());
    EXPECT_TRUE(w.trvFolder->cdrom() && w.trvFind->cdrom());
    EXPECT_EQ(text(Panel::Count), "0");

    // The pane split starts in the middle of the client area.
    const double inner = Twips::fromPixels(w.clientArea()->height(), &w);
    // The expected value repeats the steps in twips: round the height to a whole number, halve it,
    // then convert back. At 96 dots per inch a height of 400 pixels is 6000 twips, half is 3000,
    // which is 200 pixels. Halving the pixels directly could round differently.
    EXPECT_EQ(w.picVS->y(),
              Twips::toPixels(Twips::halve(static_cast<int>(Twips::roundHalfEven(inner))), &w));

    EXPECT_TRUE(enabled(Command::Start));
    EXPECT_FALSE(enabled(Command::Stop));
    EXPECT_FALSE(enabled(Command::Copy));
    EXPECT_FALSE(enabled(Command::Batch));
    EXPECT_TRUE(enabled(Command::Refresh));
    EXPECT_TRUE(enabled(Command::NetworkDrive));
    for (const CommandRouting::ToolbarButton& button : CommandRouting::Toolbar) {
        // Entries without a key are passed over, which also keeps a null pointer out of the
        // failure text below.
        if (button.key != nullptr) {
            EXPECT_FALSE(w.action(button.command)->icon().isNull())
                << button.key << " shows no picture";
        }
    }
}

TEST_F(MainWindowTest, StoredSettingsAreRestoredAndStoredAgain) {
    TempTree tree;
    const QString target = tree.dir("target");
    const QString root = tree.dir("root");
    {
        // QSettings writes pending changes at the latest when it is destroyed, so this object
        // lives in its own block and the file is complete before the window opens.
        QSettings s = storedSettings();
        s.setValue("FolderPath", target);
        s.setValue("FindPath", root);
        // The values from here on differ from those of a first start, so a key the load ignores
        // shows up. The two splits also differ from each other, which would reveal a mix-up
        // between them.
        s.setValue("ToolBar", false);
        s.setValue("StatusBar", false);
        s.setValue("HPos1", 4500);
        s.setValue("HPos2", 2400);
        s.setValue("XOption", "/Y /E");
        s.setValue("Removable", false);
        s.setValue("Cdrom", false);
    }

    frmZelvo& w = open();
    EXPECT_EQ(text(Panel::Folder), target);
    EXPECT_EQ(w.lsvFolder->path(), target);
    EXPECT_EQ(text(Panel::Find), root);
    EXPECT_TRUE(w.clbZelvo->isHidden());
    EXPECT_TRUE(w.stbZelvo->isHidden());
    EXPECT_EQ(w.picHS1->x(), Twips::toPixels(4500, &w));
    EXPECT_EQ(w.picHS2->x(), Twips::toPixels(2400, &w));
    EXPECT_EQ(w.XOption(), "/Y /E");
    EXPECT_FALSE(w.mnuV[3]->isChecked());
    EXPECT_FALSE(w.mnuV[4]->isChecked());
    // Joined with "or" under EXPECT_FALSE, the check demands that both trees have the filter off.
    EXPECT_FALSE(w.trvFolder->removable() || w.trvFind->removable());
    EXPECT_FALSE(w.trvFolder->cdrom() || w.trvFind->cdrom());

    // Change what the user can change, then leave: the next start sees the new values.
    w.trvFind->setPath(target);
    w.setXOption("/H");
    w.mnuV[0]->trigger(); // the cool bar back on
    closeByProgram();

    // The find path, the options and the cool bar must hold their new values, while the rest must
    // come back as it was loaded: HPos1, for one, is still 4500.
    QSettings s = storedSettings();
    EXPECT_EQ(s.value("FolderPath").toString(), target);
    EXPECT_EQ(s.value("FindPath").toString(), target);
    EXPECT_EQ(s.value("ToolBar").toBool(), true);
    EXPECT_EQ(s.value("StatusBar").toBool(), false);
    EXPECT_FLOAT_EQ(s.value("HPos1").toFloat(), 4500);
    EXPECT_FLOAT_EQ(s.value("HPos2").toFloat(), 2400);
    EXPECT_EQ(s.value("XOption").toString(), "/H");
    EXPECT_EQ(s.value("Removable").toBool(), false);
    EXPECT_EQ(s.value("Cdrom").toBool(), false);

    frmZelvo& again = open();
    EXPECT_EQ(again.trvFind->path(), target);
    EXPECT_FALSE(again.clbZelvo->isHidden());
    EXPECT_EQ(again.XOption(), "/H");
}

TEST_F(MainWindowTest, DamagedSettingsReadAsDefaults) {
    // QFile creates no missing parent folders, so the settings folder has to exist before the file
    // is opened for writing.
    QDir().mkpath(QFileInfo(iniPath()).path());
    QFile f(iniPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[General]\nToolBar=banana\nStatusBar=7x\nHPos1=abc\nHPos2=nan\nRemovable=\x01\x02\n"
            "Cdrom=\nFolderPath=@Variant(\\0\\0\\0\\x7f\\0\\0)\n\xff\xfe garbage \x00 line\n");
    // Closing flushes the buffered bytes, so the window finds the damaged content on disk when it
    // loads.
    f.close();

    frmZelvo& w = open();
    EXPECT_FALSE(w.clbZelvo->isHidden());
    EXPECT_FALSE(w.stbZelvo->isHidden());
    EXPECT_EQ(w.picHS1->x(), Twips::toPixels(3000, &w));
    // "nan" differs from "abc" in that Qt parses it as a number. It compares false with any bound,
    // so a successful conversion alone does not make it a usable position.
    EXPECT_EQ(w.picHS2->x(), Twips::toPixels(3000, &w));
    EXPECT_TRUE(w.mnuV[3]->isChecked());
    EXPECT_TRUE(w.mnuV[4]->isChecked());
    EXPECT_EQ(text(Panel::Find), QDir::homePath());

    // The damaged file is replaced by a sound one on the way out, without a warning.
    ScriptedDialogs dialogs;
    closeByProgram();
    EXPECT_TRUE(dialogs.calls().isEmpty());
    // Compared as text on purpose: a QVariant holding "banana" also converts to true, so toBool()
    // could not tell the repaired value from the damaged one.
    EXPECT_EQ(storedSettings().value("ToolBar").toString(), "true");
}

TEST_F(MainWindowTest, SettingsThatCannotBeWrittenAreReportedInABoxToAPersonOnly) {
    {
        ScriptedDialogs dialogs;
        open();
        closeByProgram();
        EXPECT_TRUE(dialogs.calls().isEmpty()) << "a normal close stores without a word";
    }
    // A folder standing where the settings file belongs makes every write fail.
    QFile::remove(iniPath());
    // The file left by the first close had to go first, since a folder cannot be created where a
    // file of that name stands.
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    {
        // A fresh recorder in each block starts with no calls, so the single box counted here
        // belongs to this close alone.
        ScriptedDialogs dialogs;
        open();
        closeByProgram();
        // ASSERT rather than EXPECT, because the lines below index the first call and need it to
        // exist.
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_TRUE(dialogs.calls()[0].message.startsWith("設定を保存できませんでした。"));
        EXPECT_EQ(dialogs.calls()[0].style, 48);
    }
    {
        // The system's close asks nobody: the failure goes to standard error instead.
        ScriptedDialogs dialogs;
        open().CloseBySystem();
        EXPECT_FALSE(window->isVisible());
        EXPECT_TRUE(dialogs.calls().isEmpty());
    }
    // Frees the path again, so that a settings file can be written there afterwards.
    QDir(iniPath()).removeRecursively();
}

// A person closed the window, the settings box is up and nobody answers it: the system's close
// that follows closes the box and the window.
TEST_F(MainWindowTest, TheSystemsCloseEndsABoxNobodyAnswers) {
    ASSERT_TRUE(QDir().mkpath(iniPath()));
    frmZelvo& w = open();
    bool boxSeen = false;
    // Both timers are set before Exit(), which does not return while the box is up. They fire from
    // the event loop that the modal box runs.
    QTimer::singleShot(50, &w, [&] {
        boxSeen = QApplication::activeModalWidget() != nullptr;
        w.CloseBySystem();
    });
    // Should the box stay, this ends it, so that the test fails instead of waiting for ever.
    QTimer::singleShot(10000, &w, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    QElapsedTimer clock;
    clock.start();
    w.Exit();
    EXPECT_TRUE(boxSeen) << "no box was open to close";
    // The limit lies between the two timers: an end after about 50 ms means the system's close
    // worked, one after 10000 ms means the fallback had to close the box.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(w.isVisible());
    QDir(iniPath()).removeRecursively();
}

// A stored folder that cannot be opened gives way to the home folder, in the trees, the list and
// the panels; Start records a whole pair and the unload stores folders that open.
TEST_F(MainWindowTest, AStoredFolderThatCannotBeOpenedFallsBackToTheHomeFolder) {
    TempTree tree;
    const QString home = QDir::homePath();
    const QString arrow(QChar(0x2192));
    struct Row {
        const char* name;
        QString stored;
    };
    const Row rows[] = {
        {"a vanished folder", tree.path("gone/away")},
        {"a file", tree.file("plain.txt")},
        {"a relative path", "relative/folder"},
        {"an empty path", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same unusable path goes to both trees, so one row covers the target side and the
        // search side.
        WindowTestSupport::storeFolders(row.stored, row.stored);
        frmZelvo& w = open();
        EXPECT_EQ(w.trvFolder->path(), home);
        EXPECT_EQ(w.lsvFolder->path(), home);
        EXPECT_EQ(w.trvFind->path(), home);
        EXPECT_EQ(text(Panel::Folder), home);
        EXPECT_EQ(text(Panel::Find), home);
        w.StartCommand();
        // value(0) yields an empty string when the list is empty, so a missing pair fails the
        // comparison instead of reading past the end.
        EXPECT_EQ(w.recentPairs()->entries().value(0), home + arrow + home);
        closeByProgram();

        QSettings s = storedSettings();
        EXPECT_EQ(s.value("FolderPath").toString(), home);
        EXPECT_EQ(s.value("FindPath").toString(), home);
        EXPECT_EQ(s.value("RecentPairs/1").toString(), home + arrow + home);
        // Each row begins without a file, so nothing stored by the row before can satisfy its
        // checks.
        QFile::remove(iniPath());
    }
}

// The load lists the target folder once, in the tree's Change, framed by one ListBegin and one
// ListEnd, and ends with the rows, the panels and the buttons as a second reading would leave them.
TEST_F(MainWindowTest, TheLoadListsTheTargetFolderOnce) {
    TempTree tree;
    tree.file("target/b.txt");
    tree.file("target/a.txt");
    tree.dir("target/sub");
    const QString root = tree.dir("root");
    const QString home = QDir::homePath();
    const struct {
        const char* name;
        QString stored;
        QString listed;
    } rows[] = {
        {"the stored folder", tree.path("target"), tree.path("target")},
        {"written with a trailing slash", tree.path("target") + "/", tree.path("target")},
        {"a vanished folder, which gives way to the home folder", tree.path("gone"), home},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WindowTestSupport::storeFolders(row.stored, root);
        // Built by hand instead of through open(), because the two signals must be connected after
        // construction and before Load() to catch the listing made by the load.
        window = std::make_unique<frmZelvo>();
        QStringList events;
        QObject::connect(window->lsvFolder, &FileListView::ListBegin, window.get(),
                         [&] { events << "begin"; });
        QObject::connect(window->lsvFolder, &FileListView::ListEnd, window.get(),
                         [&] { events << "end " + window->lsvFolder->path(); });
        window->Load();
        // The joined text fixes number and order together: a second listing would read "begin, end
        // X, begin, end X" and fail. The standard strings make the difference readable in the test
        // output.
        EXPECT_EQ(events.join(", ").toStdString(), ("begin, end " + row.listed).toStdString());
        EXPECT_EQ(window->lsvFolder->path(), row.listed);
        // What the home folder holds is unknown here, so file names are compared only for the
        // temporary folder.
        if (row.listed != home) {
            // The subfolder must not appear among the files, and the names are expected in order
            // although b.txt was created first.
            EXPECT_EQ(window->lsvFolder->Files(), (QStringList{"a.txt", "b.txt"}));
        }
        EXPECT_EQ(text(Panel::Folder), row.listed);
        EXPECT_EQ(text(Panel::Info), "ファイル検索終了");
        EXPECT_TRUE(enabled(Command::Start));
        EXPECT_TRUE(enabled(Command::Refresh));
        // The connected lambdas hold a reference to the events list of this pass. Destroying the
        // window here ends the connections before that list goes out of scope.
        window.reset();
        QFile::remove(iniPath());
    }
}

TEST_F(MainWindowTest, ASplitOutOfRangeReadsAsItsDefaultAndIsStoredSound) {
    // The values fail in different ways: 1e23 is too large for an int, "inf" and "nan" parse as
    // numbers without being finite, and -5 and 1000001 are ordinary integers that only a range
    // check turns away.
    for (const char* stored : {"1e23", "-1e23", "inf", "nan", "-5", "1000001"}) {
        SCOPED_TRACE(stored);
        QFile::remove(iniPath());
        {
            QSettings s = storedSettings();
            // Stored as text, so the window meets the same characters a hand-edited file would
            // hold.
            s.setValue("HPos1", QString::fromLatin1(stored));
            s.setValue("HPos2", QString::fromLatin1(stored));
        }
        frmZelvo& w = open();
        EXPECT_EQ(w.picHS1->x(), Twips::toPixels(3000, &w));
        EXPECT_EQ(w.picHS2->x(), Twips::toPixels(3000, &w));
        closeByProgram();
        QSettings s = storedSettings();
        // The unload must write the default that took the place of the bad value, not hand the bad
        // value back to the file.
        EXPECT_FLOAT_EQ(s.value("HPos1").toFloat(), 3000);
        EXPECT_FLOAT_EQ(s.value("HPos2").toFloat(), 3000);
    }
}

// The nine settings and the recent pairs reach the disk in one write at unload, counted by the
// file system's own notifications on the settings folder.
TEST_F(MainWindowTest, TheUnloadWritesTheSettingsFileOnce) {
    TempTree tree;
    WindowTestSupport::storeFolders(tree.dir("target"), tree.dir("root"));
    frmZelvo& w = open();
    w.setXOption("/H");
    w.StartCommand();

    // Non-blocking, so that the read loop below ends with an error once the queue is empty instead
    // of waiting for another event. The watch starts after the search, which leaves only the
    // unload to be counted.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The folder is watched, not the file, because a save that renames a temporary file into place
    // replaces the file itself. IN_MOVED_TO reports such a rename, and IN_CLOSE_WRITE a write in
    // place.
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(QFileInfo(iniPath()).path()).constData(),
                                  IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE),
              0);
    closeByProgram();

    int writes = 0;
    // The bytes are read as inotify_event records, so the buffer needs that type's alignment.
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;) {
        // One read can return several records of different lengths, so the position moves by the
        // size of the record just seen.
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Events about the folder itself carry no name and have length 0. The name is padded
            // with zero bytes, and QByteArray stops at the first, so the comparison sees the bare
            // name and temporary files are not counted.
            if (event->len > 0 && QByteArray(event->name) == "Zelvo.ini")
                ++writes;
            // The length includes the padding: "Zelvo.ini" with its zero byte takes 10 bytes,
            // padded to 16, so with the 16-byte header the next record starts 32 bytes on.
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
    ::close(watch);
    EXPECT_EQ(writes, 1);
    QSettings s = storedSettings();
    EXPECT_EQ(s.value("XOption").toString(), "/H") << "the one write holds what the unload stored";
    EXPECT_EQ(s.value("RecentPairs/1").toString(),
              tree.path("target") + QChar(0x2192) + tree.path("root"));
}

TEST_F(MainWindowTest, PanelsAndTargetListFollowTheTrees) {
    TempTree tree;
    const QString target = tree.dir("target");
    tree.file("target/a.txt");
    const QString root = tree.dir("root");
    frmZelvo& w = open();

    // Start and Refresh are off while the target list reads its folder, and back after.
    QList<bool> duringRead;
    // Connected after open(), so the listing made by the load is not recorded. Qt calls slots in
    // the order they were connected, so the window's own handler has already run when the states
    // are read.
    QObject::connect(w.lsvFolder, &FileListView::ListBegin, &w, [&] {
        duringRead << enabled(Command::Start) << enabled(Command::Refresh);
        EXPECT_EQ(text(Panel::Info), "ファイル検索中...");
    });
    ASSERT_TRUE(w.trvFolder->setPath(target));
    // Two values per ListBegin, so a list of exactly two also shows that the folder was read once.
    EXPECT_EQ(duringRead, (QList<bool>{false, false}));
    EXPECT_EQ(text(Panel::Info), "ファイル検索終了");
    EXPECT_TRUE(enabled(Command::Start));
    EXPECT_TRUE(enabled(Command::Refresh));

    EXPECT_EQ(w.lsvFolder->path(), target);
    EXPECT_EQ(text(Panel::Folder), target);
    EXPECT_EQ(w.lsvFolder->Files(), QStringList{"a.txt"});

    ASSERT_TRUE(w.trvFind->setPath(root));
    EXPECT_EQ(text(Panel::Find), root);
    EXPECT_EQ(w.lsvFolder->path(), target) << "the search root does not move the target list";
}

TEST_F(MainWindowTest, APathThatLooksLikeMarkupShowsAsItIs) {
    TempTree tree;
    // The slash of the closing tag is a path separator, so this names a folder inside a folder,
    // and the markup is complete only in the full path.
    const QString folder = tree.dir("<b>bold</b>");
    frmZelvo& w = open();
    ASSERT_TRUE(w.trvFind->setPath(folder));
    const QLabel* find = w.panel(frmZelvo::Panel::Find);
    EXPECT_EQ(find->text(), folder);
    // Read as markup, the panel would show a bold "bold" in far less room than the path takes.
    EXPECT_GE(find->sizeHint().width(), find->fontMetrics().horizontalAdvance(folder));
}

TEST_F(MainWindowTest, CaptionFollowsInfoWhileMinimized) {
    frmZelvo& w = open();
    // A known title is set first, so that the last check can tell it from the search texts shown
    // in between.
    w.setWindowTitle(QString::fromUtf8(AppInfo::AppTitle));
    w.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(w.isMinimized());

    QStringList captions;
    QObject::connect(w.lsvFolder, &FileListView::ListBegin, &w,
                     [&] { captions << w.windowTitle(); });
    // The listing runs while the window is minimized: the lambda records the caption at its start,
    // and the line after next reads the one it leaves behind.
    w.lsvFolder->Refresh();
    EXPECT_EQ(captions, QStringList{"ファイル検索中..."});
    EXPECT_EQ(w.windowTitle(), "ファイル検索終了");

    w.setWindowState(Qt::WindowNoState);
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8(AppInfo::AppTitle));
}

TEST_F(MainWindowTest, EveryControlAPersonMeetsHasAnAccessibleName) {
    frmZelvo& w = open();
    int checked = 0;
    for (QWidget* widget : w.findChildren<QWidget*>()) {
        // Views, buttons, labels and toolbars are found by type. The split bars are recognised by
        // their cursor shape instead, which is what a person sees over them.
        const bool meets = qobject_cast<QAbstractItemView*>(widget) != nullptr ||
                           qobject_cast<QAbstractButton*>(widget) != nullptr ||
                           qobject_cast<QLabel*>(widget) != nullptr ||
                           qobject_cast<QToolBar*>(widget) != nullptr ||
                           widget->cursor().shape() == Qt::SplitHCursor ||
                           widget->cursor().shape() == Qt::SplitVCursor;
        // isVisibleTo() leaves out widgets hidden inside the window, and the last test those that
        // live in a menu, whose items are checked separately below.
        if (!meets || !widget->isVisibleTo(&w) || qobject_cast<QMenu*>(widget->window()) != nullptr)
            continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(face, nullptr);
        EXPECT_FALSE(face->text(QAccessible::Name).isEmpty())
            << widget->metaObject()->className() << " " << widget->objectName().toStdString();
        ++checked;
    }
    // Without a lower limit, a filter that matched nothing would let the test pass unnoticed.
    EXPECT_GE(checked, 20) << "the walk must reach the trees, lists, bars, panels and buttons";
    for (const QList<QAction*>* items : {&w.mnuF, &w.mnuS, &w.mnuV, &w.mnuH}) {
        for (QAction* item : *items) {
            if (!item->isSeparator() && item->isVisible()) {
                EXPECT_FALSE(item->text().isEmpty());
            }
        }
    }
}

TEST_F(MainWindowTest, CopyAndBatFollowTheSelectionNotTheCheckMarks) {
    TempTree tree;
    tree.file("target/a.txt", "old", TempTree::at(10, 0, 0));
    // One second newer than its namesake in the target, which makes it the single row the search
    // is expected to find.
    tree.file("root/a.txt", "new", TempTree::at(10, 0, 1));
    WindowTestSupport::storeFolders(tree.path("target"), tree.path("root"));
    frmZelvo& w = open();
    w.StartCommand();
    ASSERT_EQ(w.lsvFind->rowCount(), 1);
    ASSERT_TRUE(w.lsvFind->isChecked(0));
    // Called directly, so the check does not depend on when the window next updates its commands
    // by itself.
    w.UpdateCommandState();
    EXPECT_FALSE(enabled(Command::Copy)) << "a checked row alone enables nothing";
    EXPECT_FALSE(enabled(Command::Batch));

    // Making the row current is meant to select it as well, and the assertion below confirms that
    // before the commands are read.
    w.lsvFind->setCurrentIndex(w.lsvFind->model()->index(0, 0));
    ASSERT_TRUE(w.HasSelectedItem(w.lsvFind));
    w.UpdateCommandState();
    EXPECT_TRUE(enabled(Command::Copy));
    EXPECT_TRUE(enabled(Command::Batch));

    w.lsvFind->setChecked(0, false);
    w.UpdateCommandState();
    EXPECT_TRUE(enabled(Command::Copy)) << "a selected, unchecked row still enables copy";
}

TEST_F(MainWindowTest, CloseRequest) {
    TempTree tree;
    for (int i = 0; i < 20; ++i)
        tree.file(QString("root/d%1/f.txt").arg(i));
    frmZelvo& w = open();

    // Idle: no question for any reason.
    {
        ScriptedDialogs dialogs;
        EXPECT_FALSE(w.CloseRequest(frmZelvo::CloseReason::Frame));
        EXPECT_FALSE(w.CloseRequest(frmZelvo::CloseReason::Program));
        EXPECT_TRUE(dialogs.calls().isEmpty());
    }

    struct Row {
        const char* name;
        frmZelvo::CloseReason reason;
        int answer;
        bool asks;
        bool stops;
    };
    const Row rows[] = {
        {"frame, Yes", frmZelvo::CloseReason::Frame, 6, true, true},
        {"frame, No", frmZelvo::CloseReason::Frame, 7, true, false},
        {"program", frmZelvo::CloseReason::Program, 6, false, false},
        {"system", frmZelvo::CloseReason::System, 6, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An answer is supplied even for the rows that should not ask. Should a box appear there,
        // the call count below reveals it.
        ScriptedDialogs dialogs({row.answer});
        bool cancelled = false;
        bool stopped = false;
        // An ASSERT failing inside the lambda leaves only the lambda. Both flags then keep their
        // false, and the checks after the search still run.
        duringSearch(tree, [&] {
            ASSERT_TRUE(w.isSearching());
            EXPECT_TRUE(enabled(Command::NetworkDrive));
            cancelled = w.CloseRequest(row.reason);
            // Read right after the request, while the walk is still running, so it shows the
            // effect of the answer and not the natural end of the search.
            stopped = w.fndModify->Stopped();
        });
        // Yes and No differ only in whether the search stops. With either answer the window stays
        // open, so a person has to close it again.
        EXPECT_EQ(cancelled, row.asks) << "a questioned close is always cancelled";
        EXPECT_EQ(stopped, row.stops);
        ASSERT_EQ(dialogs.calls().size(), row.asks ? 1 : 0);
        if (row.asks) {
            EXPECT_EQ(dialogs.calls()[0].message, "検索中です。検索を終了しますか？");
            EXPECT_EQ(dialogs.calls()[0].style, 68);
            EXPECT_EQ(dialogs.calls()[0].title, QString::fromUtf8(AppInfo::ExeName));
        }
        EXPECT_FALSE(w.isSearching());
        EXPECT_TRUE(w.isVisible());
    }
}

TEST_F(MainWindowTest, ExitDuringASearchStopsTheWalkThenClosesAndStores) {
    TempTree tree;
    for (int i = 0; i < 20; ++i)
        tree.file(QString("root/d%1/f.txt").arg(i));
    frmZelvo& w = open();
    ScriptedDialogs dialogs;
    // Exit() is called from within a report of the walk, so control goes back into the search
    // before the search command can return.
    duringSearch(tree, [&] { w.Exit(); });
    // One pass through the event loop delivers what is still queued, so that the close has
    // finished before the window is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isSearching());
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(dialogs.calls().isEmpty());
    // The stored path is the root set by duringSearch, which shows that the interrupted search did
    // not keep the unload from storing.
    EXPECT_EQ(storedSettings().value("FindPath").toString(), tree.root());
}

} // namespace
