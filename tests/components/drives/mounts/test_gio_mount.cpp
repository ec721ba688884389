// Mounting a network location by gio: what reaches gio, the answers to its questions, and the
// outcomes of a mount run with a stand-in gio program that records its arguments and what it read.
#include "components/drives/mounts/GioMount.h"
#include "components/drives/mounts/GioMountPrompts.h"
#include "components/drives/mounts/NetworkLocation.h"
#include "support/FakeGio.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Comparing the whole list shows that a location is neither split at spaces or quotes nor given
// extra arguments.
TEST(NetworkLocation, TheLocationStaysOneArgument) {
    for (const QString& location : awkwardLocations())
        EXPECT_EQ(NetworkLocation::gioMountArguments(location),
                  QStringList({QStringLiteral("mount"), location}))
            << location.toStdString();
}

TEST(NetworkLocation, OnlyLocationsWithASchemeAreMounted) {
    struct Row {
        const char* text;
        bool valid;
    };
    // A scheme has to start with a letter and may contain "+", and something has to follow "://".
    // The text is not trimmed first, so a leading space fails, and so does a leading "-u", which
    // gio could take for an option.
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

TEST(NetworkLocation, ReasonIsGiosOwnWordsOrTheExitCode) {
    // gio's own words win over the exit code and lose the white space around them.
    EXPECT_EQ(NetworkLocation::reasonFromProcess(2, false, "  gio: smb://x/: No such share\n"),
              QStringLiteral("gio: smb://x/: No such share"));
    // Without any words the exit code has to appear in the reason, so that a failure is never
    // silent.
    EXPECT_TRUE(NetworkLocation::reasonFromProcess(2, false, {}).contains(QStringLiteral("2")));
    EXPECT_FALSE(NetworkLocation::reasonFromProcess(0, true, {}).isEmpty());
}

TEST(NetworkLocation, AnAnswerMustFitOnGiosOneLine) {
    EXPECT_TRUE(NetworkLocation::answerFits({}));
    // 254 bytes is the longest answer that fits and 255 the first that does not. A line break or a
    // null byte is refused at any length, since the answer goes to gio as one line.
    EXPECT_TRUE(NetworkLocation::answerFits(QByteArray(254, 'x')));
    EXPECT_FALSE(NetworkLocation::answerFits(QByteArray(255, 'x')));
    EXPECT_FALSE(NetworkLocation::answerFits("pass\nword"));
    // The length is given because the null byte would otherwise end the text after "pass".
    EXPECT_FALSE(NetworkLocation::answerFits(QByteArray("pass\0word", 9)));
}

TEST(NetworkLocation, WipeOverwritesTheCharactersEveryCopyShares) {
    QByteArray bytes("secret");
    // Copies of a QByteArray share one buffer until one is changed. The copy turning into six zero
    // bytes proves that wipe wrote into that buffer; a wipe that detached first would leave
    // "secret" behind in the copy.
    const QByteArray bytesCopy = bytes;
    NetworkLocation::wipe(bytes);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_EQ(bytesCopy, QByteArray(6, '\0'));

    QString text = QString::fromUtf8("秘密secret");
    const QString textCopy = text;
    NetworkLocation::wipe(text);
    EXPECT_TRUE(text.isEmpty());
    // Eight characters: two Japanese ones and the six of "secret".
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
        // Empty when nothing is to be written; an empty answer to a question is a lone "\n"
        // instead.
        const char* reply;
        // Whether gio's input is to be closed after this piece, once the reply has been written.
        bool closeInput;
    };
    std::vector<Piece> pieces;
    // Stays empty as long as no question has stopped the mount.
    QString reason;
};

TEST(GioMountPrompts, EachQuestionIsAnsweredByItsWordOnce) {
    const QString refused = NetworkLocation::refusedMessage();
    // The input is closed once user, domain and password have all been used, or when a question
    // has no answer left. With only the password asked it stays open, as user and domain are still
    // unused. In the case where it was closed before the question came back, the step does not ask
    // for closing again, but the reason is set all the same.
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
         NetworkLocation::unansweredQuestionMessage(QStringLiteral(
             "Can't verify the identity of host\n[1] Log In Anyway\n[2] Cancel Login\nChoice:"))},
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
        // The constructor empties the caller's bytes, so no readable password stays behind in that
        // variable.
        EXPECT_TRUE(password.isEmpty());
        // Tests the first character of each text: one answer that is not empty is enough to make
        // the prompts not anonymous.
        EXPECT_EQ(prompts.anonymous(), !*c.user && !*c.domain && !*c.password);
        // The pieces go to one object in order, because it keeps unfinished text and used answers
        // between calls: "Us" gets no reply until "er [a]: " completes the question.
        for (const PromptCase::Piece& piece : c.pieces) {
            const GioMountPrompts::Step step = prompts.take(piece.output);
            EXPECT_EQ(step.reply, QByteArray(piece.reply)) << piece.output;
            EXPECT_EQ(step.closeInput, piece.closeInput) << piece.output;
        }
        EXPECT_EQ(prompts.reason(), c.reason);
    }
}

