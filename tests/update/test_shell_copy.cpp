// The copy as the window uses it: the replace question, the progress dialog and its report, and
// ShellTools::CopyFiles end to end with its questions and report answered through the seams.
#include "update/ShellCopy.h"

#include "components/application/MessageDialogs.h"
#include "components/files/paths/FileNames.h"
#include "support/CopyTestSupport.h"
#include "support/ScriptedDialogs.h"
#include "support/TempTree.h"
#include "update/CopyProgressDialog.h"
#include "update/ReplaceConfirmation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CopyTestSupport;

// Text and buttons are checked apart, and each answer gets a fresh dialog because a click closes
// it and fixes its answer.
TEST(ReplaceConfirmation, ShowsBothFilesAndAnswersByItsButtons) {
    ReplaceQuestion question;
    question.source = "/new/a.txt";
    question.target = "/work/a.txt";
    question.sourceSize = 1234567;
    question.targetSize = 89;
    question.sourceModified = QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0));
    question.targetModified = QDateTime(QDate(2024, 5, 2), QTime(11, 30, 15));

    // Sizes carry thousands separators, so 1234567 must show as 1,234,567, and times are shown
    // down to the second.
    const QString text = ReplaceQuestionText(question);
    for (const char* part : {"a.txt", "新しい", "/new/a.txt", "/work/a.txt", "1,234,567 バイト",
                             "89 バイト", "2024/05/01 10:00:00", "2024/05/02 11:30:15"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << " in " << text.toStdString();
    // Half a second later is still 10:00:00 on display, so the two times would look alike; the
    // text has to call them the same instead of naming one as newer.
    question.targetModified = question.sourceModified.addMSecs(500);
    EXPECT_TRUE(ReplaceQuestionText(question).contains("同じ日時"));
    // A name in code page 932 bytes is named as it shows.
    ReplaceQuestion cp932 = question;
    // The second byte of the first character is 0x5c, the ASCII backslash, so code that reads this
    // name byte by byte would split the character there.
    cp932.target = FileNames::fromBytes("/work/\x83\x5c\x83\x74\x83\x67.txt");
    EXPECT_TRUE(ReplaceQuestionText(cp932).contains(QString::fromUtf8("/work/ソフト.txt")));

    struct Row {
        ReplaceAnswer answer;
        const char* caption;
    };
    const Row rows[] = {{ReplaceAnswer::Yes, "はい"},
                        {ReplaceAnswer::YesToAll, "すべてはい"},
                        {ReplaceAnswer::No, "いいえ"},
                        {ReplaceAnswer::NoToAll, "すべていいえ"},
                        {ReplaceAnswer::Cancel, "キャンセル"}};
    for (const Row& row : rows) {
        ReplaceConfirmation dialog(question);
        EXPECT_EQ(dialog.windowTitle(), "上書きの確認");
        EXPECT_EQ(dialog.message(), ReplaceQuestionText(question));
        dialog.show();
        QPushButton* button = dialog.button(row.answer);
        // An ASSERT, since the lines below dereference the pointer.
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), QString::fromUtf8(row.caption));
        button->click();
        EXPECT_EQ(dialog.answer(), row.answer) << row.caption;
        EXPECT_FALSE(dialog.isVisible());
    }
    ReplaceConfirmation closed(question);
    closed.show();
    // Leaving without pressing a button must count as Cancel, never as a consent to replace.
    closed.reject(); // Esc and the close box
    EXPECT_EQ(closed.answer(), ReplaceAnswer::Cancel);
}

