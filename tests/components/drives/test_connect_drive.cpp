// The network-drive dialog: what it hands gio and what it shows of the outcome, with a stand-in
// gio program that records its arguments and what it read, and the message when no gio is on the
// path.
#include "AppInfo.h"
#include "components/application/MessageDialogs.h"
#include "components/drives/ConnectDrive.h"
#include "components/drives/ConnectDriveDialog.h"
#include "components/drives/mounts/NetworkLocation.h"
#include "support/FakeGio.h"
#include "support/ScriptedDialogs.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// PATH set for the scope of one test and put back afterwards.
class ScopedPath final {
public:
    // The old value is read in the initialiser, before the body overwrites PATH; the other order
    // would save the test's own value and leave it set for later tests in this process.
    explicit ScopedPath(const QString& path)
        : m_saved(qgetenv("PATH")) {
        qputenv("PATH", path.toLocal8Bit());
    }
    ~ScopedPath() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

// The temporary folder starts out empty, so a PATH naming it alone offers no gio, whatever the
// machine has installed. `path` is declared after `empty` and so destroyed first: PATH is put back
// before the folder it names is removed.
TEST(ConnectDrive, WithoutGioSaysSoAndConnectsNothing) {
    QTemporaryDir empty;
    ScopedPath path(empty.path());
    ScriptedDialogs dialogs;

    EXPECT_FALSE(ShellTools::ConnectDrive(nullptr));
    // ASSERT, since the lines below index the first call and must not run on an empty list.
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].message, NetworkLocation::missingGioMessage());
    EXPECT_TRUE(dialogs.calls()[0].message.contains(QStringLiteral("gio")));
    EXPECT_EQ(dialogs.calls()[0].style, MessageDialogs::StyleExclamation);
    EXPECT_EQ(dialogs.calls()[0].title, QLatin1String(AppInfo::ExeName));
}

TEST(ConnectDrive, TheSeamAnswersInsteadOfTheDialog) {
    QWidget owner;
    QWidget* seen = nullptr;
    // The handler holds a reference to a local variable and stays installed until it is replaced.
    // The checks below are EXPECTs, which do not return on failure, so the reset at the end of the
    // test is reached even when one fails.
    ShellTools::SetConnectDriveHandler([&seen](QWidget* o) {
        seen = o;
        return true;
    });
    EXPECT_TRUE(ShellTools::ConnectDrive(&owner));
    EXPECT_EQ(seen, &owner);
    ShellTools::SetConnectDriveHandler({});
}

// Hands startMount over as a callable instead of calling it first, so that awaitMount decides when
// the mount begins. The pair it returns is read by the tests as whether the location was mounted
// and, if not, the reason.
std::pair<bool, QString> mount(ConnectDriveDialog& dialog) {
    return awaitMount(dialog, &ConnectDriveDialog::mountFinished, [&] { dialog.startMount(); });
}

// The location is fixed, so tests that use this differ only in their answers; an empty string
// leaves its box empty.
void enterCredentials(ConnectDriveDialog& dialog, const QString& user, const QString& domain,
                      const QString& password) {
    dialog.txtLocation->setText(QStringLiteral("smb://nas/share"));
    dialog.txtUser->setText(user);
    dialog.txtDomain->setText(domain);
    // A copy of its own, as typed text is: a literal's characters could not be overwritten.
    dialog.txtPassword->setText(QString(password.constData(), password.size()));
}

