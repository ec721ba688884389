// The network-drive connection: what reaches gio, the dialog's outcomes with a stand-in gio
// program that records its arguments, and the message when no gio is on the path.
#include "AppInfo.h"
#include "components/ConnectDriveDialog.h"
#include "components/MessageDialogs.h"
#include "components/ShellTools.h"
#include "support/ScriptedDialogs.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Locations that a shell would split, expand or run; each must reach gio as one argument.
const QStringList awkwardLocations = {
    QStringLiteral("smb://server/share"),
    QStringLiteral("smb://server/my share"),
    QStringLiteral("sftp://user@host/a;rm -rf ~"),
    QStringLiteral("smb://host/$(touch pwned)/`id`"),
    QStringLiteral("dav://host/\"quoted\" 'and' \\back"),
};

TEST(NetworkLocation, TheLocationStaysOneArgument) {
    for (const QString& location : awkwardLocations)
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

// gio's own text wins and is trimmed; without it the exit code must appear in the reason. The last
// case has neither text nor a failing code, and still may not give an empty reason.
TEST(NetworkLocation, ReasonIsGiosOwnWordsOrTheExitCode) {
    EXPECT_EQ(NetworkLocation::reasonFromProcess(2, false, "  gio: smb://x/: No such share\n"),
              QStringLiteral("gio: smb://x/: No such share"));
    EXPECT_TRUE(NetworkLocation::reasonFromProcess(2, false, {}).contains(QStringLiteral("2")));
    EXPECT_FALSE(NetworkLocation::reasonFromProcess(0, true, {}).isEmpty());
}

// PATH set for the scope of one test and put back afterwards.
class ScopedPath final {
public:
    // The old value is read in the initializer, before the body overwrites it. The environment
    // belongs to the whole process, so the destructor must restore it even when an ASSERT ends the
    // test early.
    explicit ScopedPath(const QString& path)
        : m_saved(qgetenv("PATH")) {
        qputenv("PATH", path.toLocal8Bit());
    }
    ~ScopedPath() { qputenv("PATH", m_saved); }

private:
    QByteArray m_saved;
};

// An empty folder is the whole PATH, so a gio installed on the machine running the tests is not
// found.
TEST(ConnectDrive, WithoutGioSaysSoAndConnectsNothing) {
    QTemporaryDir empty;
    ScopedPath path(empty.path());
    ScriptedDialogs dialogs;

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
    ShellTools::SetConnectDriveHandler([&seen](QWidget* o) {
        seen = o;
        return true;
    });
    EXPECT_TRUE(ShellTools::ConnectDrive(&owner));
    EXPECT_EQ(seen, &owner);
    // The handler outlives the test unless it is cleared, and it holds a reference to the local
    // variable seen; a later ConnectDrive would write through it.
    ShellTools::SetConnectDriveHandler({});
}

// A stand-in gio: writes its arguments, NUL-terminated, to a log and ends as told.
class FakeGio : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Each call overwrites the script, and each run of the script overwrites the log, so the log
    // shows the latest run alone. errorOutput is placed between single quotes in the script and
    // must not contain one itself.
    QString program(int exitCode, const QByteArray& errorOutput = {}) {
        const QString path = dir.filePath(QStringLiteral("gio"));
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + logPath().toLocal8Bit() + "'\n");
        if (!errorOutput.isEmpty())
            script.write("printf '%s\\n' '" + errorOutput + "' >&2\n");
        script.write("exit " + QByteArray::number(exitCode) + "\n");
        // Closing writes out the buffered lines, and Linux refuses to run a file that is still
        // open for writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    QString logPath() const { return dir.filePath(QStringLiteral("args")); }

    // Two logged arguments split into three pieces, the last one empty. A missing log gives an
    // empty list, which fails the comparison in the test.
    QStringList loggedArguments() const {
        QFile log(logPath());
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QStringList arguments = QString::fromLocal8Bit(log.readAll()).split(QChar(0));
        arguments.removeLast(); // after the last NUL
        return arguments;
    }

    // Runs one attempt and waits for its outcome (bounded, so a hang fails instead of blocking).
    std::pair<bool, QString> mount(ConnectDriveDialog& dialog) {
        bool finished = false;
        std::pair<bool, QString> outcome{false, QString()};
        QEventLoop loop;
        // The loop is the context object and is declared after the locals the lambda writes to. It
        // is destroyed first, which ends the connection before those locals go.
        QObject::connect(&dialog, &ConnectDriveDialog::mountFinished, &loop,
                         [&](bool mounted, const QString& reason) {
                             finished = true;
                             outcome = {mounted, reason};
                             loop.quit();
                         });
        dialog.startMount();
        // The outcome may already have arrived inside startMount. Calling quit on a loop that is
        // not running has no effect, so exec would then wait for the whole 30 seconds.
        if (dialog.isMounting()) {
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // This fails when the timer ended the wait and the attempt is still running. An attempt
        // that was refused without a signal passes and returns false with an empty reason.
        EXPECT_TRUE(finished || !dialog.isMounting());
        return outcome;
    }

    QTemporaryDir dir;
};

TEST_F(FakeGio, MountedLocationAcceptsTheDialogWithTheLocationAsOneArgument) {
    for (const QString& location : awkwardLocations) {
        ScriptedDialogs dialogs;
        ConnectDriveDialog dialog(nullptr, program(0));
        // The added spaces must be trimmed off: the log is compared with the bare location.
        dialog.txtLocation->setText(QStringLiteral("  ") + location + QStringLiteral(" "));
        const auto [mounted, reason] = mount(dialog);
        EXPECT_TRUE(mounted) << reason.toStdString();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(loggedArguments(), QStringList({QStringLiteral("mount"), location}));
        EXPECT_TRUE(dialogs.calls().isEmpty());
        // A shell that expanded $(touch pwned) would have left this file in the current folder.
        EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
    }
}

// After a failure the user must be able to correct the location and try again, so the text stays,
// the field is enabled again and the dialog is not accepted.
TEST_F(FakeGio, FailureShowsGiosReasonAndKeepsTheDialogOpenWithTheLocation) {
    ScriptedDialogs dialogs;
    ConnectDriveDialog dialog(nullptr, program(2, "gio: smb://nas/x/: Failed to mount"));
    dialog.txtLocation->setText(QStringLiteral("smb://nas/x"));
    const auto [mounted, reason] = mount(dialog);

    EXPECT_FALSE(mounted);
    EXPECT_EQ(reason, QStringLiteral("gio: smb://nas/x/: Failed to mount"));
    ASSERT_EQ(dialogs.calls().size(), 1);
    EXPECT_EQ(dialogs.calls()[0].message,
              NetworkLocation::failureMessage(QStringLiteral("smb://nas/x"), reason));
    EXPECT_EQ(dialogs.calls()[0].style, MessageDialogs::StyleExclamation);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.txtLocation->text(), QStringLiteral("smb://nas/x"));
    EXPECT_TRUE(dialog.txtLocation->isEnabled());
}

TEST_F(FakeGio, AnInvalidLocationNeverReachesGio) {
    ScriptedDialogs dialogs;
    ConnectDriveDialog dialog(nullptr, program(0));
    dialog.txtLocation->setText(QStringLiteral("-u smb://nas/x"));
    dialog.startMount();

    EXPECT_FALSE(dialog.isMounting());
    EXPECT_FALSE(QFile::exists(logPath()));
    EXPECT_FALSE(dialog.lblMsg->text().isEmpty());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

// No process ever runs here, so there is no exit code or error text of gio to build on, yet the
// reason must not be empty and one message must be shown.
TEST_F(FakeGio, AProgramThatCannotStartIsAFailureWithItsReason) {
    ScriptedDialogs dialogs;
    ConnectDriveDialog dialog(nullptr, dir.filePath(QStringLiteral("no-such-gio")));
    dialog.txtLocation->setText(QStringLiteral("smb://nas/x"));
    const auto [mounted, reason] = mount(dialog);

    EXPECT_FALSE(mounted);
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_EQ(dialogs.calls().size(), 1);
}

} // namespace
