// The real executable as processes of its own: a second start hands over to the first and ends,
// and a termination signal ends a copy at once, whatever stands where its settings belong.
#include "AppInfo.h"
#include "components/instance/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 60000;

// One user's session: HOME, configuration and runtime folder shared by every copy started in it.
class Session {
public:
    Session() {
        QDir(m_home.path()).mkpath(".config");
        QDir(m_home.path()).mkpath("run");
        QFile::setPermissions(runtimeDir(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner);
    }

    QString runtimeDir() const { return m_home.path() + "/run"; }

    // The offscreen platform's notes (it has no raise()) are warnings of Qt's default category,
    // not lines of the program's own; this keeps them off standard error.
    void hidePlatformNotes() { m_platformNotes = false; }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", m_home.path());
        env.insert("XDG_CONFIG_HOME", m_home.path() + "/.config");
        env.insert("XDG_RUNTIME_DIR", runtimeDir());
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_LOGGING_RULES",
                   m_platformNotes ? "qt.qpa.*=false" : "qt.qpa.*=false;default.warning=false");
        env.insert("ZELVO_TEST_REPORT_ACTIVATION", "1");
        env.remove("ZELVO_EXIT_AFTER_PAINT");
        return env;
    }

    // The lock and socket paths as the program computes them in this session.
    QString lockPath() const { return inSession(&SingleInstance::lockPath); }
    QString serverName() const { return inSession(&SingleInstance::serverName); }

    QString configDir() const { return m_home.path() + "/.config"; }

    // `wrapper` runs the program, as in "setpriv <options> -- program".
    std::unique_ptr<QProcess> start(const QStringList& wrapper = {}) const {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment());
        if (wrapper.isEmpty())
            process->start(ZELVO_EXECUTABLE, {});
        else
            process->start(wrapper.first(), wrapper.mid(1) + QStringList{ZELVO_EXECUTABLE});
        return process;
    }

private:
    QString inSession(QString (*path)(const QString&)) const {
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir()));
        const QString result = path(QString::fromUtf8(AppInfo::ExeName));
        qputenv("XDG_RUNTIME_DIR", saved);
        return result;
    }

    QTemporaryDir m_home;
    bool m_platformNotes = true;
};

// Reads the process's standard output until a line equal to `line` came, or the time is up.
bool waitForLine(QProcess& process, const QByteArray& line, QByteArray& seen,
                 int timeoutMs = kStartTimeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        seen += process.readAllStandardOutput();
        if (seen.split('\n').contains(line))
            return true;
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 500)));
    }
}

void stopCleanly(QProcess& process) {
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
}

const QByteArray kActivated = "activated: " + QByteArray(AppInfo::AppTitle);

// Every name under a folder with its kind and mode (and a file's size), links not followed.
std::string listing(const QString& root) {
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        lines.append(QStringLiteral("%1 %2 %3")
                         .arg(path)
                         .arg(info.st_mode, 0, 8)
                         .arg(S_ISREG(info.st_mode) ? info.st_size : 0));
    }
    lines.sort();
    return lines.join('\n').toStdString();
}

} // namespace

