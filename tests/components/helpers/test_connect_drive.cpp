// The network-drive connection: what reaches gio, the answers to its questions, the dialog's
// outcomes with a stand-in gio program that records its arguments and what it read, and the
// message when no gio is on the path.
#include "AppInfo.h"
#include "components/helpers/ConnectDriveDialog.h"
#include "components/helpers/MessageDialogs.h"
#include "components/helpers/ShellTools.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Locations that a shell would split, expand or run; each must reach gio as one argument.
const QStringList awkwardLocations = {
    QStringLiteral("smb://server/share"),
    QStringLiteral("smb://server/my share"),
    QStringLiteral("sftp://user@host/a;rm -rf ~"),
    QStringLiteral("smb://host/$(touch pwned)/`id`"),
    QStringLiteral("dav://host/\"quoted\" 'and' \\back"),
};

// Compares the whole list, so a location that was split, quoted or escaped on the way would fail
// here.
TEST(NetworkLocation, TheLocationStaysOneArgument) {
    for (const QString& location : awkwardLocations)
        EXPECT_EQ(NetworkLocation::gioMountArguments(location),
                  QStringList({QStringLiteral("mount"), location}))
            << location.toStdString();
}

// A valid location has a scheme that begins with a letter, then :// and something after it. Text
// starting with -u must be turned down because gio would read it as an option. A leading space is
// refused here too; the dialog trims its text before it asks.
TEST(NetworkLocation, OnlyLocationsWithASchemeAreMounted) {
    struct Row {
        const char* text;
        bool valid;
    };
    const Row rows[] = {
        {"smb://server/share", true}, {"sftp://user@host:22/home", true},
        {"dav+sd://x", true},         {"smb://", false},
        {"server/share", false},      {"", false},
        {"-u smb://server", false},   {"://server", false},
        {"1smb://server", false},     {" smb://server", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(NetworkLocation::isValid(QString::fromUtf8(row.text)), row.valid) << row.text;
}

// Each row pairs an error text with the start of the sentence it must be turned into. The last row
// has a text that matches no known failure and gets the general sentence.
TEST(NetworkLocation, GiosCommonFailuresReadInJapaneseWithItsWordsOnlyInTheDetails) {
    // Output from the libraries below gio that can land in the same stream. It itself contains the
    // words "connection failed", so it has to be dropped before the rest is matched.
    const QByteArray warning = "(gio:4242): GVFS-WARNING **: 10:00:00.123: The peer-to-peer "
                               "connection failed: Falling back to the session bus.\n";
    struct Row {
        const char* name;
        QByteArray said;
        const char* sentenceStart;
    };
    const Row rows[] = {
        {"host not found", "gio: sftp://nas/: Error resolving \"nas\": Name or service not known\n",
         "接続先のコンピューターが見つかりません"},
        {"login refused",
         "gio: smb://nas/share/: Failed to mount Windows share: Permission denied\n",
         "ログインできませんでした"},
        {"no such share",
         "gio: smb://nas/nothing/: Failed to mount Windows share: No such file or directory\n",
         "その共有フォルダは接続先にありません"},
        {"timeout", "gio: smb://nas/share/: Timeout was reached\n", "接続先が応答しないため"},
        {"not supported", "gio: webdav://nas/: Operation not supported\n",
         "この種類の場所には接続できません"},
        {"no backend",
         "gio: smb://nas/: The name org.gtk.vfs.Daemon was not provided by any .service files\n",
         "ネットワークの場所に接続する仕組み"},
        {"anything else", "gio: smb://nas/: Something new went wrong\n",
         "gio が接続できませんでした"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The warning is put on both sides, so that filtering which strips just the beginning or
        // just the end does not pass.
        const QByteArray said = warning + row.said + warning;
        const QString reason = NetworkLocation::reasonFromProcess(2, false, said);
        EXPECT_TRUE(reason.startsWith(QString::fromUtf8(row.sentenceStart)))
            << reason.toStdString();
        EXPECT_FALSE(reason.contains("gio: ")) << "gio's words stay in the details";
        // The expected text is trimmed because each row ends in a line break, which the details do
        // not keep.
        EXPECT_EQ(NetworkLocation::detailsFromProcess(said), QString::fromUtf8(row.said).trimmed())
            << "the warnings that do not belong to the mount are dropped";
    }

    // Where gio said nothing: how it ended.
    EXPECT_TRUE(NetworkLocation::reasonFromProcess(2, false, {}).contains(QStringLiteral("2")));
    // An exit code of 0 with the flag set still counts as a failure that needs a reason.
    EXPECT_FALSE(NetworkLocation::reasonFromProcess(0, true, {}).isEmpty());
    EXPECT_TRUE(NetworkLocation::reasonFromProcess(2, false, warning).contains("2"))
        << "a warning alone says nothing of the mount";
    // With the warnings removed nothing is left, so there are no details to show.
    EXPECT_EQ(NetworkLocation::detailsFromProcess(warning), "");
}

// An answer may have at most 254 bytes, counted without its line break. No answer at all fits,
// since a blank line is a valid reply. A line break inside would end the answer early and leave
// the rest to be read as the reply to the next question.
TEST(NetworkLocation, AnAnswerMustFitOnGiosOneLine) {
    EXPECT_TRUE(NetworkLocation::answerFits({}));
    EXPECT_TRUE(NetworkLocation::answerFits(QByteArray(254, 'x')));
    EXPECT_FALSE(NetworkLocation::answerFits(QByteArray(255, 'x')));
    EXPECT_FALSE(NetworkLocation::answerFits("pass\nword"));
    // The length of 9 is given explicitly; without it the constructor would stop at the NUL and
    // test the harmless "pass".
    EXPECT_FALSE(NetworkLocation::answerFits(QByteArray("pass\0word", 9)));
}

// Qt strings share one buffer between copies until one of them is written to. An ordinary write
// would detach first and clear a fresh copy, leaving the secret in the old buffer. The untouched
// copy is the witness: it must read as zeros afterwards, at its old length.
TEST(NetworkLocation, WipeOverwritesTheCharactersEveryCopyShares) {
    QByteArray bytes("secret");
    const QByteArray bytesCopy = bytes;
    NetworkLocation::wipe(bytes);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_EQ(bytesCopy, QByteArray(6, '\0'));

    // Built at run time so that its characters lie in writable memory, unlike those of a
    // QStringLiteral.
    QString text = QString::fromUtf8("秘密secret");
    const QString textCopy = text;
    NetworkLocation::wipe(text);
    EXPECT_TRUE(text.isEmpty());
    // Eight UTF-16 units: two for the Japanese characters and six for "secret".
    EXPECT_EQ(textCopy, QString(8, QChar(0)));

    // Read-only literals cannot be overwritten; they are only let go.
    QByteArray literal = QByteArrayLiteral("literal");
    NetworkLocation::wipe(literal);
    EXPECT_TRUE(literal.isEmpty());
}

// gio's output arriving in pieces, what each piece is answered with, and why the mount stopped.
struct PromptCase {
    const char* name;
    const char* user;
    const char* domain;
    const char* password;
    struct Piece {
        const char* output;
        // Empty means nothing is written; a lone line break is a real answer, the blank one that
        // accepts gio's default.
        const char* reply;
        // Set on the step after which gio's input must be closed, so that a further question meets
        // the end of input instead of waiting.
        bool closeInput;
    };
    std::vector<Piece> pieces;
    // Empty while nothing has stopped the mount.
    QString reason;
    QString question = {}; // the one it could not answer
};

// Each case feeds one object piece by piece, since a question may be cut anywhere: "Us" gets no
// reply and "er [a]: " completes it. Once user, domain and password have all been given the input
// is closed; with just some of them asked it stays open. A question that returns means the answers
// were refused, and sending them again could repeat the failure without end.
TEST(GioMountPrompts, EachQuestionIsAnsweredByItsWordOnce) {
    const QString refused = NetworkLocation::refusedMessage();
    const std::vector<PromptCase> cases = {
        {"gio's own order, an empty domain takes gio's default",
         "taro",
         "",
         "pw",
         {{"Password required for share x on nas\n", "", false},
          {"User [guest]: ", "taro\n", false},
          {"Domain [WORKGROUP]: ", "\n", false},
          {"Password: ", "pw\n", true}},
         {}},
        {"a question in pieces, then the next on the same line",
         "taro",
         "OFFICE",
         "pw",
         {{"Authentication required\nUs", "", false},
          {"er [a]: ", "taro\n", false},
          {"Dom", "", false},
          {"ain [b]: ", "OFFICE\n", false}},
         {}},
        {"only the password asked", "taro", "", "pw", {{"Password: ", "pw\n", false}}, {}},
        {"asked again after the answers were turned down",
         "taro",
         "",
         "pw",
         {{"User: ", "taro\n", false},
          {"Password: ", "pw\n", false},
          {"\nUser [taro]: ", "", true}},
         refused},
        {"asked again after the input was closed: the question and gio's line break at once",
         "taro",
         "OFFICE",
         "pw",
         {{"User: ", "taro\n", false},
          {"Domain: ", "OFFICE\n", false},
          {"Password: ", "pw\n", true},
          {"\nUser [taro]: \n", "", false}},
         refused},
        {"the same question twice in one round",
         "taro",
         "",
         "",
         {{"User: ", "taro\n", false}, {"User: ", "", true}},
         refused},
        {"a question with no answer here",
         "taro",
         "",
         "pw",
         {{"Can't verify the identity of host\n[1] Log In Anyway\n[2] Cancel Login\nChoice: ", "",
           true}},
         NetworkLocation::unansweredQuestionMessage(),
         "Can't verify the identity of host\n[1] Log In Anyway\n[2] Cancel Login\nChoice:"},
        {"no answers: gio's input is closed from the start",
         "",
         "",
         "",
         {{"Password required\nUser: \n", "", false}},
         NetworkLocation::credentialsNeededMessage()},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray password(c.password);
        GioMountPrompts prompts(QString::fromUtf8(c.user), QString::fromUtf8(c.domain), password);
        // The constructor takes the password over and empties the caller's variable, which is why
        // it is handed a named variable made anew for each case.
        EXPECT_TRUE(password.isEmpty());
        // Anonymous means that all three are empty; a domain alone is already an answer.
        EXPECT_EQ(prompts.anonymous(), !*c.user && !*c.domain && !*c.password);
        for (const PromptCase::Piece& piece : c.pieces) {
            // Order matters: the object remembers the unfinished question and which answers were
            // used, so the pieces must go in as they would arrive.
            const GioMountPrompts::Step step = prompts.take(piece.output);
            EXPECT_EQ(step.reply, QByteArray(piece.reply)) << piece.output;
            // Where the input is closed already, as in the anonymous case or after the third
            // answer, a later question does not ask for closing again.
            EXPECT_EQ(step.closeInput, piece.closeInput) << piece.output;
        }
        // Read after the last piece, because the reason comes from the whole exchange and not from
        // a single step.
        EXPECT_EQ(prompts.reason(), c.reason);
        EXPECT_EQ(prompts.question(), c.question);
    }
}

// Both occurrences are replaced, each by four asterisks whatever the password's length, so the
// length is not given away either.
TEST(GioMountPrompts, ThePasswordIsRedactedFromWhatGioPrinted) {
    QByteArray password("hunter2");
    GioMountPrompts prompts(QStringLiteral("taro"), {}, password);
    QByteArray said("gio: smb://nas/x/: hunter2 was refused (hunter2)");
    prompts.redact(said);
    EXPECT_EQ(said, QByteArray("gio: smb://nas/x/: **** was refused (****)"));

    // A server's text may echo the password inside a question. That question is kept for the
    // details, so it has to pass through the same redaction.
    prompts.take("Echo hunter2\nChoice: ");
    EXPECT_FALSE(prompts.question().contains(QStringLiteral("hunter2")));
    EXPECT_TRUE(prompts.question().contains(QStringLiteral("Echo ****")));
}

// PATH set for the scope of one test and put back afterwards.
class ScopedPath final {
public:
    // The old value is saved in the initialiser, before the body overwrites it. The environment
    // belongs to the whole process, so other tests would see this path if it were not put back.
    explicit ScopedPath(const QString& path)
        : m_saved(qgetenv("PATH")) {
        qputenv("PATH", path.toLocal8Bit());
    }
    ~ScopedPath() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

TEST(ConnectDrive, WithoutGioSaysSoAndConnectsNothing) {
    // A directory with nothing in it, so a search along the path finds no gio even on a machine
    // that has one. It is declared before the path object and so outlives it: the path is restored
    // before the directory is removed.
    QTemporaryDir empty;
    ScopedPath path(empty.path());
    ScriptedDialogs dialogs;

    // The call must return without waiting for input: the missing program is reported in one
    // message and the result is false.
    EXPECT_FALSE(ShellTools::ConnectDrive(nullptr));
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].message, NetworkLocation::missingGioMessage());
    EXPECT_TRUE(dialogs.calls()[0].message.contains(QStringLiteral("gio")));
    EXPECT_EQ(dialogs.calls()[0].style, MessageDialogs::StyleExclamation);
    EXPECT_EQ(dialogs.calls()[0].title, QLatin1String(AppInfo::ExeName));
}

TEST(ConnectDrive, TheSeamAnswersInsteadOfTheDialog) {
    QWidget owner;
    QWidget* seen = nullptr;
    // The handler stands in for the whole dialog: it receives the owner unchanged and its return
    // value becomes the result of the call.
    ShellTools::SetConnectDriveHandler([&seen](QWidget* o) {
        seen = o;
        return true;
    });
    EXPECT_TRUE(ShellTools::ConnectDrive(&owner));
    EXPECT_EQ(seen, &owner);
    // The handler is shared state and holds a reference to a local variable, so it must be taken
    // out before this test ends. The checks above use EXPECT, which does not return early, so this
    // line is reached even when they fail.
    ShellTools::SetConnectDriveHandler({});
}

// A stand-in gio: writes its arguments, NUL-terminated, to a log; asks its questions as gio does
// (the text, with no line break, then one line read from its input) and records each answer, or
// "<EOF>" where its input had ended; ends as told.
class FakeGio : public ::testing::Test {
protected:
    // Without a usable directory no script could be written, so the test stops before its body
    // runs.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Writes the script anew and returns its path; a second call in the same test replaces the
    // first script. Questions and error text are placed between single quotes in the shell code,
    // so they must not contain one themselves. The steps run in a fixed order: log the arguments,
    // ask, optionally echo the answers, print the error, exit.
    QString program(int exitCode, const QByteArray& errorOutput = {},
                    const QList<QByteArray>& questions = {}, bool answersToErrorOutput = false) {
        const QString path = dir.filePath(QStringLiteral("gio"));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // The shell repeats the format for each argument, so every one ends in a NUL and an
        // argument with spaces or line breaks can still be told apart.
        script.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + logPath().toLocal8Bit() + "'\n");
        const QByteArray answers = "'" + answersPath().toLocal8Bit() + "'";
        // Empties the answers left by an earlier run, and makes the file exist even if no question
        // follows.
        script.write(": > " + answers + "\n");
        // An empty IFS and -r make the shell keep outer blanks and backslashes, so a password with
        // such characters is recorded exactly as it was sent. At the end of input read fails and
        // the other branch records the marker.
        for (const QByteArray& question : questions)
            // Like gio, a line break where no answer came.
            script.write("printf '%s' '" + question +
                         "'\nif IFS= read -r answer; then printf '%s\\0' " + "\"$answer\" >> " +
                         answers + "; else printf '<EOF>\\0' >> " + answers + "; echo; fi\n");
        // Imitates a gio that repeats what it was told. NULs become spaces, and this comes before
        // the error text, so both end up on one line.
        if (answersToErrorOutput)
            script.write("tr '\\0' ' ' < " + answers + " >&2\n");
        if (!errorOutput.isEmpty())
            script.write("printf '%s\\n' '" + errorOutput + "' >&2\n");
        script.write("exit " + QByteArray::number(exitCode) + "\n");
        // Closing writes out what is still buffered; the script must be complete before it is
        // started.
        script.close();
        // The execute permission is needed because the file is started as a program, through its
        // first line.
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QString logPath() const { return dir.filePath(QStringLiteral("args")); }
    QString answersPath() const { return dir.filePath(QStringLiteral("answers")); }

    // Splits at the NULs. An empty item between two of them is kept, so a blank answer still
    // counts; a file that cannot be opened gives an empty list, the same as a file with no
    // entries.
    static QStringList readList(const QString& path) {
        QFile log(path);
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList items = QString::fromUtf8(log.readAll()).split(QChar(0));
        // Splitting "a NUL b NUL" yields a, b and an empty rest. An empty file yields just that
        // rest, so the list is never empty here and removing the last item is valid.
        items.removeLast(); // after the last NUL
        return items;
    }
    QStringList loggedArguments() const { return readList(logPath()); }
    QStringList loggedAnswers() const { return readList(answersPath()); }

    // Runs one attempt and waits for its outcome (bounded, so a hang fails instead of blocking).
    std::pair<bool, QString> mount(ConnectDriveDialog& dialog) {
        bool finished = false;
        std::pair<bool, QString> outcome{false, QString()};
        QEventLoop loop;
        // Connected before the start, because the outcome may be announced while startMount is
        // still running. The loop is the context object: when it goes out of scope the connection
        // goes too, so a late signal cannot reach the local variables captured here.
        QObject::connect(&dialog, &ConnectDriveDialog::mountFinished, &loop,
                         [&](bool mounted, const QString& reason) {
                             finished = true;
                             outcome = {mounted, reason};
                             loop.quit();
                         });
        dialog.startMount();
        // If the attempt is over already, the loop must not be entered: a quit sent before exec
        // has no effect, and the wait would last the full 30 seconds.
        if (dialog.isMounting()) {
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // Fails when the time ran out with the mount still going. An attempt that ended without a
        // signal passes here and returns false with an empty reason, so callers check the reason
        // themselves.
        EXPECT_TRUE(finished || !dialog.isMounting());
        return outcome;
    }

    // Each test gets its own fixture and so a fresh directory. Tests that expect no argument log
    // depend on this.
    QTemporaryDir dir;
};

TEST_F(FakeGio, MountedLocationAcceptsTheDialogWithTheLocationAsOneArgument) {
    for (const QString& location : awkwardLocations) {
        ScriptedDialogs dialogs;
        ConnectDriveDialog dialog(nullptr, program(0));
        // Blanks around the location are added on purpose; the log below must show it without
        // them, while those inside it stay.
        dialog.txtLocation->setText(QStringLiteral("  ") + location + QStringLiteral(" "));
        const auto [mounted, reason] = mount(dialog);
        EXPECT_TRUE(mounted) << reason.toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(loggedArguments(), QStringList({QStringLiteral("mount"), location}));
        EXPECT_TRUE(dialogs.calls().isEmpty());
        // One location contains a command that creates this file. Its absence shows that no shell
        // evaluated the text.
        EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
    }
}

TEST_F(FakeGio, FailureShowsGiosReasonAndKeepsTheDialogOpenWithTheLocation) {
    ScriptedDialogs dialogs;
    // The markup in the address checks that text from outside is shown literally.
    ConnectDriveDialog dialog(nullptr, program(2, "gio: smb://nas/<b>x</b>/: Failed to mount"));
    dialog.txtLocation->setText(QStringLiteral("smb://nas/<b>x</b>"));
    const auto [mounted, reason] = mount(dialog);

    EXPECT_FALSE(mounted);
    // The expected reason is made from the bare phrase, so the address around it must not change
    // which sentence is chosen.
    EXPECT_EQ(reason, NetworkLocation::reasonFromProcess(2, false, "Failed to mount"));
    EXPECT_EQ(dialog.failureDetails(), QStringLiteral("gio: smb://nas/<b>x</b>/: Failed to mount"));
    EXPECT_EQ(dialog.lblMsg->text(), reason);
    EXPECT_EQ(dialog.lblMsg->textFormat(), Qt::PlainText) << "shown as it came, not as markup";
    ASSERT_EQ(dialogs.calls().size(), 1);
    // The message box names the location as well as the reason, while the label in the dialog
    // shows the reason alone.
    EXPECT_EQ(dialogs.calls()[0].message,
              NetworkLocation::failureMessage(QStringLiteral("smb://nas/<b>x</b>"), reason));
    EXPECT_EQ(dialogs.calls()[0].style, MessageDialogs::StyleExclamation);
    EXPECT_EQ(dialogs.calls()[0].details, dialog.failureDetails());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.txtLocation->text(), QStringLiteral("smb://nas/<b>x</b>"));
    // The fields are usable again after a failure, so the location can be corrected and tried once
    // more.
    EXPECT_TRUE(dialog.txtLocation->isEnabled());
}

TEST_F(FakeGio, AnInvalidLocationNeverReachesGio) {
    ScriptedDialogs dialogs;
    ConnectDriveDialog dialog(nullptr, program(0));
    dialog.txtLocation->setText(QStringLiteral("-u smb://nas/x"));
    // Called directly and not through the waiting helper, since the refusal must be complete when
    // this call returns.
    dialog.startMount();

    EXPECT_FALSE(dialog.isMounting());
    // The script's first act is to write this log, so its absence proves that it was not started.
    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_FALSE(dialog.lblMsg->text().isEmpty());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(FakeGio, AProgramThatCannotStartIsAFailureWithItsReason) {
    ScriptedDialogs dialogs;
    ConnectDriveDialog dialog(nullptr, dir.filePath(QStringLiteral("no-such-gio")));
    dialog.txtLocation->setText(QStringLiteral("smb://nas/x"));
    const auto [mounted, reason] = mount(dialog);

    EXPECT_FALSE(mounted);
    // The helper's default outcome has an empty reason, so this also proves that the signal was
    // sent for a program that failed to start.
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(dialogs.calls().size(), 1);
}

// A password a shell would split or expand, were it ever put on a command line.
const QString awkwardPassword = QStringLiteral("p@ss word;$(id) \\'\"秘");

// Fills the dialog with one fixed location, so the tests that use it differ just in their answers
// and in what the script asks.
void enterCredentials(ConnectDriveDialog& dialog, const QString& user, const QString& domain,
                      const QString& password) {
    dialog.txtLocation->setText(QStringLiteral("smb://nas/share"));
    dialog.txtUser->setText(user);
    dialog.txtDomain->setText(domain);
    // A copy of its own, as typed text is: a literal's characters could not be overwritten.
    dialog.txtPassword->setText(QString(password.constData(), password.size()));
}

// Looks for the secret as part of a text, so it is also found where it was joined to an option or
// an address.
bool mentions(const QStringList& texts, const QString& secret) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const QString& text) { return text.contains(secret); });
}