// The cancel click is made from inside a progress signal, while the first pair is still being
// copied, and what is left on disk is checked once the copier has finished.
TEST(CopyProgressDialog, FollowsTheCopyAndItsCancelButtonStopsIt) {
    TempTree tree;
    // 48 MiB, so that progress is reported while the first pair is still uncounted; the expected
    // "0 / 2" below depends on that.
    const QString s1 = makeFile(tree.path("src/1.bin"), randomBytes(48 << 20), Base + 10);
    const QString s2 = makeFile(tree.path("src/2.txt"), "new 2", Base + 10);
    const QString t1 = makeFile(tree.path("dst/1.bin"), "old 1", Base);
    const QString t2 = makeFile(tree.path("dst/2.txt"), "old 2", Base);

    FileCopier copier;
    CopyProgressDialog dialog(&copier);
    EXPECT_EQ(dialog.windowTitle(), "コピー中");
    EXPECT_EQ(dialog.cancelButton()->text(), "キャンセル");
    QString seenFile;
    QString seenFiles;
    // Connected after the dialog, so the dialog has shown this progress when the click comes.
    QObject::connect(&copier, &FileCopier::progress, &dialog, [&] {
        // Only the first progress signal is used: a later one would overwrite the texts seen and
        // click again.
        if (seenFile.isEmpty()) {
            seenFile = dialog.currentText();
            seenFiles = dialog.filesText();
            dialog.cancelButton()->click();
        }
    });
    QEventLoop loop;
    // Connected before start, because a finished signal that came with no connection would leave
    // exec below waiting for ever.
    QObject::connect(&copier, &FileCopier::finished, &loop, &QEventLoop::quit);
    dialog.show();
    copier.start({{s1, t1}, {s2, t2}});
    loop.exec();

    EXPECT_EQ(seenFile, s1);
    EXPECT_EQ(seenFiles, "ファイル: 0 / 2");
    EXPECT_TRUE(copier.wasCancelled());
    EXPECT_FALSE(dialog.cancelButton()->isEnabled());
    EXPECT_EQ(contentOf(t2), "old 2") << "the pair after the cancel is not started";
    const QByteArray first = contentOf(t1);
    // The cancel may take effect before or after the first file is put in place, so the old
    // content and the whole new content are both right; a partly written target is not.
    EXPECT_TRUE(first == "old 1" || first == contentOf(s1));
    EXPECT_TRUE(temporariesIn(tree.path("dst")).isEmpty());
}

// The copier is never started here: the report is built by hand, so each count and row can be
// checked without a real copy.
TEST(CopyProgressDialog, ListsTheFailuresApartFromTheSkippedPairs) {
    FileCopier copier;
    CopyProgressDialog dialog(&copier);
    dialog.show();
    CopyReport report;
    report.copied = 3;
    // Each entry is given as source, target, reason, while the list shows the target in its first
    // column, the source in the second and the reason in the third.
    report.failures = {
        {"/s/a.txt", "/t/a.txt", "コピー先に書き込めません (Read-only file system)"},
        {"/s/b.txt", "/t/b.txt", "コピー元を開けません (No such file or directory)"}};
    report.skipped = {{"/s/c.txt", "/t/c.txt", "kept"}};
    report.trashed = 3;
    report.trashedElsewhere = 1;
    dialog.showReport(report);
    EXPECT_TRUE(dialog.isReporting());
    EXPECT_EQ(dialog.windowTitle(), "コピーの結果");
    for (const char* line :
         {"3 件のファイルをコピーしました", "2 件のファイルをコピーできません",
          "置き換えた 3 件の元のファイルはごみ箱にあります", "そのうち 1 件は",
          "ホームのごみ箱へ複製しました", "1 件のファイルは置き換えずにスキップしました"})
        EXPECT_TRUE(dialog.summaryText().contains(QString::fromUtf8(line)))
            << dialog.summaryText().toStdString();
    QTreeWidget* list = dialog.failureList();
    // The count is asserted first because topLevelItem gives null for a row that is not there.
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(0), "/t/a.txt");
    EXPECT_EQ(list->topLevelItem(0)->text(1), "/s/a.txt");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "コピー元を開けません (No such file or directory)");
    ASSERT_EQ(dialog.skippedList()->topLevelItemCount(), 1);
    EXPECT_EQ(dialog.skippedList()->topLevelItem(0)->text(0), "/t/c.txt");
    EXPECT_TRUE(dialog.skippedList()->isVisibleTo(&dialog));

    // The same dialog gets a second report, which has to replace the first one completely,
    // including the list and the summary line that no longer apply.
    report.skipped.clear();
    dialog.showReport(report);
    EXPECT_FALSE(dialog.skippedList()->isVisibleTo(&dialog)) << "no empty list is shown";
    EXPECT_FALSE(dialog.summaryText().contains(QString::fromUtf8("スキップ")));
    dialog.reject();
    EXPECT_FALSE(dialog.isVisible());
}