TEST(ConnectDriveDialog, AMountedLocationAcceptsTheDialog) {
    const FakeGio fake;
    ScriptedDialogs dialogs;
    ConnectDriveDialog dialog(nullptr, fake.program(0));
    // The blanks around the location are to go and the one inside is to stay.
    dialog.txtLocation->setText(QStringLiteral("  smb://server/my share "));
    const auto [mounted, reason] = mount(dialog);

    EXPECT_TRUE(mounted) << reason.toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Compared as a list, so the blank in "my share" must arrive inside a single argument; a
    // location split at the blank would give three entries instead of two.
    EXPECT_EQ(fake.loggedArguments(),
              QStringList({QStringLiteral("mount"), QStringLiteral("smb://server/my share")}));
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

// Both the location and the reason carry <b> tags, so any place that treated them as markup or
// altered them would show up in the comparisons.
TEST(ConnectDriveDialog, FailureShowsGiosReasonAndKeepsTheDialogOpenWithTheLocation) {
    const FakeGio fake;
    ScriptedDialogs dialogs;
    ConnectDriveDialog dialog(
        nullptr, fake.program({.exitCode = 2, .errorOutput = "gio: smb://nas/<b>x</b>/: Failed"}));
    dialog.txtLocation->setText(QStringLiteral("smb://nas/<b>x</b>"));
    const auto [mounted, reason] = mount(dialog);

    EXPECT_FALSE(mounted);
    EXPECT_EQ(reason, QStringLiteral("gio: smb://nas/<b>x</b>/: Failed"));
    EXPECT_EQ(dialog.lblMsg->text(), reason);
    // text() returns the string as it was set whatever the format, so the check above cannot tell
    // how the label renders it. QLabel's default, AutoText, guesses from the content and may take
    // tags for rich text.
    EXPECT_EQ(dialog.lblMsg->textFormat(), Qt::PlainText) << "shown as it came, not as markup";
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].message,
              NetworkLocation::failureMessage(QStringLiteral("smb://nas/<b>x</b>"), reason));
    EXPECT_EQ(dialogs.calls()[0].style, MessageDialogs::StyleExclamation);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.txtLocation->text(), QStringLiteral("smb://nas/<b>x</b>"));
    // The box is disabled while a mount runs, so it has to be enabled again before the user can
    // correct the location.
    EXPECT_TRUE(dialog.txtLocation->isEnabled());
}