// The answers are matched to the question's word and not to their position: with the password
// asked first it is sent first. A domain that was typed but not asked for is not sent at all.
TEST_F(FakeGio, AnswersReachGiosInputInTheOrderItAsksAndNeverItsArguments) {
    struct Row {
        const char* name;
        QList<QByteArray> questions;
        QStringList answers;
    };
    const QString user = QStringLiteral("taro");
    const Row rows[] = {
        {"user, domain, password",
         {"Password required for share on nas\nUser [guest]: ", "Domain [WORKGROUP]: ",
          "Password: "},
         {user, QStringLiteral("OFFICE"), awkwardPassword}},
        {"password before user", {"Password: ", "\nUser: "}, {awkwardPassword, user}},
        {"password only", {"Password: "}, {awkwardPassword}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedDialogs dialogs;
        ConnectDriveDialog dialog(nullptr, program(0, {}, row.questions));
        enterCredentials(dialog, user, QStringLiteral("OFFICE"), awkwardPassword);
        // Shares its characters with the box, so it shows whether the box's own were overwritten.
        const QString boxCharacters = dialog.txtPassword->text();
        const auto [mounted, reason] = mount(dialog);

        EXPECT_TRUE(mounted) << reason.toStdString();
        EXPECT_EQ(loggedAnswers(), row.answers);
        // The complete list is compared, so no extra option carrying a user or domain can slip in.
        EXPECT_EQ(loggedArguments(),
                  QStringList({QStringLiteral("mount"), QStringLiteral("smb://nas/share")}));
        EXPECT_FALSE(mentions(loggedArguments(), awkwardPassword));
        EXPECT_TRUE(dialog.txtPassword->text().isEmpty());
        // Zeros at the full length mean that the buffer was overwritten; clearing the box alone
        // would have left the password readable in this copy.
        EXPECT_EQ(boxCharacters, QString(awkwardPassword.size(), QChar(0)));
        EXPECT_TRUE(dialogs.calls().isEmpty());
    }
}

// The script asks for user and password twice. The first round gets the answers, the second finds
// the input closed, hence two end markers. Without the closing, the script would wait at its third
// question until the helper's time ran out.
TEST_F(FakeGio, TurnedDownAnswersAreNotRepeatedAndGioIsNotLeftWaiting) {
    ScriptedDialogs dialogs;
    ConnectDriveDialog dialog(
        nullptr, program(2, {}, {"User: ", "Password: ", "\nUser [taro]: ", "Password: "}));
    enterCredentials(dialog, QStringLiteral("taro"), {}, awkwardPassword);
    const auto [mounted, reason] = mount(dialog);

    EXPECT_FALSE(mounted);
    EXPECT_EQ(loggedAnswers(), QStringList({QStringLiteral("taro"), awkwardPassword,
                                            QStringLiteral("<EOF>"), QStringLiteral("<EOF>")}));
    // The script printed no error text, so the reason comes from the repeated question and not
    // from the exit code.
    EXPECT_EQ(reason, NetworkLocation::refusedMessage());
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].message,
              NetworkLocation::failureMessage(QStringLiteral("smb://nas/share"), reason));
    // Kept for another try, but for the password, which is typed again.
    EXPECT_EQ(dialog.txtUser->text(), QStringLiteral("taro"));
    EXPECT_TRUE(dialog.txtPassword->text().isEmpty());
    EXPECT_TRUE(dialog.txtPassword->isEnabled());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// The script prints both answers before its error, which puts the password into the output that