TEST(GioMountPrompts, ThePasswordIsRedactedFromWhatGioPrinted) {
    QByteArray password("hunter2");
    GioMountPrompts prompts(QStringLiteral("taro"), {}, password);
    QByteArray said("gio: smb://nas/x/: hunter2 was refused (hunter2)");
    // Both places where the password occurs have to be replaced, not just the first.
    prompts.redact(said);
    EXPECT_EQ(said, QByteArray("gio: smb://nas/x/: **** was refused (****)"));

    // A question without an answer is quoted in the reason, so the password has to be masked on
    // that way out too.
    prompts.take("Echo hunter2\nChoice: ");
    EXPECT_FALSE(prompts.reason().contains(QStringLiteral("hunter2")));
    EXPECT_TRUE(prompts.reason().contains(QStringLiteral("Echo ****")));
}

std::unique_ptr<GioMountPrompts> promptsFor(const QString& user, const QString& domain,
                                            const QString& password) {
    // The bytes get a variable of their own because the constructor takes them over and empties
    // it; the QString passed in is left as it was.
    QByteArray bytes = password.toUtf8();
    return std::make_unique<GioMountPrompts>(user, domain, bytes);
}

// Runs one mount to its end and returns whether it mounted and the reason. The start is passed as
// a function next to the finished signal, so awaitMount controls when it happens. The prompts are
// moved into gio, so each mount needs a new set.
std::pair<bool, QString> mount(GioMount& gio, const QString& location,
                               std::unique_ptr<GioMountPrompts> prompts) {
    return awaitMount(gio, &GioMount::finished, [&] { gio.start(location, std::move(prompts)); });
}

TEST(GioMount, TheLocationReachesGioAsOneArgument) {
    for (const QString& location : awkwardLocations()) {
        SCOPED_TRACE(location.toStdString());
        const FakeGio fake;
        GioMount gio(fake.program(0));
        const auto [mounted, reason] = mount(gio, location, std::make_unique<GioMountPrompts>());
        EXPECT_TRUE(mounted) << reason.toStdString();
        EXPECT_TRUE(reason.isEmpty());
        EXPECT_EQ(fake.loggedArguments(), QStringList({QStringLiteral("mount"), location}));
        // A location is only text to pass on, so mounting it must not leave this file in the
        // current folder.
        EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
    }
}

