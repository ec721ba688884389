// The program as the Debian package installs it: unpacked into a throwaway root, started from
// there on the offscreen platform in a session of its own, and stopped by SIGTERM.
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <signal.h>

namespace {

constexpr int kStartTimeoutMs = 120000;
constexpr int kStopTimeoutMs = 60000;

// A user's session in a temporary HOME: configuration, runtime folder (0700, as a login makes
// it) and no display, bus or desktop of the real user, so nothing of theirs is read or written.
class Session final {
public:
    Session() {
        QDir home(m_home.path());
        home.mkpath(".config");
        home.mkpath("run");
        QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
    }

    QString home() const { return m_home.path(); }
    QString runtimeDir() const { return home() + "/run"; }
    QString iniPath() const { return home() + "/.config/Zelvo/Zelvo.ini"; }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : env.keys()) {
            if (name.startsWith("XDG_") || name.startsWith("ZELVO_"))
                env.remove(name);
        }
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"})
            env.remove(name);
        env.insert("HOME", home());
        env.insert("XDG_CONFIG_HOME", home() + "/.config");
        env.insert("XDG_RUNTIME_DIR", runtimeDir());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES", "qt.qpa.*=false");
        return env;
    }

private:
    QTemporaryDir m_home;
};

// What /proc tells of a running process: whether it catches SIGTERM, whether all its threads
// sleep, and the processor time it has used so far.
struct ProcessState {
    bool catchesTerm = false;
    bool asleep = false;
    qint64 cpuTicks = 0;
};

std::optional<ProcessState> readState(qint64 pid) {
    const QString proc = QStringLiteral("/proc/%1").arg(pid);
    QFile status(proc + "/status");
    if (!status.open(QIODevice::ReadOnly))
        return std::nullopt;
    ProcessState state;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            state.catchesTerm =
                (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    }
    state.asleep = true;
    for (const QString& task : QDir(proc + "/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(proc + "/task/" + task + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue; // a thread that ended meanwhile
        // After the command name in parentheses: state, then utime and stime as fields 12 and 13.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 13)
            return std::nullopt;
        state.asleep = state.asleep && fields[0] == "S";
        state.cpuTicks += fields[11].toLongLong() + fields[12].toLongLong();
    }
    return state;
}

// Waits until the program has come to rest: it handles SIGTERM, and every thread has slept
// without using processor time for a while, as it does once its window is up and waiting.
bool waitUntilSettled(QProcess& process) {
    constexpr int kQuietSamples = 10;
    QDeadlineTimer deadline(kStartTimeoutMs);
    qint64 lastTicks = -1;
    int quiet = 0;
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        const std::optional<ProcessState> state = readState(process.processId());
        if (state && state->catchesTerm && state->asleep && state->cpuTicks == lastTicks)
            ++quiet;
        else
            quiet = 0;
        if (quiet == kQuietSamples)
            return true;
        lastTicks = state ? state->cpuTicks : -1;
        process.waitForFinished(100);
    }
    return false;
}

} // namespace

TEST(InstalledPackage, ProgramStartsFromTheUnpackedRootAndStopsCleanlyOnSigterm) {
    QTemporaryDir root;
    QProcess unpack;
    unpack.start("dpkg-deb", {"-x", ZELVO_DEB, root.path()});
    ASSERT_TRUE(unpack.waitForFinished(kStopTimeoutMs));
    ASSERT_EQ(unpack.exitCode(), 0) << unpack.readAllStandardError().constData();
    const QString program = root.path() + "/usr/bin/Zelvo";
    ASSERT_TRUE(QFileInfo(program).isExecutable());

    // The folders it opens on, stored as a previous run would have left them.
    Session session;
    QTemporaryDir target;
    QTemporaryDir searchRoot;
    {
        QSettings stored(session.iniPath(), QSettings::IniFormat);
        stored.setValue("FolderPath", target.path());
        stored.setValue("FindPath", searchRoot.path());
    }

    QProcess zelvo;
    zelvo.setProcessEnvironment(session.environment());
    zelvo.start(program, {});
    ASSERT_TRUE(zelvo.waitForStarted(kStopTimeoutMs)) << zelvo.errorString().toStdString();
    ASSERT_TRUE(waitUntilSettled(zelvo)) << "not at rest in time; exit code " << zelvo.exitCode()
                                         << ", " << zelvo.readAllStandardError().constData();
    EXPECT_TRUE(QFile::exists(session.runtimeDir() + "/Zelvo.lock"))
        << "the running copy holds its lock in the session's runtime folder";

    ::kill(pid_t(zelvo.processId()), SIGTERM);
    ASSERT_TRUE(zelvo.waitForFinished(kStopTimeoutMs));
    EXPECT_EQ(zelvo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(zelvo.exitCode(), 0) << zelvo.readAllStandardError().constData();
    EXPECT_FALSE(QFile::exists(session.runtimeDir() + "/Zelvo.lock"));

    // Closing the window stored its settings: the folders it had opened, and what only closing
    // writes.
    QSettings stored(session.iniPath(), QSettings::IniFormat);
    EXPECT_EQ(stored.value("FolderPath").toString(), target.path());
    EXPECT_EQ(stored.value("FindPath").toString(), searchRoot.path());
    EXPECT_TRUE(stored.contains("ToolBar"));
    EXPECT_TRUE(stored.contains("HPos1"));
}

// The command line as packaged: with no display and no lock, it copies a newer namesake into the
// session's trash and journal, and takes the copy back.
TEST(InstalledPackage, CommandLineCopiesAndUndoesWithoutADisplay) {
    QTemporaryDir root;
    QProcess unpack;
    unpack.start("dpkg-deb", {"-x", ZELVO_DEB, root.path()});
    ASSERT_TRUE(unpack.waitForFinished(kStopTimeoutMs));
    const QString program = root.path() + "/usr/bin/zelvo-cli";
    ASSERT_TRUE(QFileInfo(program).isExecutable());
    ASSERT_TRUE(QFileInfo::exists(root.path() + "/usr/share/man/man1/zelvo-cli.1.gz"));

    Session session;
    QTemporaryDir target;
    QTemporaryDir searchRoot;
    const auto write = [](const QString& path, const QByteArray& content, qint64 seconds) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(seconds),
                                     QFileDevice::FileModificationTime));
    };
    write(target.path() + "/a.txt", "old", 1700000000);
    write(searchRoot.path() + "/A.TXT", "new", 1700000100);
    QProcessEnvironment env = session.environment();
    env.remove("QT_QPA_PLATFORM");
    const auto run = [&](const QStringList& args) {
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(program, args);
        EXPECT_TRUE(cli.waitForFinished(kStopTimeoutMs));
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().constData();
        return cli.readAllStandardOutput();
    };
    EXPECT_TRUE(run({"copy", target.path(), searchRoot.path()}).startsWith("copied\t"));
    QFile copied(target.path() + "/a.txt");
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "new");
    copied.close();
    EXPECT_FALSE(QDir(session.home() + "/.local/state/Zelvo").entryList({"*.journal"}).isEmpty());
    EXPECT_FALSE(QFile::exists(session.runtimeDir() + "/Zelvo.lock"));

    EXPECT_TRUE(run({"undo"}).startsWith("restored\t"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "old");
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
