// The undo of the last copy from the main window, over real files: the Edit menu's first item,
// asked first, the files back with their times, the outcome told; enabled only while a run is
// left to undo and nothing runs; a copy of an earlier window undone after a restart.
#include "AppInfo.h"
#include "app/frmZelvo.h"
#include "components/application/MessageDialogs.h"
#include "components/views/DirTreeView.h"
#include "search/ResultList.h"
#include "support/ScriptedDialogs.h"
#include "support/TempTree.h"
#include "support/WindowTestSupport.h"
#include "update/CopyProgressDialog.h"
#include "update/ShellCopy.h"
#include "update/copy/CopyJournal.h"
#include "update/copy/UndoRunner.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <semaphore>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Acts once on the widget of that name, on the window's thread, right after it shows.
class OnShow final : public QObject {
public:
    OnShow(QString name, std::function<void(QWidget*)> act)
        : m_name(std::move(name))
        , m_act(std::move(act)) {
        qApp->installEventFilter(this);
    }
    ~OnShow() override { qApp->removeEventFilter(this); }
    Q_DISABLE_COPY_MOVE(OnShow)

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == m_name && !m_seen) {
            m_seen = true;
            auto* widget = static_cast<QWidget*>(watched);
            QMetaObject::invokeMethod(
                this, [this, widget] { m_act(widget); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QString m_name;
    std::function<void(QWidget*)> m_act;
    bool m_seen = false;
};

class UndoWindowTest : public WindowTestSupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        qputenv("XDG_STATE_HOME", QFile::encodeName(tree.path("state")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(tree.path("share")));
        ShellTools::SetCopyReportHandler([](QWidget*, const CopyReport&) {});
    }
    void TearDown() override {
        WindowTest::TearDown();
        ShellTools::SetCopyReportHandler({});
    }

    // The Edit menu's first item.
    QAction* undoItem() const {
        for (QAction* menu : window->menuBar()->actions()) {
            if (menu->text() == "編集(&E)")
                return menu->menu()->actions().value(0);
        }
        return nullptr;
    }

    // Opens the window on t and s, where s/a.txt and s/b.txt are newer than t's, and copies them.
    void openAndCopy() {
        tree.file("t/a.txt", "old a", TempTree::at(10, 0, 0));
        tree.file("t/b.txt", "old b", TempTree::at(10, 0, 1));
        tree.file("s/a.txt", "new a", TempTree::at(11, 0, 0));
        tree.file("s/x/b.txt", "new b", TempTree::at(11, 0, 0));
        open();
        ASSERT_TRUE(window->trvFolder->setPath(tree.path("t")));
        ASSERT_TRUE(window->trvFind->setPath(tree.path("s")));
        window->StartCommand();
        ASSERT_EQ(window->lsvFind->rowCount(), 2);
        ScriptedDialogs dialogs({MessageDialogs::AnswerOk});
        window->CopyCheckedFiles();
        ASSERT_EQ(readAll(tree.path("t/a.txt")), "new a");
    }

    TempTree tree;
};

TEST_F(UndoWindowTest, TheEditMenusFirstItemUndoesTheCopyAfterAsking) {
    openAndCopy();
    QAction* undo = undoItem();
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->text(), "最後のコピーを元に戻す(&U)");
    EXPECT_EQ(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_TRUE(undo->isEnabled());
    const QList<QAction*> menus = window->menuBar()->actions();
    ASSERT_GE(menus.size(), 2);
    EXPECT_EQ(menus[1]->text(), "編集(&E)") << "after the File menu";
    EXPECT_TRUE(menus[1]->menu()->actions().value(1)->isSeparator());

    {
        ScriptedDialogs cancel({MessageDialogs::AnswerCancel});
        undo->trigger();
        ASSERT_EQ(cancel.calls().size(), 1);
        EXPECT_TRUE(cancel.calls()[0].message.startsWith("最後のコピーを元に戻します\n"));
        EXPECT_TRUE(cancel.calls()[0].message.endsWith("のコピー（2 ファイル）"));
        EXPECT_EQ(cancel.calls()[0].style, MessageDialogs::StyleOkCancel);
        EXPECT_EQ(readAll(tree.path("t/a.txt")), "new a");
    }
    ScriptedDialogs dialogs({MessageDialogs::AnswerOk, MessageDialogs::AnswerOk});
    undo->trigger();
    ASSERT_EQ(dialogs.calls().size(), 2);
    EXPECT_EQ(dialogs.calls()[1].message, "元に戻しました");
    EXPECT_EQ(dialogs.calls()[1].style, MessageDialogs::StyleInformation);
    EXPECT_EQ(dialogs.calls()[1].title, QString::fromUtf8(AppInfo::ExeName));
    EXPECT_EQ(readAll(tree.path("t/a.txt")), "old a");
    EXPECT_EQ(QFileInfo(tree.path("t/b.txt")).lastModified(), TempTree::at(10, 0, 1));
    EXPECT_FALSE(undo->isEnabled()) << "nothing is left to undo";
}

TEST_F(UndoWindowTest, AfterARestartTheLastCopyIsStillUndone) {
    openAndCopy();
    closeByProgram();
    open();
    QAction* undo = undoItem();
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    ScriptedDialogs dialogs({MessageDialogs::AnswerOk, MessageDialogs::AnswerOk});
    undo->trigger();
    EXPECT_EQ(readAll(tree.path("t/a.txt")), "old a");
    EXPECT_EQ(readAll(tree.path("t/b.txt")), "old b");
}

TEST_F(UndoWindowTest, DisabledWithNothingToUndoAndDuringASearch) {
    open();
    ASSERT_NE(undoItem(), nullptr);
    EXPECT_FALSE(undoItem()->isEnabled()) << "no journal yet";
    closeByProgram();

    openAndCopy();
    ASSERT_TRUE(undoItem()->isEnabled());
    bool duringSearch = true;
    atFirstReport(
        &FileFind::Found, [] { return true; },
        [&] {
            // As the menu shows it when opened.
            emit window->mnuEdit->aboutToShow();
            duringSearch = undoItem()->isEnabled();
            ScriptedDialogs none;
            window->UndoLastCopy();
            EXPECT_TRUE(none.calls().isEmpty()) << "a shortcut during a search does nothing";
        },
        "the search reported no entry");
    EXPECT_FALSE(duringSearch);
    EXPECT_TRUE(undoItem()->isEnabled()) << "again once the search is over";
    EXPECT_EQ(readAll(tree.path("t/a.txt")), "new a");
}

// The undo runs off the window's thread: while it waits before its second target, the window
// shows the undo's dialog, with the commands off, and takes the click on its Cancel. One target
// has its old content back, the other keeps the copy's, and the next undo finishes the run.
TEST_F(UndoWindowTest, TheWindowAnswersDuringTheUndoAndItsCancelStopsBetweenTwoTargets) {
    openAndCopy();
    std::binary_semaphore clicked(0);
    bool answered = true;
    UndoRunner::setTestHook([&](int done, int) {
        if (done == 1)
            answered = clicked.try_acquire_for(std::chrono::seconds(30));
    });
    bool undoDuringUndo = true;
    OnShow cancel("undoProgress", [&](QWidget* dialog) {
        undoDuringUndo = undoItem()->isEnabled();
        QPushButton* button = dialog->findChild<QPushButton*>();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), "キャンセル");
        button->click();
        clicked.release();
    });
    ScriptedDialogs dialogs({MessageDialogs::AnswerOk, MessageDialogs::AnswerOk});
    undoItem()->trigger();
    UndoRunner::setTestHook({});
    EXPECT_TRUE(answered) << "the window did not answer while the undo ran";
    EXPECT_FALSE(undoDuringUndo);
    ASSERT_EQ(dialogs.calls().size(), 2);
    EXPECT_TRUE(dialogs.calls()[1].message.startsWith("元に戻すのを中断しました"))
        << dialogs.calls()[1].message.toStdString();
    EXPECT_EQ(dialogs.calls()[1].style, MessageDialogs::StyleExclamation);
    const QByteArray a = readAll(tree.path("t/a.txt"));
    const QByteArray b = readAll(tree.path("t/b.txt"));
    EXPECT_TRUE((a == "old a" && b == "new b") || (a == "new a" && b == "old b"))
        << a.toStdString() << b.toStdString();

    ASSERT_TRUE(undoItem()->isEnabled()) << "the rest of the run is still to be undone";
    ScriptedDialogs again({MessageDialogs::AnswerOk, MessageDialogs::AnswerOk});
    undoItem()->trigger();
    ASSERT_EQ(again.calls().size(), 2);
    EXPECT_EQ(again.calls()[1].message, "元に戻しました");
    EXPECT_EQ(readAll(tree.path("t/a.txt")), "old a");
    EXPECT_EQ(readAll(tree.path("t/b.txt")), "old b");
}

// A close by the system (a signal, the session ending) during the undo stops it as Cancel does,
// shows no outcome to a person who may not be there, and closes the window once it is over.
TEST_F(UndoWindowTest, ACloseNobodyWatchesEndsTheUndoWithoutAskingAnyone) {
    openAndCopy();
    std::binary_semaphore closed(0);
    bool answered = true;
    UndoRunner::setTestHook([&](int done, int) {
        if (done != 1)
            return;
        QMetaObject::invokeMethod(window.get(), [&] {
            window->CloseBySystem();
            closed.release();
        });
        answered = closed.try_acquire_for(std::chrono::seconds(30));
    });
    ScriptedDialogs dialogs({MessageDialogs::AnswerOk});
    undoItem()->trigger();
    UndoRunner::setTestHook({});
    EXPECT_TRUE(answered) << "the window did not answer while the undo ran";
    EXPECT_EQ(dialogs.calls().size(), 1) << "only the question before the undo";
    const QByteArray a = readAll(tree.path("t/a.txt"));
    const QByteArray b = readAll(tree.path("t/b.txt"));
    EXPECT_TRUE((a == "old a" && b == "new b") || (a == "new a" && b == "old b"))
        << a.toStdString() << b.toStdString();
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
}

} // namespace
