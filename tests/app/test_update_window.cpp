// Copying the checked files and writing the batch file from the main window, over real files in a
// temporary folder, with the message boxes answered through their seam.
#include "AppInfo.h"
#include "app/frmZelvo.h"
#include "components/application/MessageDialogs.h"
#include "components/settings/RecentPairs.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "search/ResultList.h"
#include "support/ScriptedDialogs.h"
#include "support/TempTree.h"
#include "support/WindowTestSupport.h"
#include "update/CopyProgressDialog.h"
#include "update/ReplaceConfirmation.h"
#include "update/ShellCopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSettings>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The caption expected on the copy's boxes. The batch file's box is expected with an empty title
// instead.
const QString ExeName = QString::fromUtf8(AppInfo::ExeName);

// Gives a marker instead of an empty array when the file can't be opened, so a missing file never
// compares equal to an empty one and a failed comparison shows the cause.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Records, in order, the caption changes and the enabled changes of a window.
class WindowTrace final : public QObject {
public:
    // Two sources feed one list: the title signal and the event filter. Both arrive synchronously
    // while the window changes, so the list keeps the true order between captions and enabled
    // states.
    explicit WindowTrace(QWidget* window)
        : m_window(window) {
        window->installEventFilter(this);
        connect(window, &QWidget::windowTitleChanged, this,
                [this](const QString& title) { events << "caption " + title; });
    }

    QStringList events;

protected:
    // The window's state has already changed when EnabledChange arrives, so isEnabled() gives the
    // new value. Returning false lets the event go on to the window.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::EnabledChange)
            events << (m_window->isEnabled() ? "enabled" : "disabled");
        return false;
    }

private:
    // Not owned. The trace must be destroyed before the window, which holds when it is a local of
    // the test.
    QWidget* m_window;
};