// The unit changes at powers of 1024: 1023 stays in bytes, and 1536 / 1024 gives 1.5 KB. Larger
// units show one decimal, even when it is zero.
TEST(CopyProgressDialog, ByteCounts) {
    EXPECT_EQ(ByteCountText(0), "0 バイト");
    EXPECT_EQ(ByteCountText(1023), "1023 バイト");
    EXPECT_EQ(ByteCountText(1536), "1.5 KB");
    EXPECT_EQ(ByteCountText(200ll << 20), "200.0 MB");
    // The ll suffix is needed, since 3 << 30 is 3221225472 and does not fit a 32-bit int.
    EXPECT_EQ(ByteCountText(3ll << 30), "3.0 GB");
}

// CopyFiles end to end, its questions and its report answered through the seams.
class CopyFilesTest : public ::testing::Test {
protected:
    // Both handlers capture this fixture. The first notes which target was asked about and gives
    // the answer the test has set; the second keeps each report for the checks.
    void SetUp() override {
        ShellTools::SetReplaceHandler([this](QWidget*, const ReplaceQuestion& question) {
            m_asked.append(question.target);
            return m_answer;
        });
        ShellTools::SetCopyReportHandler(
            [this](QWidget*, const CopyReport& report) { m_reports.append(report); });
    }
    // googletest builds a new fixture for every test, so a handler left in place would point to a
    // destroyed object.
    void TearDown() override {
        ShellTools::SetReplaceHandler({});
        ShellTools::SetCopyReportHandler({});
    }
    // Builds the double-NUL form: each path ends in a NUL and one more closes the list, so {"a",
    // "b"} becomes a, NUL, b, NUL, NUL.
    static QString list(const QStringList& paths) {
        QString text;
        for (const QString& path : paths)
            text += path + QChar(u'\0');
        return text + QChar(u'\0');
    }

    TempTree m_tree;
    // Read at the moment of the question, so a test can change it between calls without setting
    // the handler again.
    ReplaceAnswer m_answer = ReplaceAnswer::Yes;
    QStringList m_asked;
    QList<CopyReport> m_reports;
};

