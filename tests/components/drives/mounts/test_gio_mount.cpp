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

TEST(NetworkLocation, GiosCommonFailuresReadInJapaneseWithItsWordsOnlyInTheDetails) {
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
        const QByteArray said = warning + row.said + warning;
        const QString reason = NetworkLocation::reasonFromProcess(2, false, said);
        EXPECT_TRUE(reason.startsWith(QString::fromUtf8(row.sentenceStart)))
            << reason.toStdString();
        EXPECT_FALSE(reason.contains("gio: ")) << "gio's words stay in the details";
        EXPECT_EQ(NetworkLocation::detailsFromProcess(said), QString::fromUtf8(row.said).trimmed())
            << "the warnings that do not belong to the mount are dropped";
    }

    // Where gio said nothing: how it ended.
    EXPECT_TRUE(NetworkLocation::reasonFromProcess(2, false, {}).contains(QStringLiteral("2")));
    EXPECT_FALSE(NetworkLocation::reasonFromProcess(0, true, {}).isEmpty());
    EXPECT_TRUE(NetworkLocation::reasonFromProcess(2, false, warning).contains("2"))
        << "a warning alone says nothing of the mount";
    EXPECT_EQ(NetworkLocation::detailsFromProcess(warning), "");
}

TEST(NetworkLocation, AnAnswerMustFitOnGiosOneLine) {
    EXPECT_TRUE(NetworkLocation::answerFits({}));
    EXPECT_TRUE(NetworkLocation::answerFits(QByteArray(254, 'x')));
    EXPECT_FALSE(NetworkLocation::answerFits(QByteArray(255, 'x')));
    EXPECT_FALSE(NetworkLocation::answerFits("pass\nword"));
    EXPECT_FALSE(NetworkLocation::answerFits(QByteArray("pass\0word", 9)));
}

TEST(NetworkLocation, WipeOverwritesTheCharactersEveryCopyShares) {
    QByteArray bytes("secret");
    const QByteArray bytesCopy = bytes;
    NetworkLocation::wipe(bytes);
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_EQ(bytesCopy, QByteArray(6, '\0'));

    QString text = QString::fromUtf8("秘密secret");
    const QString textCopy = text;
    NetworkLocation::wipe(text);
    EXPECT_TRUE(text.isEmpty());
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
        const char* reply;
        bool closeInput;
    };
    std::vector<Piece> pieces;
    QString reason;
    QString question = {}; // the one it could not answer
};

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
        EXPECT_TRUE(password.isEmpty());
        EXPECT_EQ(prompts.anonymous(), !*c.user && !*c.domain && !*c.password);
        for (const PromptCase::Piece& piece : c.pieces) {
            const GioMountPrompts::Step step = prompts.take(piece.output);
            EXPECT_EQ(step.reply, QByteArray(piece.reply)) << piece.output;
            EXPECT_EQ(step.closeInput, piece.closeInput) << piece.output;
        }
        EXPECT_EQ(prompts.reason(), c.reason);
        EXPECT_EQ(prompts.question(), c.question);
    }
}

TEST(GioMountPrompts, ThePasswordIsRedactedFromWhatGioPrinted) {
    QByteArray password("hunter2");
    GioMountPrompts prompts(QStringLiteral("taro"), {}, password);
    QByteArray said("gio: smb://nas/x/: hunter2 was refused (hunter2)");
    prompts.redact(said);
    EXPECT_EQ(said, QByteArray("gio: smb://nas/x/: **** was refused (****)"));

    prompts.take("Echo hunter2\nChoice: ");
    EXPECT_FALSE(prompts.question().contains(QStringLiteral("hunter2")));
    EXPECT_TRUE(prompts.question().contains(QStringLiteral("Echo ****")));
}

std::unique_ptr<GioMountPrompts> promptsFor(const QString& user, const QString& domain,
                                            const QString& password) {
    QByteArray bytes = password.toUtf8();
    return std::make_unique<GioMountPrompts>(user, domain, bytes);
}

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
        EXPECT_FALSE(mentions(fake.loggedArguments(), password));
    }
}

TEST(GioMount, TurnedDownAnswersAreNotRepeatedAndGioIsNotLeftWaiting) {
    const FakeGio fake;
    GioMount gio(fake.program(
        {.exitCode = 2, .questions = {"User: ", "Password: ", "\nUser [taro]: ", "Password: "}}));
    const auto [mounted, reason] = mount(gio, QStringLiteral("smb://nas/share"),
                                         promptsFor(QStringLiteral("taro"), {}, awkwardPassword()));

    EXPECT_FALSE(mounted);
    EXPECT_EQ(fake.loggedAnswers(),
              QStringList({QStringLiteral("taro"), awkwardPassword(), QStringLiteral("<EOF>"),
                           QStringLiteral("<EOF>")}));
    EXPECT_EQ(reason, NetworkLocation::refusedMessage());
}

TEST(GioMount, WhatGioSaysIsTheReasonWithoutThePassword) {
    const FakeGio fake;
    GioMount gio(fake.program({.exitCode = 2,
                               .errorOutput = "gio: smb://nas/share/: Permission denied",
                               .questions = {"User: ", "Password: "},
                               .answersToErrorOutput = true}));
    const auto [mounted, reason] = mount(gio, QStringLiteral("smb://nas/share"),
                                         promptsFor(QStringLiteral("taro"), {}, awkwardPassword()));

    EXPECT_FALSE(mounted);
    EXPECT_EQ(reason, NetworkLocation::reasonFromProcess(2, false, "Permission denied"));
    EXPECT_EQ(gio.details(), QStringLiteral("taro **** gio: smb://nas/share/: Permission denied"));
    EXPECT_FALSE(gio.details().contains(awkwardPassword()));
}

TEST(GioMount, AQuestionItCannotAnswerEndsTheMountWithGiosWords) {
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
        const FakeGio fake;
        GioMount gio(fake.program({.exitCode = 2, .questions = row.questions}));
        const auto [mounted, reason] =
            mount(gio, QStringLiteral("smb://nas/share"), promptsFor(row.user, {}, {}));

        EXPECT_FALSE(mounted);
        EXPECT_EQ(fake.loggedAnswers(), QStringList({QStringLiteral("<EOF>")}));
        EXPECT_EQ(reason, row.reason);
        EXPECT_EQ(gio.details(), row.details) << "gio's question under the details";
    }
}

TEST(GioMount, AProgramThatCannotStartIsAFailureWithItsReason) {
    const FakeGio fake;
    GioMount gio(fake.missingProgram());
    const auto [mounted, reason] =
        mount(gio, QStringLiteral("smb://nas/x"), std::make_unique<GioMountPrompts>());

    EXPECT_FALSE(mounted);
    EXPECT_EQ(reason, NetworkLocation::notStartedMessage());
    EXPECT_FALSE(gio.details().isEmpty()) << "the system's words, under the details";
    EXPECT_FALSE(gio.isRunning());
}

TEST(GioMount, AStoppedMountEndsGioAndReportsNothing) {
    const FakeGio fake;
    GioMount gio(fake.program({.hang = true}));
    QSignalSpy outcomes(&gio, &GioMount::finished);
    gio.start(QStringLiteral("smb://nas/share"), std::make_unique<GioMountPrompts>());
    ASSERT_TRUE(gio.isRunning());

    gio.stop();
    EXPECT_FALSE(gio.isRunning());
    outcomes.wait(200);
    EXPECT_EQ(outcomes.count(), 0);
}

} // namespace