// Starts each test with an open window and with the copy's report and replace question routed into
// the members below. A test that needs other behaviour, such as closing the window from inside a
// question, sets its own handler over the fixture's, and the members then stay empty.
class UpdateWindowTest : public WindowTestSupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The copy's own report and question, recorded rather than shown, so that an unexpected
        // one fails the test instead of waiting for a click.
        ShellTools::SetCopyReportHandler([this](QWidget*, const CopyReport& report) {
            // Appended, not assigned: several copies in one test add up, so a test that loops has
            // to clear the list itself.
            copyFailures += report.failures;
            copySkipped += report.skipped;
        });
        ShellTools::SetReplaceHandler([this](QWidget*, const ReplaceQuestion& question) {
            replaceQuestions << question.target;
            return replaceAnswer;
        });
        open();
    }

    // The handlers belong to ShellTools, not to the fixture, and their lambdas hold this. They are
    // emptied here so that none is left pointing at a destroyed fixture.
    void TearDown() override {
        WindowTest::TearDown();
        ShellTools::SetCopyReportHandler({});
        ShellTools::SetReplaceHandler({});
    }

    // Targets dated 10:00, sources (found files) dated 11:00: every source is newer.
    QString target(const QString& relative, const QByteArray& content = "old") {
        return tree.file("t/" + relative, content, TempTree::at(10, 0, 0));
    }
    QString source(const QString& relative, const QByteArray& content = "new") {
        return tree.file("s/" + relative, content, TempTree::at(11, 0, 0));
    }

    // Picks the folder in the tree and checks that the folder text and the target file list
    // followed. An ASSERT in here leaves only this helper, so the calling test goes on after a
    // failure.
    void showTarget(const QString& relative) {
        ASSERT_TRUE(window->trvFolder->setPath(tree.path(relative)));
        ASSERT_EQ(folderText(), tree.path(relative));
        ASSERT_EQ(window->lsvFolder->path(), tree.path(relative));
    }

    // A result row as the search adds it: checked. Returns its position.
    qsizetype addRow(const QString& path, bool checked = true) {
        // The count before the insertion is the new row's index, which holds as long as rows are
        // appended at the end.
        const qsizetype row = window->lsvFind->rowCount();
        // EXPECT and not ASSERT, because the fatal form needs a function that returns void.
        EXPECT_TRUE(window->lsvFind->AddResultRow(path, QFileInfo(path).fileName()));
        window->lsvFind->setChecked(row, checked);
        return row;
    }

    // Adds the row to the selection without clearing what is selected. Selection and check mark
    // are separate states, and the tests set them differently to show which one a command obeys.
    void selectRow(qsizetype row) {
        ResultList* list = window->lsvFind;
        list->selectionModel()->select(list->model()->index(static_cast<int>(row), 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        ASSERT_TRUE(list->isRowSelected(row));
    }

    QList<bool> checkMarks() const {
        QList<bool> marks;
        for (qsizetype i = 0; i < window->lsvFind->rowCount(); ++i)
            marks << window->lsvFind->isChecked(i);
        return marks;
    }

    QString folderText() const { return text(Panel::Folder); }
    QString infoText() const { return text(Panel::Info); }
    // The command writes two files side by side, one for XCOPY and one for sh, into the folder
    // that the window itself names as the desktop.
    QString batchPath() const { return frmZelvo::GetDesktopPath() + "/Zelvo.bat"; }
    QString scriptPath() const { return frmZelvo::GetDesktopPath() + "/Zelvo.sh"; }

    TempTree tree;
    QList<CopyFailure> copyFailures;
    QList<CopyFailure> copySkipped;
    // With No as the default, a question that a test did not expect replaces nothing and still
    // leaves its trace in replaceQuestions.
    ReplaceAnswer replaceAnswer = ReplaceAnswer::No;
    QStringList replaceQuestions;
};

// Four rows cover the pairing: a name that differs only in case, a row selected but unchecked, a
// row with no namesake in the target, and a plain match. Only the first and the last may change a
// file.
TEST_F(UpdateWindowTest, CopyReplacesTheCheckedRowsNamesakes) {
    const QString targetA = target("A.txt");
    const QString targetB = target("b.txt", "old b");
    const QString targetD = target("d.txt", "old d");
    showTarget("t");
    addRow(source("x/a.TXT", "new a"));
    const qsizetype unchecked = addRow(source("y/b.txt", "new b"), false);
    addRow(source("z/c.txt"));
    addRow(source("w/d.txt", "new d"));
    selectRow(unchecked);
    // Appears only once the target list reads its folder again.
    target("e.txt");
    // Guards the later check: if the list already showed e.txt, finding it after the copy would
    // not prove that the folder was read again.
    ASSERT_FALSE(window->lsvFolder->Files().contains("e.txt"));

    ScriptedDialogs dialogs({MessageDialogs::AnswerOk});
    window->CopyCheckedFiles();

    EXPECT_TRUE(copyFailures.isEmpty());
    EXPECT_TRUE(replaceQuestions.isEmpty());
    EXPECT_EQ(readAll(targetA), "new a") << "a.TXT goes over its namesake under the name A.txt";
    EXPECT_EQ(readAll(targetB), "old b") << "selected but unchecked";
    EXPECT_EQ(readAll(targetD), "new d") << "checked but not selected";
    // The listing shows both that c.txt was not created and that A.txt kept its spelling, with no
    // second file a.TXT beside it.
    EXPECT_EQ(QDir(tree.path("t")).entryList(QDir::Files),
              (QStringList{"A.txt", "b.txt", "d.txt", "e.txt"}))
        << "nothing made for the row without a namesake";

    // The marks go from every row, also from the one that had no namesake, while the rows and the
    // selection stay.
    EXPECT_EQ(checkMarks(), (QList<bool>{false, false, false, false}));
    EXPECT_EQ(window->lsvFind->rowCount(), 4);
    EXPECT_TRUE(window->lsvFind->isRowSelected(unchecked));
    EXPECT_TRUE(window->lsvFolder->Files().contains("e.txt"));
    EXPECT_EQ(infoText(), "コピー完了しました");
    // Keeps first() and last() valid and tells the question and the outcome apart as two boxes.
    ASSERT_GE(dialogs.calls().size(), 2);
    // The question names the folder and the pairs: a.TXT over A.txt and d.txt (both 5 bytes).
    EXPECT_EQ(dialogs.calls().first().message,
              "コピーを開始します\nコピー先: " + folderText() + "\n2 件、合計 10 バイト");
    // The details list one pair to a line in row order, each target under the spelling it has on
    // disk.
    EXPECT_EQ(dialogs.calls().first().details, tree.path("s/x/a.TXT") + " → " + targetA + "\n" +
                                                   tree.path("s/w/d.txt") + " → " + targetD);
    EXPECT_EQ(dialogs.calls().first().style, MessageDialogs::StyleOkCancel);
    EXPECT_EQ(dialogs.calls().first().title, ExeName);
    // The outcome names where the replaced files' old content went.
    EXPECT_EQ(dialogs.calls().last().message,
              "コピー完了しました\n" + ShellTools::TrashedFilesText(2));
    EXPECT_EQ(dialogs.calls().last().style, MessageDialogs::StyleInformation);
    EXPECT_EQ(dialogs.calls().last().title, ExeName);

    // With every mark cleared a second copy copies nothing.
    source("x/a.TXT", "newer a");
    // The source now holds "newer a", so a copy that ignored the cleared marks would show up in
    // the target's content.
    window->CopyCheckedFiles();
    EXPECT_EQ(readAll(targetA), "new a");
    EXPECT_EQ(infoText(), "コピー完了しました");
}

// Rows searched against one folder and a copy into another picked since: the question warns and
// names both, with the warning icon; its buttons stay OK and Cancel.
TEST_F(UpdateWindowTest, TheQuestionWarnsOfAnotherFolderThanTheSearchedOne) {
    target("a.txt");
    // The second folder has its own a.txt, so both cases form the same single pair of 4 bytes
    // ("new!") and differ only in the folder.
    tree.file("u/a.txt", "old", TempTree::at(10, 0, 0));
    source("x/a.txt", "new!");
    showTarget("t");
    ASSERT_TRUE(window->trvFind->setPath(tree.path("s")));
    // The search must run while t is shown, as this is what ties the rows to t for the later
    // warning.
    window->StartCommand();
    ASSERT_EQ(window->lsvFind->rowCount(), 1);
    struct Case {
        const char* name;
        const char* folder;
        QString message;
        int style;
    };
    // The styles are compared exactly, so the warning case fails if either the warning style or
    // the DefaultSecond flag is absent.
    const Case cases[] = {
        {"the searched folder", "t",
         "コピーを開始します\nコピー先: " + tree.path("t") + "\n1 件、合計 4 バイト",
         MessageDialogs::StyleOkCancel},
        {"another folder", "u",
         "コピーを開始します\nコピー先: " + tree.path("u") +
             "\n1 件、合計 4 バイト\n検索した比較対象 (" + tree.path("t") +
             ") と違うフォルダです。",
         MessageDialogs::StyleWarningOkCancel | MessageDialogs::DefaultSecond},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showTarget(c.folder);
        ScriptedDialogs dialogs({MessageDialogs::AnswerCancel});
        // Cancelling keeps the rows and their marks, which lets the second case reuse the result
        // of the one search.
        window->CopyCheckedFiles();
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_EQ(dialogs.calls()[0].message, c.message);
        EXPECT_EQ(dialogs.calls()[0].style, c.style);
        EXPECT_EQ(readAll(tree.path(QString(c.folder) + "/a.txt")), "old") << "cancelled";
    }
}

// A row whose file holds its target's bytes is still the success of the copy: the outcome counts
// it apart from the copied ones, and no old file of it goes to the trash.
TEST_F(UpdateWindowTest, TheOutcomeCountsTheTargetsThatTookOnlyTheirTime) {
    // a.txt already has the source's bytes and b.txt does not, so the outcome must count one
    // target under TimeOnlyText and one under TrashedFilesText.
    const QString same = target("a.txt", "same");
    target("b.txt", "old b");
    showTarget("t");
    addRow(source("x/a.txt", "same"));
    addRow(source("x/b.txt", "new b"));
    ScriptedDialogs dialogs({MessageDialogs::AnswerOk});
    window->CopyCheckedFiles();
    EXPECT_TRUE(copyFailures.isEmpty());
    EXPECT_EQ(infoText(), "コピー完了しました");
    ASSERT_FALSE(dialogs.calls().isEmpty());
    EXPECT_EQ(dialogs.calls().last().message, "コピー完了しました\n" + ShellTools::TimeOnlyText(1) +
                                                  "\n" + ShellTools::TrashedFilesText(1));
    EXPECT_EQ(dialogs.calls().last().style, MessageDialogs::StyleInformation);
    // The unchanged file still takes the source's time, moving from 10:00 to 11:00.
    EXPECT_EQ(QFileInfo(same).lastModified(), TempTree::at(11, 0, 0));
}

// A person's close during a copy is refused at first and carried out once the copy is over. The
// copy itself runs to its end, with the answer given in the question.
TEST_F(UpdateWindowTest, CloseDuringTheCopyWaitsForItThenStores) {
    // A newer target makes the copy ask; the window is closed from inside that question.
    const QString kept = tree.file("t/a.txt", "newer target", TempTree::at(12, 0, 0));
    showTarget("t");
    addRow(source("x/a.txt", "source"));
    ShellTools::SetReplaceHandler([this](QWidget*, const ReplaceQuestion&) {
        EXPECT_FALSE(window->close()) << "the close waits for the copy";
        EXPECT_TRUE(window->isVisible());
        return ReplaceAnswer::Yes;
    });
    ScriptedDialogs dialogs({MessageDialogs::AnswerOk});
    window->CopyCheckedFiles();
    EXPECT_EQ(readAll(kept), "source");
    EXPECT_EQ(infoText(), "コピー完了しました");
    // The question before the copy and the outcome after it. The system's close in the next test
    // leaves only the first.
    EXPECT_EQ(dialogs.calls().size(), 2) << "the outcome is still reported";

    // The postponed close gets a turn of the event loop before the window's state and the stored
    // settings are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(WindowTestSupport::storedSettings().value("FolderPath").toString(), tree.path("t"));
}

// Unlike a person's close, this one ends the copy early: the second pair is not asked about, both
// targets keep their content, and neither report nor outcome box appears. The settings are stored
// all the same.
TEST_F(UpdateWindowTest, ACloseNobodyWatchesEndsTheCopyWithoutAskingAnyone) {
    // Two newer targets make the copy ask twice; a signal's close comes during the first question.
    const QString first = tree.file("t/a.txt", "newer a", TempTree::at(12, 0, 0));
    const QString second = tree.file("t/b.txt", "newer b", TempTree::at(12, 0, 0));
    showTarget("t");
    addRow(source("x/a.txt", "source a"));
    addRow(source("x/b.txt", "source b"));
    int questions = 0;
    int reports = 0;
    ShellTools::SetReplaceHandler([&](QWidget*, const ReplaceQuestion&) {
        ++questions;
        window->CloseBySystem();
        return ReplaceAnswer::Cancel; // as the question's box answers when it is closed
    });
    ShellTools::SetCopyReportHandler([&](QWidget*, const CopyReport&) { ++reports; });
    // One answer, for the question before the copy. The replace question goes through its own
    // handler and is not counted in calls().
    ScriptedDialogs dialogs({MessageDialogs::AnswerOk});
    window->CopyCheckedFiles();

    EXPECT_EQ(questions, 1) << "nothing more is asked";
    EXPECT_EQ(reports, 0) << "no report waits for a reader";
    ASSERT_EQ(dialogs.calls().size(), 1) << "no outcome box either";
    EXPECT_EQ(readAll(first), "newer a");
    EXPECT_EQ(readAll(second), "newer b");
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(WindowTestSupport::storedSettings().value("FolderPath").toString(), tree.path("t"));
}

// A refusal at the first question leaves the marks and the info text as they were, unlike a failed
// copy, which clears the marks.
TEST_F(UpdateWindowTest, CancelAtTheQuestionChangesNothing) {
    const QString targetA = target("a.txt");
    showTarget("t");
    addRow(source("a.txt"));
    const QString infoBefore = infoText();

    ScriptedDialogs dialogs({MessageDialogs::AnswerCancel});
    window->CopyCheckedFiles();

    EXPECT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(infoText(), infoBefore);
    EXPECT_EQ(checkMarks(), QList<bool>{true});
    EXPECT_EQ(readAll(targetA), "old");
}

TEST_F(UpdateWindowTest, FailedCopyIsReportedAndStillClearsTheMarks) {
    const QString targetA = target("a.txt");
    target("b.txt");
    showTarget("t");
    addRow(source("a.txt"));
    // The file is removed after its row is added, so the copy meets a checked row whose source no
    // longer exists.
    const QString vanished = source("b.txt");
    addRow(vanished);
    ASSERT_TRUE(QFile::remove(vanished));

    // No scripted answers, only the fallback: every box gets OK, however many the failure brings
    // up.
    ScriptedDialogs dialogs({}, MessageDialogs::AnswerOk);
    window->CopyCheckedFiles();

    ASSERT_EQ(copyFailures.size(), 1);
    EXPECT_EQ(copyFailures[0].source, vanished);
    EXPECT_EQ(readAll(targetA), "new") << "the other pair is still copied";
    EXPECT_EQ(infoText(), "コピー失敗、または中断しました");
    ASSERT_FALSE(dialogs.calls().isEmpty());
    // One file in the trash, the old a.txt. The failed pair replaced nothing, so it does not
    // count.
    EXPECT_EQ(dialogs.calls().last().message,
              "コピー失敗、または中断しました\n" + ShellTools::TrashedFilesText(1));
    EXPECT_EQ(dialogs.calls().last().style, MessageDialogs::StyleExclamation);
    EXPECT_EQ(dialogs.calls().last().title, ExeName);
    // The failed row loses its mark too, so a second attempt needs it checked again.
    EXPECT_EQ(checkMarks(), (QList<bool>{false, false}));
}

// Declining a replace is the user's decision: nothing failed, so the outcome is success.
TEST_F(UpdateWindowTest, DecliningAReplaceStillReportsACompleteCopy) {
    // Only one target is newer than its source, so No and NoToAll must end alike: a.txt copied,
    // b.txt skipped.
    for (const ReplaceAnswer answer : {ReplaceAnswer::No, ReplaceAnswer::NoToAll}) {
        copySkipped.clear();
        replaceAnswer = answer;
        // Written anew in each round, because the round before left the copied content in it.
        const QString older = target("a.txt");
        const QString newer = tree.file("t/b.txt", "newer", TempTree::at(12, 0, 0));
        showTarget("t");
        addRow(source("a.txt"));
        addRow(source("b.txt"));

        ScriptedDialogs dialogs({MessageDialogs::AnswerOk});
        window->CopyCheckedFiles();

        EXPECT_EQ(readAll(older), "new");
        EXPECT_EQ(readAll(newer), "newer");
        EXPECT_TRUE(copyFailures.isEmpty());
        // A declined pair arrives in the report's skipped list and not among the failures, and
        // this is what keeps the outcome a success.
        ASSERT_EQ(copySkipped.size(), 1);
        EXPECT_EQ(copySkipped[0].target, newer);
        EXPECT_EQ(infoText(), "コピー完了しました");
        ASSERT_FALSE(dialogs.calls().isEmpty());
        EXPECT_EQ(dialogs.calls().last().message,
                  "コピー完了しました\n" + ShellTools::TrashedFilesText(1));
        EXPECT_EQ(dialogs.calls().last().style, MessageDialogs::StyleInformation);
        // Leaves the next round with its own two rows alone.
        window->lsvFind->removeAllRows();
    }
}

// Pairs are formed from the folder shown when the copy starts, not from the one shown when the
// rows were added. t2 holds only b.txt, so a.txt finds no namesake there and is neither copied nor
// created.
TEST_F(UpdateWindowTest, CopyFollowsATargetFolderChangedAfterTheSearch) {
    const QString firstA = target("a.txt");
    const QString firstB = target("b.txt");
    const QString secondB = tree.file("t2/b.txt", "old", TempTree::at(10, 0, 0));
    showTarget("t");
    addRow(source("a.txt"));
    addRow(source("b.txt"));
    showTarget("t2");

    ScriptedDialogs dialogs({MessageDialogs::AnswerOk});
    window->CopyCheckedFiles();

    EXPECT_EQ(readAll(secondB), "new");
    EXPECT_FALSE(QFile::exists(tree.path("t2/a.txt")));
    EXPECT_EQ(readAll(firstA), "old");
    EXPECT_EQ(readAll(firstB), "old");
    EXPECT_EQ(infoText(), "コピー完了しました");
}

// The folders the trees show now are the ones every command takes: the search's root, the pair
// the Start command records, the batch file's and the copy's targets, and what the unload stores.
TEST_F(UpdateWindowTest, EveryCommandTakesTheFoldersTheTreesShowNow) {
    const QString first = target("a.txt");
    const QString second = tree.file("t2/a.txt", "old", TempTree::at(10, 0, 0));
    // Each root has an a.txt with content of its own, so the bytes in the target tell which root
    // was searched.
    source("r1/x/a.txt", "from the first root");
    const QString found = source("r2/y/a.txt", "from the second root");
    showTarget("t");
    ASSERT_TRUE(window->trvFind->setPath(tree.path("s/r1")));
    window->StartCommand();
    ASSERT_EQ(window->lsvFind->rowCount(), 1);

    // The user picks two other folders in the trees.
    showTarget("t2");
    ASSERT_TRUE(window->trvFind->setPath(tree.path("s/r2")));
    EXPECT_EQ(text(Panel::Find), tree.path("s/r2"));
    window->StartCommand();
    // Still one row: the second search replaces the first one's result and does not add to it.
    ASSERT_EQ(window->lsvFind->rowCount(), 1);
    EXPECT_EQ(window->lsvFind->rowKey(0), found);
    // An entry is the target folder and the search folder joined by an arrow, with the latest pair
    // first.
    EXPECT_EQ(window->recentPairs()->entries().value(0),
              tree.path("t2") + QChar(0x2192) + tree.path("s/r2"));

    ScriptedDialogs dialogs({MessageDialogs::AnswerOk});
    // Runs before the copy because the copy clears the marks, and this command takes the checked
    // rows as well.
    window->CreateBatchFile();
    EXPECT_TRUE(
        readAll(scriptPath()).contains("'" + found.toUtf8() + "' '" + second.toUtf8() + "'"));
    window->CopyCheckedFiles();
    EXPECT_EQ(readAll(second), "from the second root");
    EXPECT_EQ(readAll(first), "old");

    // The settings are written when the window unloads, so it has to be closed before they are
    // read.
    closeByProgram();
    const QSettings stored = WindowTestSupport::storedSettings();
    EXPECT_EQ(stored.value("FolderPath").toString(), tree.path("t2"));
    EXPECT_EQ(stored.value("FindPath").toString(), tree.path("s/r2"));
}

TEST_F(UpdateWindowTest, CopyWhileMinimizedShowsItsStepsInTheCaption) {
    target("a.txt");
    showTarget("t");
    addRow(source("a.txt"));
    window->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(window->isMinimized());

    // Attached after the window is minimized, so the list holds only what the copy itself causes.
    WindowTrace trace(window.get());
    ScriptedDialogs dialogs({MessageDialogs::AnswerOk});
    window->CopyCheckedFiles();

    // Disabled only around building the lists; the target list's re-read shows its own texts.
    EXPECT_EQ(trace.events, (QStringList{"caption コピー中...", "disabled", "enabled",
                                         "caption ファイル検索中...", "caption ファイル検索終了",
                                         "caption コピー完了しました"}));
    EXPECT_TRUE(window->isEnabled());
}

// An empty result list is no error: the copy still asks, finishes and reports success.
TEST_F(UpdateWindowTest, CopyWithNoRowStillRunsEveryStep) {
    target("a.txt");
    showTarget("t");
    ScriptedDialogs dialogs({MessageDialogs::AnswerOk});
    window->CopyCheckedFiles();
    EXPECT_EQ(infoText(), "コピー完了しました");
    ASSERT_FALSE(dialogs.calls().isEmpty());
    EXPECT_EQ(dialogs.calls().last().style, MessageDialogs::StyleInformation);
}

TEST_F(UpdateWindowTest, BatchFileHoldsOneLinePerExactPair) {
    target("a.txt");
    target("b.txt");
    target("c.txt");
    target("d.txt");
    target(QString::fromUtf8("日本.txt"));
    tree.file("t/100%.txt", "old", TempTree::at(10, 0, 0));
    showTarget("t");
    const QString a = source("1/a.txt");
    const QString b1 = source("2/b.txt");
    const QString b2 = source("3/b.txt");
    // Differs from c.txt only in case. The shell script gets a line for it, the batch file does
    // not, and the message counts it.
    const QString upper = source("4/C.TXT");
    addRow(upper);
    // Unchecked, so it must appear in neither file and must not be counted in the message.
    addRow(source("5/d.txt"), false);
    const QString jp = source(QString::fromUtf8("6/日本.txt"));
    const QString percent = source("7/100%.txt");
    for (const QString& path : {a, b1, b2, jp, percent})
        addRow(path);
    window->setXOption("/Y");
    window->setWindowState(Qt::WindowMinimized);
    const QString caption = window->windowTitle();

    // The interpreter's form of a path: "Z:" and "\\" for "/".
    auto z = [](const QString& path) { return "Z:" + QString(path).replace(u'/', u'\\').toUtf8(); };
    const QString folder = folderText();
    // /D makes XCOPY skip a source that is not newer than its target, and the window's extra
    // option follows it. Lines end in CRLF.
    auto line = [](const QByteArray& from, const QByteArray& to) {
        return "XCOPY \"" + from + "\" \"" + to + "\" /D /Y\r\n";
    };
    // Lines follow row order, and the two b.txt sources each get one to the same target. A percent
    // sign is doubled because a batch file reads a single one as the start of a variable. The
    // Japanese name takes four bytes here, while the script holds it in UTF-8.
    const QByteArray expected =
        line(z(a), z(folder + "/a.txt")) + line(z(b1), z(folder + "/b.txt")) +
        line(z(b2), z(folder + "/b.txt")) +
        line(z(tree.path("s/6/")) + "\x93\xfa\x96\x7b.txt", z(folder) + "\\\x93\xfa\x96\x7b.txt") +
        line(z(tree.path("s/7/100%%.txt")), z(folder + "/100%%.txt")) + "PAUSE\r\n";
    // The -u option matches /D, and -- keeps a path from being read as an option. A failing cp
    // only sets the flag, so the lines after it still run and the exit status tells of the failure
    // at the end.
    auto cp = [](const QString& from, const QString& to) {
        return "cp --preserve=timestamps -u -- '" + from.toUtf8() + "' '" + to.toUtf8() +
               "' || failed=1\n";
    };
    const QByteArray head = "#!/bin/sh\n"
                            "# Zelvo が作成しました。すべての行の cp を実行し、すべて成功すれば "
                            "0、ひとつでも失敗すれば 1 "
                            "で終わります。\n"
                            "# 標準入力が端末のときだけ、終わる前に Enter キーを待ちます。\n"
                            "failed=0\n";
    // Zelvo.sh pairs as the copy does: C.TXT goes over c.txt there, not in Zelvo.bat.
    const QByteArray script =
        head + cp(upper, folder + "/c.txt") + cp(a, folder + "/a.txt") + cp(b1, folder + "/b.txt") +
        cp(b2, folder + "/b.txt") + cp(jp, folder + QString::fromUtf8("/日本.txt")) +
        cp(percent, folder + "/100%.txt") +
        "if [ -t 0 ]; then printf '%s' '続行するには Enter キーを押してください . . . '; read -r "
        "_; "
        "fi\n"
        "exit \"$failed\"\n";

    ScriptedDialogs dialogs;
    window->CreateBatchFile();
    EXPECT_EQ(readAll(batchPath()), expected);
    EXPECT_EQ(readAll(scriptPath()), script);
    EXPECT_EQ(infoText(), "バッチファイルを作成しました");
    ASSERT_EQ(dialogs.calls().size(), 1);
    // Only C.TXT is counted. Leaving it out keeps the information style, while the name with a
    // quote in a later test brings the exclamation style.
    EXPECT_EQ(
        dialogs.calls()[0].message,
        "バッチファイルを作成しました\n大文字小文字が違う 1 件は Zelvo.bat に書きませんでした。");
    EXPECT_EQ(dialogs.calls()[0].style, MessageDialogs::StyleInformation);
    EXPECT_EQ(dialogs.calls()[0].title, QString());
    EXPECT_EQ(window->windowTitle(), caption) << "the caption stays while minimized";
    // Writing the files leaves the marks alone. Index 1 is d.txt, which was added unchecked.
    EXPECT_EQ(checkMarks(), (QList<bool>{true, false, true, true, true, true, true}));

    // Again: the files are replaced, with the same content.
    window->CreateBatchFile();
    // The same bytes again, so the second run did not append to the first run's files.
    EXPECT_EQ(readAll(batchPath()), expected);
    EXPECT_EQ(readAll(scriptPath()), script);
}

TEST_F(UpdateWindowTest, BatchFileMakesTheDesktopFolderAndNamesWhatItLeftOut) {
    // Must stay before the removal: QDir with an empty path means the current directory, which
    // would then be deleted.
    ASSERT_FALSE(frmZelvo::GetDesktopPath().isEmpty());
    QDir(frmZelvo::GetDesktopPath()).removeRecursively();
    target("a.txt");
    // A double quote is allowed in a file name here but can't stand inside a quoted XCOPY
    // argument, so this pair is left out of the batch file and named in the message.
    target("q\"uote.txt");
    showTarget("t");
    const QString quoted = source("q\"uote.txt");
    addRow(quoted);
    addRow(source("a.txt"));

    ScriptedDialogs dialogs;
    window->CreateBatchFile();
    auto z = [](const QString& path) { return "Z:" + QString(path).replace(u'/', u'\\').toUtf8(); };
    // With no extra option set, the space after /D is still written.
    EXPECT_EQ(readAll(batchPath()), "XCOPY \"" + z(tree.path("s/a.txt")) + "\" \"" +
                                        z(folderText() + "/a.txt") + "\" /D \r\nPAUSE\r\n");
    // The script's quoting holds the quote.
    EXPECT_TRUE(readAll(scriptPath())
                    .contains("-- '" + quoted.toUtf8() + "' '" + folderText().toUtf8() +
                              "/q\"uote.txt' || failed=1\n"));
    EXPECT_EQ(infoText(), "バッチファイルを作成しました");
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].style, MessageDialogs::StyleExclamation);
    EXPECT_TRUE(dialogs.calls()[0].message.contains("1 件"));
    EXPECT_TRUE(dialogs.calls()[0].message.contains(quoted));
}