TEST(GioMount, AnswersReachGiosInputInTheOrderItAsksAndNeverItsArguments) {
    struct Row {
        const char* name;
        QList<QByteArray> questions;
        QStringList answers;
    };
    const QString user = QStringLiteral("taro");
    const QString& password = awkwardPassword();
    // Answers are matched to the words of the questions, not to a fixed order: the second row asks
    // for the password first and gets it first. In the last row user and domain are known but
    // never asked for, so they must not be sent.
    const Row rows[] = {
        {"user, domain, password",
         {"Password required for share on nas\nUser [guest]: ", "Domain [WORKGROUP]: ",
          "Password: "},
         {user, QStringLiteral("OFFICE"), password}},
        {"password before user", {"Password: ", "\nUser: "}, {password, user}},
        {"password only", {"Password: "}, {password}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FakeGio fake;
        GioMount gio(fake.program({.questions = row.questions}));
        const auto [mounted, reason] = mount(gio, QStringLiteral("smb://nas/share"),
                                             promptsFor(user, QStringLiteral("OFFICE"), password));

        EXPECT_TRUE(mounted) << reason.toStdString();
        EXPECT_EQ(fake.loggedAnswers(), row.answers);
        EXPECT_EQ(fake.loggedArguments(),
                  QStringList({QStringLiteral("mount"), QStringLiteral("smb://nas/share")}));
        // The arguments of a running program can be read by other processes, so the password may
        // travel only through gio's input.
        EXPECT_FALSE(mentions(fake.loggedArguments(), password));
    }
}

TEST(GioMount, TurnedDownAnswersAreNotRepeatedAndGioIsNotLeftWaiting) {
    const FakeGio fake;
    // The third question opens a second round after both answers were used. Input is closed at
    // that point, so the program reads the end of input for the last two questions instead of
    // waiting for a line.
    GioMount gio(fake.program(
        {.exitCode = 2, .questions = {"User: ", "Password: ", "\nUser [taro]: ", "Password: "}}));
    const auto [mounted, reason] = mount(gio, QStringLiteral("smb://nas/share"),
                                         promptsFor(QStringLiteral("taro"), {}, awkwardPassword()));

    EXPECT_FALSE(mounted);
    EXPECT_EQ(fake.loggedAnswers(),
              QStringList({QStringLiteral("taro"), awkwardPassword(), QStringLiteral("<EOF>"),
                           QStringLiteral("<EOF>")}));
    // The refusal found in the questions takes precedence over a reason made from exit code 2.
    EXPECT_EQ(reason, NetworkLocation::refusedMessage());
}

TEST(GioMount, WhatGioSaysIsTheReasonWithoutThePassword) {
    const FakeGio fake;
    // The program echoes the answers it got to its error output, which puts the password into the
    // very text the reason is made from. The user name stays readable there and the password
    // becomes "****".
    GioMount gio(fake.program({.exitCode = 2,
                               .errorOutput = "gio: smb://nas/share/: Permission denied",
                               .questions = {"User: ", "Password: "},
                               .answersToErrorOutput = true}));
    const auto [mounted, reason] = mount(gio, QStringLiteral("smb://nas/share"),
                                         promptsFor(QStringLiteral("taro"), {}, awkwardPassword()));

    EXPECT_FALSE(mounted);
    EXPECT_EQ(reason, QStringLiteral("taro **** gio: smb://nas/share/: Permission denied"));
}

TEST(GioMount, AQuestionItCannotAnswerEndsTheMountWithGiosWords) {
    struct Row {
        const char* name;
        QString user;
        QList<QByteArray> questions;
        QString reason;
    };
    // The first row has no answers at all, the second a user name but a question that asks for
    // something else. Both end with the program reading only the end of input, and differ in the
    // reason given.
    const Row rows[] = {
        {"no answers typed",
         {},
         {"Password required for share on nas\nUser [guest]: "},
         NetworkLocation::credentialsNeededMessage()},
        {"a choice",
         QStringLiteral("taro"),
         {"Cannot verify host\n[1] Log In Anyway\n[2] Cancel Login\nChoice: "},
         NetworkLocation::unansweredQuestionMessage(
             QStringLiteral("Cannot verify host\n[1] Log In Anyway\n[2] Cancel Login\nChoice:"))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FakeGio fake;
        GioMount gio(fake.program({.exitCode = 2, .questions = row.questions}));
        const auto [mounted, reason] =
            mount(gio, QStringLiteral("smb://nas/share"), promptsFor(row.user, {}, {}));

        EXPECT_FALSE(mounted);
        EXPECT_EQ(fake.loggedAnswers(), QStringList({QStringLiteral("<EOF>")}));
        EXPECT_EQ(reason, row.reason);
    }
}

TEST(GioMount, AProgramThatCannotStartIsAFailureWithItsReason) {
    const FakeGio fake;
    GioMount gio(fake.missingProgram());
    const auto [mounted, reason] =
        mount(gio, QStringLiteral("smb://nas/x"), std::make_unique<GioMountPrompts>());

    EXPECT_FALSE(mounted);
    // The message built from an empty text serves as the expected beginning, and the size check
    // below makes sure that a cause follows it.
    EXPECT_TRUE(reason.startsWith(NetworkLocation::notStartedMessage(QString())))
        << reason.toStdString();
    EXPECT_GT(reason.size(), NetworkLocation::notStartedMessage(QString()).size());
    EXPECT_FALSE(gio.isRunning());
}

TEST(GioMount, AStoppedMountEndsGioAndReportsNothing) {
    const FakeGio fake;
    GioMount gio(fake.program({.hang = true}));
    QSignalSpy outcomes(&gio, &GioMount::finished);
    gio.start(QStringLiteral("smb://nas/share"), std::make_unique<GioMountPrompts>());
    // The program has to be running at this point, or stop() would have nothing to end and the
    // test would prove nothing.
    ASSERT_TRUE(gio.isRunning());

    gio.stop();
    // Checked right after the call, without an event loop in between: stop() has to have ended the
    // program by the time it returns.
    EXPECT_FALSE(gio.isRunning());
    // Runs the event loop for up to 200 ms, so that an outcome delivered late would still be
    // counted.
    outcomes.wait(200);
    EXPECT_EQ(outcomes.count(), 0);
}

} // namespace