// Keeping a newer target is the user's choice, not a failure: only a cancel answers non-zero,
// with the shell's numbers over its interface of two lists.
TEST_F(CopyFilesTest, SucceedsWhenEveryPairWasCopiedOrKeptByChoice) {
    struct Row {
        const char* name;
        ReplaceAnswer answer;
        int result;
        int skipped;
    };
    // A refusal gives 0 with one skipped pair; a cancel gives 2, and its pair is not listed as
    // skipped.
    const Row rows[] = {
        {"yes", ReplaceAnswer::Yes, 0, 0},
        {"no", ReplaceAnswer::No, 0, 1},
        {"no to all", ReplaceAnswer::NoToAll, 0, 1},
        {"cancel", ReplaceAnswer::Cancel, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_answer = row.answer;
        m_asked.clear();
        m_reports.clear();
        // Written anew for every row, because the row before may have replaced both targets. The
        // first target is 10 seconds older than its source and is replaced unasked; the second is
        // 10 seconds newer and raises the question.
        const QString s1 = makeFile(m_tree.path("src/a.txt"), "new a", Base + 10);
        const QString s2 = makeFile(m_tree.path("src/b.txt"), "new b", Base + 10);
        const QString t1 = makeFile(m_tree.path("dst/a.txt"), "old a", Base);
        const QString t2 = makeFile(m_tree.path("dst/B.TXT"), "newer b", Base + 20);

        const int result = ShellTools::CopyFiles(list({s1, s2}), list({t1, t2}), 0, nullptr);

        // Exactly one question, and about the newer target only.
        EXPECT_EQ(m_asked, QStringList{t2});
        EXPECT_EQ(result, row.result);
        // Holds for the cancel row too: a pair copied before the cancel stays copied.
        EXPECT_EQ(contentOf(t1), "new a");
        EXPECT_EQ(contentOf(t2), row.answer == ReplaceAnswer::Yes ? "new b" : "newer b");
        // One report comes for every outcome, also after a cancel; the size is asserted because
        // the next lines index into the list.
        ASSERT_EQ(m_reports.size(), 1);
        EXPECT_TRUE(m_reports[0].failures.isEmpty()) << "a kept target is no failure";
        ASSERT_EQ(m_reports[0].skipped.size(), row.skipped);
        if (row.skipped) {
            EXPECT_EQ(m_reports[0].skipped[0].target, t2);
        }
    }
}

TEST_F(CopyFilesTest, ReportsFailuresAndBadListsWithoutCopying) {
    const QString s1 = makeFile(m_tree.path("src/a.txt"), "new a", Base + 10);
    const QString t1 = makeFile(m_tree.path("dst/a.txt"), "old a", Base);
    const QString missing = m_tree.path("src/none.txt");
    const QString t2 = makeFile(m_tree.path("dst/none.txt"), "old none", Base);

    // A lone NUL is an empty list, and two of them are a success with nothing to report.
    EXPECT_EQ(ShellTools::CopyFiles(QString(QChar(u'\0')), QString(QChar(u'\0')), 0, nullptr), 0);
    EXPECT_TRUE(m_reports.isEmpty());

    // Two sources against one target cannot be paired, so the call fails as a whole, with a report
    // that carries a reason, before the first file is touched.
    EXPECT_EQ(ShellTools::CopyFiles(list({s1, missing}), list({t1}), 0, nullptr), 1);
    ASSERT_EQ(m_reports.size(), 1);
    // value(0) gives an empty entry when there are no failures, so the check fails instead of
    // reading past the end.
    EXPECT_FALSE(m_reports[0].failures.value(0).reason.isEmpty());
    EXPECT_EQ(contentOf(t1), "old a") << "mismatched lists copy nothing";

    // The pair that cannot be copied comes first, to show that a failure does not stop the pairs
    // after it and leaves its own target as it was.
    EXPECT_EQ(ShellTools::CopyFiles({{missing, t2}, {s1, t1}}, nullptr),
              ShellTools::CopyResult::Failed);
    ASSERT_EQ(m_reports.size(), 2);
    ASSERT_EQ(m_reports[1].failures.size(), 1);
    EXPECT_EQ(m_reports[1].failures[0].source, missing);
    EXPECT_EQ(contentOf(t1), "new a");
    EXPECT_EQ(contentOf(t2), "old none");
}

// Where no trash can take the old files, one message box asks before anything is replaced.
TEST_F(CopyFilesTest, WhereNoTrashCanBeHadAMessageBoxAsksOnce) {
    // The environment belongs to the whole process, so the value is kept here and put back right
    // after the copy.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    for (const int answer : {MessageDialogs::AnswerYes, MessageDialogs::AnswerNo}) {
        SCOPED_TRACE(answer);
        m_reports.clear();
        TempTree tree;
        // Declared after the tree and so destroyed before it, which ends the mount object while
        // its folder still exists.
        TmpfsMount mount(tree.path("m"), "size=4m");
        if (!mount.mounted())
            GTEST_SKIP() << mount.why();
        // A plain file takes the name of the volume's own trash folder, so that folder cannot be
        // made on this mount.
        makeFile(tree.path(QStringLiteral("m/.Trash-%1").arg(::geteuid())), "in the way", Base);
        // The data folder is a plain file as well, which rules out the home trash as the fallback.
        qputenv("XDG_DATA_HOME", enc(makeFile(tree.path("not-a-folder"), "", Base)));
        const QString s1 = makeFile(tree.path("src/a.txt"), "new a", Base + 10);
        const QString s2 = makeFile(tree.path("src/b.txt"), "new b", Base + 10);
        // Both targets are older than their sources, so the question about newer files does not
        // arise and the trash question is the only one.
        const QString t1 = makeFile(tree.path("m/a.txt"), "old a", Base);
        const QString t2 = makeFile(tree.path("m/b.txt"), "old b", Base);

        // One scripted answer for two files, as the question has to cover both at once.
        ScriptedDialogs dialogs({answer});
        const ShellTools::CopyResult result = ShellTools::CopyFiles({{s1, t1}, {s2, t2}}, nullptr);
        // Restored before the assertions, since a failing ASSERT leaves the test at once and would
        // skip it.
        qputenv("XDG_DATA_HOME", dataHome);

        ASSERT_EQ(dialogs.calls().size(), 1);
        const ScriptedDialogs::Call& asked = dialogs.calls()[0];
        EXPECT_EQ(asked.style, MessageDialogs::StyleYesNo | MessageDialogs::DefaultSecond)
            << "Enter keeps the old files";
        EXPECT_EQ(asked.title, "Zelvo");
        // The message has to name every file that would be lost for good, and say trash and No in
        // words.
        for (const QString& part : {t1, t2, QStringLiteral("ごみ箱"), QStringLiteral("いいえ")})
            EXPECT_TRUE(asked.message.contains(part)) << part.toStdString();
        EXPECT_EQ(result, ShellTools::CopyResult::Succeeded)
            << "either answer is the user's choice";
        const bool yes = answer == MessageDialogs::AnswerYes;
        EXPECT_EQ(contentOf(t1), yes ? "new a" : "old a");
        EXPECT_EQ(contentOf(t2), yes ? "new b" : "old b");
        ASSERT_EQ(m_reports.size(), 1);
        // With Yes both files count as replaced without trash and none as skipped; with No it is
        // the other way round.
        EXPECT_EQ(m_reports[0].replacedWithoutTrash, yes ? 2 : 0);
        EXPECT_EQ(m_reports[0].skipped.size(), yes ? 0 : 2);
    }
    // A name that is no UTF-8 is shown as every other list shows it, not as raw escapes.
    const QString question = ShellTools::NoTrashQuestionText({FileNames::fromBytes("/m/caf\xe9")});
    EXPECT_TRUE(question.contains("/m/caf\\xE9")) << question.toStdString();
    EXPECT_FALSE(FileNames::hasEscapes(question));
}