TEST_F(UpdateWindowTest, BatchFileThatCannotBeWrittenSaysSo) {
    target("a.txt");
    showTarget("t");
    addRow(source("a.txt"));
    // A folder where one file should go; the other file keeps its earlier content.
    for (const auto& [blocked, other] :
         {std::pair(batchPath(), scriptPath()), std::pair(scriptPath(), batchPath())}) {
        SCOPED_TRACE(blocked.toStdString());
        // In the second round this path holds the plain file that the first round wrote as its
        // earlier content, and mkpath could not make a folder over it.
        QFile::remove(blocked);
        ASSERT_TRUE(QDir().mkpath(blocked));
        QFile earlier(other);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
        // Closed before the command runs, so the bytes are on disk and not still in the buffer.
        earlier.close();

        ScriptedDialogs dialogs;
        window->CreateBatchFile();
        EXPECT_TRUE(QFileInfo(blocked).isDir());
        // The two files are replaced together or not at all: whichever one is blocked, the other
        // keeps its old content.
        EXPECT_EQ(readAll(other), "earlier");
        EXPECT_EQ(infoText(), "バッチファイルを作成できませんでした");
        ASSERT_EQ(dialogs.calls().size(), 1);
        EXPECT_EQ(dialogs.calls()[0].style, MessageDialogs::StyleExclamation);
        EXPECT_FALSE(dialogs.calls()[0].message.contains("作成しました"));
        EXPECT_TRUE(dialogs.calls()[0].message.contains(blocked));
        // The folder has to go, because the next round opens this same path as a file for writing.
        QDir(blocked).removeRecursively();
    }
}

} // namespace
