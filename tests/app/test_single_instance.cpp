// The real executable as processes of its own: a second start hands over to the first and ends.
#include "AppInfo.h"
#include "components/instance/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An upper limit, not a delay: waitForLine returns as soon as the line arrives.
constexpr int kStartTimeoutMs = 60000;

// One user's session: HOME, configuration and runtime folder shared by every copy started in it.
class Session {
public:
    Session() {
        QDir(m_home.path()).mkpath(".config");
        QDir(m_home.path()).mkpath("run");
        // The XDG rules want a runtime folder that is open to its owner alone.
        QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
    }

    QString runtimeDir() const { return m_home.path() + "/run"; }

    QProcessEnvironment environment() const {
        // Starts from the caller's environment, so that whatever else the executable needs to run
        // stays in place.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.path() + "/.config");
        env.insert("XDG_RUNTIME_DIR", runtimeDir());
        // Lets the program open its window without a display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "qt.qpa.*=false");
        env.insert("ZELVO_TEST_REPORT_ACTIVATION", "1");
        // Could be inherited from the caller; a first copy has to run until its test ends it.
        env.remove("ZELVO_EXIT_AFTER_PAINT");
        return env;
    }

    // The lock and socket paths as the program computes them in this session.
    QString lockPath() const { return inSession(&SingleInstance::lockPath); }
    QString serverName() const { return inSession(&SingleInstance::serverName); }

    // Returns without waiting for the program to come up. Destroying a QProcess kills a program
    // still running, so a failed ASSERT leaves no copy behind. Declare the Session first: the
    // process then goes before its folders do.
    std::unique_ptr<QProcess> start() const {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        process->start(ZELVO_EXECUTABLE, {});
        return process;
    }

private:
    // Calls the program's own path function inside the test process, with XDG_RUNTIME_DIR pointed
    // at this session for the length of the call. That way the tests do not repeat how the paths
    // are built.
    QString inSession(QString (*path)(const QString&)) const {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir()));
        const QString result = path(QString::fromUtf8(AppInfo::ExeName));
        qputenv("XDG_RUNTIME_DIR", saved);
        return result;
    }

    // Removes the whole session folder when the Session is destroyed.
    QTemporaryDir m_home;
};

// Reads the process's standard output until a line equal to `line` came, or the time is up.
bool waitForLine(QProcess& process, const QByteArray& line, QByteArray& seen,
                 int timeoutMs = kStartTimeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // `seen` keeps everything read so far. Passing the same buffer to a later call means a
        // line that arrived together with an earlier one is not lost.
        seen += process.readAllStandardOutput();
        // Compares whole lines, so "already" would not pass for "ready".
        if (seen.split('\n').contains(line))
            return true;
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return false;
        // Waits half a second at most, so the deadline and the process state are looked at again
        // regularly even if no output comes.
        process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 500)));
    }
}

// terminate() sends SIGTERM on Unix, and the program is expected to end by itself with code 0
// instead of dying from the signal.
void stopCleanly(QProcess& process) {
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
}

const QByteArray kActivated = "activated: " + QByteArray(AppInfo::AppTitle);

} // namespace

TEST(SingleInstanceProcess, SecondStartActivatesTheFirstAndEndsWithoutAWindow) {
    Session session;
    auto first = session.start();
    QByteArray firstOut;
    // The second copy may start only after this line; otherwise the two could race to be first.
    ASSERT_TRUE(waitForLine(*first, "ready", firstOut))
        << first->readAllStandardError().constData();
    EXPECT_TRUE(QFile::exists(session.lockPath()));

    auto second = session.start();
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    const QByteArray secondOut = second->readAllStandardOutput();
    EXPECT_FALSE(secondOut.contains("ready")) << "the second copy opened its window";

    EXPECT_TRUE(waitForLine(*first, kActivated, firstOut, 30000)) << firstOut.constData();

    stopCleanly(*first);
    EXPECT_FALSE(QFile::exists(session.lockPath())) << "the lock goes with its copy";
    EXPECT_FALSE(QFile::exists(session.serverName()));
}

TEST(SingleInstanceProcess, CopyThatWasKilledDoesNotBlockTheNextStart) {
    Session session;
    auto crashed = session.start();
    QByteArray out;
    ASSERT_TRUE(waitForLine(*crashed, "ready", out)) << crashed->readAllStandardError().constData();
    // Sent as SIGKILL on Unix, which gives the program no chance to tidy up. The next ASSERT makes
    // sure the leftover lock is really there.
    crashed->kill();
    ASSERT_TRUE(crashed->waitForFinished(30000));
    ASSERT_TRUE(QFile::exists(session.lockPath())) << "a killed copy leaves its lock behind";

    auto next = session.start();
    QByteArray nextOut;
    ASSERT_TRUE(waitForLine(*next, "ready", nextOut)) << next->readAllStandardError().constData();

    // And it is the copy that later starts find.
    auto later = session.start();
    ASSERT_TRUE(later->waitForFinished(30000));
    EXPECT_EQ(later->exitCode(), 0);
    EXPECT_TRUE(waitForLine(*next, kActivated, nextOut, 30000)) << nextOut.constData();
    stopCleanly(*next);
}

TEST(SingleInstanceProcess, SessionsWithRuntimeFoldersOfTheirOwnDoNotMeet) {
    // The lock and socket live in the runtime folder, so each session gets a first copy of its own.
    Session one;
    Session two;
    auto a = one.start();
    auto b = two.start();
    QByteArray outA;
    QByteArray outB;
    // Both must report "ready": a copy that had found the other would end without a window.
    ASSERT_TRUE(waitForLine(*a, "ready", outA)) << a->readAllStandardError().constData();
    ASSERT_TRUE(waitForLine(*b, "ready", outB)) << b->readAllStandardError().constData();
    stopCleanly(*a);
    stopCleanly(*b);
}

TEST(SingleInstanceProcess, WithoutADisplayItSaysSoInOneLine) {
    // Not a Session's environment, since that selects the offscreen platform and would need no
    // display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(ZELVO_EXECUTABLE, {});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    // The whole error output is compared, so further lines from Qt would fail the test as well.
    EXPECT_EQ(err, "Zelvo needs a graphical display: set DISPLAY or WAYLAND_DISPLAY.\n");
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}