TEST(ProgramProcesses, SecondStartActivatesTheFirstAndEndsWithoutAWindow) {
    Session session;
    auto first = session.start();
    QByteArray firstOut;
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

TEST(ProgramProcesses, CopyThatWasKilledDoesNotBlockTheNextStart) {
    Session session;
    auto crashed = session.start();
    QByteArray out;
    ASSERT_TRUE(waitForLine(*crashed, "ready", out)) << crashed->readAllStandardError().constData();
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

TEST(ProgramProcesses, SessionsWithRuntimeFoldersOfTheirOwnDoNotMeet) {
    // The lock and socket live in the runtime folder, so each session gets a first copy of its own.
    Session one;
    Session two;
    auto a = one.start();
    auto b = two.start();
    QByteArray outA;
    QByteArray outB;
    ASSERT_TRUE(waitForLine(*a, "ready", outA)) << a->readAllStandardError().constData();
    ASSERT_TRUE(waitForLine(*b, "ready", outB)) << b->readAllStandardError().constData();
    stopCleanly(*a);
    stopCleanly(*b);
}

TEST(ProgramProcesses, WithoutADisplayItSaysSoInOneLine) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(ZELVO_EXECUTABLE, {});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray err = process.readAllStandardError();
    EXPECT_EQ(err, "Zelvo needs a graphical display: set DISPLAY or WAYLAND_DISPLAY.\n");
    EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
}

// A termination signal is a close nobody asked for: whatever stands where the settings belong,
// the start does not wait on it, the signal ends the copy at once with 0, a settings file that
// cannot be written is one line on standard error, and what stood there is left as it was.
TEST(ProgramProcesses, ASignalEndsTheProgramAtOnceWhateverStandsWhereTheSettingsBelong) {
    // Root reads every file; without these two capabilities a file of mode 000 is unreadable.
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    const QStringList withoutOverride = {setpriv, "--inh-caps=-dac_override,-dac_read_search",
                                         "--bounding-set=-dac_override,-dac_read_search", "--"};
    struct Row {
        const char* name;
        std::function<void(const QString& config)> make;
        bool saved;
        bool unreadable = false;
    };
    const Row rows[] = {
        {"a folder in place of Zelvo.ini",
         [](const QString& config) { QDir().mkpath(config + "/Zelvo/Zelvo.ini"); }, false},
        {"an unreadable Zelvo.ini",
         [](const QString& config) {
             QDir().mkpath(config + "/Zelvo");
             QFile file(config + "/Zelvo/Zelvo.ini");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("[General]\nToolBar=false\n");
             file.setPermissions({});
         },
         false, true},
        {"a plain file in place of the Zelvo folder",
         [](const QString& config) {
             QFile file(config + "/Zelvo");
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false},
        {"a FIFO in place of Zelvo.ini",
         [](const QString& config) {
             QDir().mkpath(config + "/Zelvo");
             ASSERT_EQ(::mkfifo(QFile::encodeName(config + "/Zelvo/Zelvo.ini").constData(), 0600),
                       0);
         },
         false},
        // The organisation's file beside the folder is not read at all.
        {"a FIFO in place of the shared Zelvo.ini beside the folder",
         [](const QString& config) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(config + "/Zelvo.ini").constData(), 0600), 0);
         },
         true},
    };
    // Each row on its own: a failed assertion ends its row only.
    const auto endBySignal = [&](const Row& row) {
        if (row.unreadable && ::getuid() == 0 && setpriv.isEmpty()) {
            ADD_FAILURE() << "running as root, an unreadable file needs setpriv (util-linux)";
            return;
        }
        Session session;
        session.hidePlatformNotes();
        row.make(session.configDir());
        const std::string before = listing(session.configDir());

        auto program =
            session.start(row.unreadable && ::getuid() == 0 ? withoutOverride : QStringList());
        QByteArray out;
        const bool ready = waitForLine(*program, "ready", out, 10000);
        if (!ready) {
            program->kill();
            program->waitForFinished(5000);
        }
        ASSERT_TRUE(ready) << "the start waited: " << program->readAllStandardError().constData();
        QElapsedTimer clock;
        clock.start();
        program->terminate();
        const bool ended = program->waitForFinished(2000);
        if (!ended) {
            program->kill();
            program->waitForFinished(5000);
        }
        ASSERT_TRUE(ended) << "still running 2 s after SIGTERM";
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program->exitCode(), 0);

        const QList<QByteArray> lines = program->readAllStandardError().split('\n');
        QList<QByteArray> said;
        for (const QByteArray& line : lines) {
            if (!line.isEmpty())
                said.append(line);
        }
        if (row.saved) {
            EXPECT_TRUE(said.isEmpty()) << said.join('\n').constData();
            EXPECT_TRUE(QFileInfo(session.configDir() + "/Zelvo/Zelvo.ini").isFile());
            struct stat info {};
            ::lstat(QFile::encodeName(session.configDir() + "/Zelvo.ini").constData(), &info);
            EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO beside the folder was replaced";
        } else {
            ASSERT_EQ(said.size(), 1) << said.join('\n').constData();
            EXPECT_EQ(said[0], "Zelvo: cannot save the settings to " +
                                   QFile::encodeName(session.configDir() + "/Zelvo/Zelvo.ini"));
            EXPECT_EQ(listing(session.configDir()), before) << "what stood there was changed";
        }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        endBySignal(row);
    }
}