// the dialog collects. It must be replaced before that output reaches the message, the details or
// the label.
TEST_F(FakeGio, WhatGioSaysIsShownWithoutThePassword) {
    ScriptedDialogs dialogs;
    ConnectDriveDialog dialog(nullptr,
                              program(2, "gio: smb://nas/share/: Permission denied",
                                      {"User: ", "Password: "}, /*answersToErrorOutput=*/true));
    enterCredentials(dialog, QStringLiteral("taro"), {}, awkwardPassword);
    const auto [mounted, reason] = mount(dialog);

    EXPECT_FALSE(mounted);
    EXPECT_EQ(reason, NetworkLocation::reasonFromProcess(2, false, "Permission denied"));
    // The user name stays readable; the password is the one answer that is masked.
    EXPECT_EQ(dialog.failureDetails(),
              QStringLiteral("taro **** gio: smb://nas/share/: Permission denied"));
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_FALSE(dialogs.calls()[0].message.contains(awkwardPassword));
    EXPECT_FALSE(dialogs.calls()[0].details.contains(awkwardPassword));
    EXPECT_FALSE(dialog.lblMsg->text().contains(awkwardPassword));
}

// With nothing typed the input is closed from the start; with a user typed it is closed when the
// unknown question arrives. The script sees the end of input in both cases and records a single
// marker, so no guess was sent as a choice.
TEST_F(FakeGio, AQuestionItCannotAnswerEndsTheMountWithGiosWords) {
    struct Row {
        const char* name;
        QString user;
        QList<QByteArray> questions;
        QString reason;
        QString details; // gio's question, where the reason does not say it all
    };
    const Row rows[] = {
        {"no answers typed",
         {},
         {"Password required for share on nas\nUser [guest]: "},
         NetworkLocation::credentialsNeededMessage(),
         {}},
        {"a choice",
         QStringLiteral("taro"),
         {"Cannot verify host\n[1] Log In Anyway\n[2] Cancel Login\nChoice: "},
         NetworkLocation::unansweredQuestionMessage(),
         "Cannot verify host\n[1] Log In Anyway\n[2] Cancel Login\nChoice:"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedDialogs dialogs;
        ConnectDriveDialog dialog(nullptr, program(2, {}, row.questions));
        enterCredentials(dialog, row.user, {}, {});
        const auto [mounted, reason] = mount(dialog);

        EXPECT_FALSE(mounted);
        EXPECT_EQ(loggedAnswers(), QStringList({QStringLiteral("<EOF>")}));
        EXPECT_EQ(reason, row.reason);
        ASSERT_EQ(dialogs.calls().size(), 1);
        // Empty in the first row, where the reason already says that credentials are needed.
        EXPECT_EQ(dialogs.calls()[0].details, row.details) << "gio's question under the details";
        EXPECT_FALSE(dialogs.calls()[0].message.contains("Cannot verify"));
    }
}

TEST_F(FakeGio, AnswersThatWouldSpillIntoTheNextQuestionNeverReachGio) {
    struct Row {
        const char* name;
        QString user;
        QString domain;
        QString password;
    };
    // The limit counts bytes, not characters: 85 characters of three UTF-8 bytes each make 255,
    // one too many. In the second row gio would take "taro" as the user and "pw" as the reply to
    // its next question.
    const Row rows[] = {
        {"a password over 254 bytes", QStringLiteral("taro"), {}, QString(85, QChar(0x3042))},
        {"a user name with a line break", QStringLiteral("taro\npw"), {}, QStringLiteral("pw")},
        {"a domain with a NUL", {}, QStringLiteral("OFFICE") + QChar(0), {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedDialogs dialogs;
        ConnectDriveDialog dialog(nullptr, program(0, {}, {"User: ", "Password: "}));
        enterCredentials(dialog, row.user, row.domain, row.password);
        dialog.startMount();

        EXPECT_FALSE(dialog.isMounting());
        // All answers are checked before the program is started, so a bad one leaves no
        // half-finished login behind.
        EXPECT_FALSE(QFile::exists(logPath()));
        EXPECT_FALSE(dialog.lblMsg->text().isEmpty());
        // The password is cleared even though nothing was started, and so has to be typed again as
        // after a failed mount.
        EXPECT_TRUE(dialog.txtPassword->text().isEmpty());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
}

} // namespace