// A FAT file system keeps times in 2-second steps: a copy there whose time was rounded has
// still kept it, and counts as copied.
TEST_F(CopyFilesTest, ACopyOntoFatWithItsTwoSecondStepSucceeds) {
    const QString image = m_tree.path("stick.img");
    {
        // The inner scope closes the file before mkfs opens it. resize sets the 16 MiB length
        // without writing data.
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(16 << 20));
    }
    struct Maker {
        const char* program;
        QStringList arguments;
        const char* type;
    };
    // Tried in order, and the first one that succeeds decides the type to mount.
    const Maker makers[] = {{"mkfs.vfat", {image}, "vfat"}, {"mkfs.exfat", {image}, "exfat"}};
    const char* type = nullptr;
    for (const Maker& maker : makers) {
        QProcess make;
        make.start(maker.program, maker.arguments);
        // waitForFinished is false when the program could not be started, so a tool that is not
        // installed just leads to the next one.
        if (make.waitForFinished() && make.exitStatus() == QProcess::NormalExit &&
            make.exitCode() == 0) {
            type = maker.type;
            break;
        }
    }
    if (!type) {
        GTEST_SKIP() << "neither mkfs.vfat (dosfstools) nor mkfs.exfat (exfatprogs) is available";
    }
    const QString dir = m_tree.dir("stick");
    QProcess mount;
    mount.start("mount", {"-t", type, "-o", "loop", image, dir});
    if (!mount.waitForFinished() || mount.exitStatus() != QProcess::NormalExit ||
        mount.exitCode() != 0) {
        GTEST_SKIP() << "cannot mount a " << type
                     << " image here (needs root, loop devices and the kernel's file system): "
                     << mount.readAllStandardError().trimmed().toStdString();
    }
    // Made only after the mount succeeded, so the destructor unmounts on every way out from here,
    // a failed ASSERT included, and before the fixture removes the tree. MNT_DETACH lets go even
    // when something still uses the folder.
    const struct Unmount {
        QByteArray dir;
        ~Unmount() { ::umount2(dir.constData(), MNT_DETACH); }
    } unmount{enc(dir)};

    // The source time has an extra half second, which a 2-second step cannot hold, so on vfat the
    // copy's time must differ from it.
    const QString source = makeFile(m_tree.path("src/a.txt"), "new a", Base + 11, 500000000);
    const QString target = makeFile(dir + "/a.txt", "old a", Base);

    EXPECT_EQ(ShellTools::CopyFiles({{source, target}}, nullptr),
              ShellTools::CopyResult::Succeeded);

    ASSERT_EQ(m_reports.size(), 1);
    EXPECT_TRUE(m_reports[0].failures.isEmpty())
        << m_reports[0].failures.value(0).reason.toStdString();
    EXPECT_EQ(contentOf(target), "new a");
    const qint64 kept = statOf(target).st_mtim.tv_sec;
    // One second of slack covers either parity of Base: rounded down to an even second, Base + 11
    // becomes Base + 10 when Base is even and stays Base + 11 when it is odd.
    EXPECT_LE(qAbs(kept - (Base + 11)), 1) << kept;
    if (QByteArray(type) == "vfat") {
        EXPECT_EQ(kept % 2, 0) << "vfat keeps even seconds only, so the step was met";
    }
}