TEST(ConnectDriveDialog, AnInvalidLocationNeverReachesGio) {
    const FakeGio fake;
    ScriptedDialogs dialogs;
    ConnectDriveDialog dialog(nullptr, fake.program(0));
    // Begins with a dash, so gio could take it for an option instead of a location.
    dialog.txtLocation->setText(QStringLiteral("-u smb://nas/x"));
    // Called directly and not through mount(): the refusal is settled before startMount returns,
    // so there is no outcome to wait for.
    dialog.startMount();

    EXPECT_FALSE(dialog.isMounting());
    // The fake program writes this log when it runs, so a missing file shows that it was never
    // started.
    EXPECT_FALSE(QFile::exists(fake.logPath()));
    EXPECT_EQ(dialog.lblMsg->text(), NetworkLocation::invalidLocationMessage());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST(ConnectDriveDialog, ThePasswordLeavesItsBoxAndReachesGiosInputAlone) {
    const FakeGio fake;
    ScriptedDialogs dialogs;
    // The fake asks in this order, and the answers must come back in the same order. The user name
    // is entered as " taro " and expected as "taro", so its outer blanks are dropped.
    ConnectDriveDialog dialog(nullptr,
                              fake.program({.questions = {"User: ", "Domain: ", "Password: "}}));
    enterCredentials(dialog, QStringLiteral(" taro "), QStringLiteral("OFFICE"), awkwardPassword());
    // Shares its characters with the box, so it shows whether the box's own were overwritten.
    const QString boxCharacters = dialog.txtPassword->text();
    const auto [mounted, reason] = mount(dialog);

    EXPECT_TRUE(mounted) << reason.toStdString();
    EXPECT_EQ(fake.loggedAnswers(),
              QStringList({QStringLiteral("taro"), QStringLiteral("OFFICE"), awkwardPassword()}));
    // A program's arguments can be read by other processes through the process list, which is why
    // the password may only travel through its input.
    EXPECT_FALSE(mentions(fake.loggedArguments(), awkwardPassword()));
    EXPECT_TRUE(dialog.txtPassword->text().isEmpty());
    // The length is unchanged and each character has become NUL, so the overwriting happened in
    // the shared buffer itself; writing to a detached copy would have left the password readable
    // here.
    EXPECT_EQ(boxCharacters, QString(awkwardPassword().size(), QChar(0)));
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

// The third question asks for the user a second time, which is how gio shows that it did not
// accept the first answers. The dialog then reports refusedMessage() as the reason.
TEST(ConnectDriveDialog, TurnedDownAnswersLeaveTheDialogOpenForAnotherTry) {
    const FakeGio fake;
    ScriptedDialogs dialogs;
    ConnectDriveDialog dialog(
        nullptr, fake.program({.exitCode = 2, .questions = {"User: ", "Password: ", "\nUser: "}}));
    enterCredentials(dialog, QStringLiteral("taro"), {}, awkwardPassword());
    const auto [mounted, reason] = mount(dialog);

    EXPECT_FALSE(mounted);
    EXPECT_EQ(reason, NetworkLocation::refusedMessage());
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].message,
              NetworkLocation::failureMessage(QStringLiteral("smb://nas/share"), reason));
    EXPECT_FALSE(dialogs.calls()[0].message.contains(awkwardPassword()));
    // Kept for another try, but for the password, which is typed again.
    EXPECT_EQ(dialog.txtUser->text(), QStringLiteral("taro"));
    EXPECT_TRUE(dialog.txtPassword->text().isEmpty());
    EXPECT_TRUE(dialog.txtPassword->isEnabled());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST(ConnectDriveDialog, CancelEndsARunningMountWithoutAMessage) {
    const FakeGio fake;
    ScriptedDialogs dialogs;
    // A program that hangs does not end by itself, so the mount is certain to be still running
    // when Cancel is clicked.
    ConnectDriveDialog dialog(nullptr, fake.program({.hang = true}));
    // Set up before the mount starts, so that no outcome can slip past uncounted.
    QSignalSpy outcomes(&dialog, &ConnectDriveDialog::mountFinished);
    dialog.txtLocation->setText(QStringLiteral("smb://nas/share"));
    // mount() would wait for mountFinished, the very signal that must not come here.
    dialog.startMount();
    ASSERT_TRUE(dialog.isMounting());
    EXPECT_FALSE(dialog.txtLocation->isEnabled());

    dialog.cmdCancel->click();
    EXPECT_FALSE(dialog.isMounting());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Runs the event loop for up to 200 ms, so that an outcome still queued after the cancel has
    // time to arrive and be counted.
    outcomes.wait(200);
    EXPECT_EQ(outcomes.count(), 0);
    EXPECT_TRUE(dialogs.calls().isEmpty());
}

TEST(ConnectDriveDialog, AnswersThatWouldSpillIntoTheNextQuestionNeverReachGio) {
    struct Row {
        const char* name;
        QString user;
        QString domain;
        QString password;
    };
    // U+3042 takes three bytes in UTF-8, so 85 of them make 255 bytes, one over the limit, though
    // only 85 characters. In the second row the line break would end the user name at "taro" and
    // leave "pw" to answer the next question.
    const Row rows[] = {
        {"a password over 254 bytes", QStringLiteral("taro"), {}, QString(85, QChar(0x3042))},
        {"a user name with a line break", QStringLiteral("taro\npw"), {}, QStringLiteral("pw")},
        {"a domain with a NUL", {}, QStringLiteral("OFFICE") + QChar(0), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new fake for each row, so the log looked for below can only come from this row's
        // dialog.
        const FakeGio fake;
        ScriptedDialogs dialogs;
        // There is no domain question here, yet the row with a bad domain is refused too, because
        // the answers are checked before gio is started.
        ConnectDriveDialog dialog(nullptr, fake.program({.questions = {"User: ", "Password: "}}));
        enterCredentials(dialog, row.user, row.domain, row.password);
        dialog.startMount();

        EXPECT_FALSE(dialog.isMounting());
        EXPECT_FALSE(QFile::exists(fake.logPath()));
        EXPECT_EQ(dialog.lblMsg->text(), NetworkLocation::answersTooLongMessage());
        // The box is cleared even though nothing was started; the last row says nothing about
        // this, as its password is empty from the beginning.
        EXPECT_TRUE(dialog.txtPassword->text().isEmpty());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}

} // namespace
