// The single instance in one process: its lock and socket names and folders, the lock only the
// first copy holds, a crashed copy's leftovers, and what the socket takes from a later start.
#include "components/instance/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kName = QStringLiteral("ZelvoInstanceTest");

// Each test gets a runtime folder of its own, as a fresh login would.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", m_saved); }

    QTemporaryDir m_runtime;
    QByteArray m_saved;
};

qint64 deadProcessId() {
    QProcess process;
    process.start("true", {});
    process.waitForStarted();
    const qint64 pid = process.processId();
    process.waitForFinished();
    return pid;
}

// Runs the event loop until `done` holds or the time is up.
template <typename Predicate> bool runUntil(Predicate done, int timeoutMs = 5000) {
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    tick.start(5);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

sockaddr_un addressOf(const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    return address;
}

// A later start's end of the socket, driven a step at a time while the test runs the event loop
// the instance answers in.
class Client final {
public:
    explicit Client(const QString& path) {
        const sockaddr_un address = addressOf(path);
        m_fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_connected =
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::fcntl(m_fd, F_SETFL, O_NONBLOCK);
    }
    ~Client() { ::close(m_fd); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return m_connected; }
    void write(const QByteArray& bytes) { m_pending += bytes; }
    const QByteArray& reply() const { return m_reply; }
    // Sends what it can of the request, takes what came back, and says whether the other end has
    // closed the connection.
    bool closedByPeer() {
        while (!m_closed && !m_pending.isEmpty()) {
            const ssize_t n =
                ::send(m_fd, m_pending.constData(), size_t(m_pending.size()), MSG_NOSIGNAL);
            if (n <= 0) {
                m_closed = errno == EPIPE || errno == ECONNRESET;
                break;
            }
            m_pending.remove(0, n);
        }
        char buffer[4096];
        ssize_t n = 0;
        while (!m_closed && (n = ::recv(m_fd, buffer, sizeof buffer, 0)) > 0)
            m_reply.append(buffer, n);
        m_closed = m_closed || n == 0 || (n < 0 && errno == ECONNRESET);
        return m_closed;
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    bool m_closed = false;
    QByteArray m_pending;
    QByteArray m_reply;
};

QByteArray linkOf(const QByteArray& path) {
    char target[4096];
    const ssize_t n = ::readlink(path.constData(), target, sizeof target);
    return n > 0 ? QByteArray(target, n) : QByteArray();
}

mode_t modeOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode;
}

} // namespace

TEST_F(SingleInstanceTest, NamesLieInTheUsersOwnRuntimeFolder) {
    EXPECT_EQ(SingleInstance::lockPath(kName), m_runtime.path() + "/" + kName + ".lock");
    EXPECT_EQ(SingleInstance::serverName(kName), m_runtime.path() + "/" + kName + ".socket");

    // Unset, missing or a relative path: a folder of this user under /tmp, closed to others.
    const QString own = QStringLiteral("/tmp/zelvo-%1").arg(::getuid());
    for (const QByteArray& value :
         {QByteArray(), QByteArray("/no/such/folder"), QByteArray("rel")}) {
        SCOPED_TRACE(value.constData());
        qputenv("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(SingleInstance::lockPath(kName), own + "/" + kName + ".lock");
        EXPECT_EQ(modeOf(own) & 0777, 0700u);
    }

    // A runtime folder others can reach (where they could remove the lock and the socket), a
    // link, or a folder of another user is never taken for this user's runtime folder.
    QTemporaryDir open;
    const QByteArray openPath = QFile::encodeName(open.path());
    const QByteArray link = openPath + "-link";
    ASSERT_EQ(::symlink(QFile::encodeName(m_runtime.path()).constData(), link.constData()), 0);
    struct Row {
        const char* name;
        QByteArray path;
        mode_t mode;
    };
    const Row rows[] = {
        {"world-writable", openPath, 0777},
        {"group-readable", openPath, 0750},
        {"a link to a private folder", link, 0700},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(::chmod(openPath.constData(), row.mode), 0);
        qputenv("XDG_RUNTIME_DIR", row.path);
        EXPECT_EQ(SingleInstance::lockPath(kName), own + "/" + kName + ".lock");
    }
    ::unlink(link.constData());
    if (::getuid() == 0) {
        QTemporaryDir foreign;
        ASSERT_EQ(::chown(QFile::encodeName(foreign.path()).constData(), 65534, 65534), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(foreign.path()));
        EXPECT_EQ(SingleInstance::lockPath(kName), own + "/" + kName + ".lock");
    }
}

// The fallback folder is made this user's alone, or refused.
TEST_F(SingleInstanceTest, AFallbackFolderIsTheUsersAloneOrRefused) {
    QTemporaryDir base;
    const QString fresh = base.path() + "/fresh";
    ASSERT_TRUE(SingleInstance::makePrivateFolder(fresh));
    EXPECT_EQ(modeOf(fresh) & 07777, 0700u);

    const QString opened = base.path() + "/opened";
    ASSERT_TRUE(QDir().mkdir(opened));
    ASSERT_EQ(::chmod(QFile::encodeName(opened).constData(), 0777), 0);
    EXPECT_TRUE(SingleInstance::makePrivateFolder(opened));
    EXPECT_EQ(modeOf(opened) & 07777, 0700u) << "others' permissions are taken off";

    const QString link = base.path() + "/link";
    ASSERT_TRUE(QFile::link(fresh, link));
    EXPECT_FALSE(SingleInstance::makePrivateFolder(link));
    const QString file = base.path() + "/file";
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(SingleInstance::makePrivateFolder(file));
    if (::getuid() == 0) {
        const QString foreign = base.path() + "/foreign";
        ASSERT_TRUE(QDir().mkdir(foreign));
        ASSERT_EQ(::chmod(QFile::encodeName(foreign).constData(), 0777), 0);
        ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        EXPECT_FALSE(SingleInstance::makePrivateFolder(foreign));
        EXPECT_EQ(modeOf(foreign) & 07777, 0777u) << "another user's folder is left alone";
    }
}

TEST_F(SingleInstanceTest, OnlyTheFirstHoldsTheLockUntilItGoes) {
    auto first = std::make_unique<SingleInstance>(kName);
    ASSERT_TRUE(first->tryBecomeFirst());
    EXPECT_TRUE(first->isListening());
    EXPECT_TRUE(QFile::exists(SingleInstance::lockPath(kName)));

    SingleInstance second(kName);
    EXPECT_FALSE(second.tryBecomeFirst());
    EXPECT_FALSE(second.isListening());

    // Another name is another program.
    SingleInstance other(kName + "Other");
    EXPECT_TRUE(other.tryBecomeFirst());

    first.reset();
    EXPECT_FALSE(QFile::exists(SingleInstance::lockPath(kName)));
    EXPECT_FALSE(QFile::exists(SingleInstance::serverName(kName)));
    SingleInstance third(kName);
    EXPECT_TRUE(third.tryBecomeFirst());
}

TEST_F(SingleInstanceTest, LeftoversOfACrashedCopyDoNotBlockAStart) {
    // The lock of a process that is gone, in the form the lock file keeps.
    QFile lock(SingleInstance::lockPath(kName));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write(QByteArray::number(deadProcessId()) + "\nZelvo\n" +
               QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    // And its socket file, bound and never removed.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(SingleInstance::serverName(kName));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(SingleInstance::serverName(kName)));

    SingleInstance instance(kName);
    EXPECT_TRUE(instance.tryBecomeFirst());
    EXPECT_TRUE(instance.isListening());
    QFile held(SingleInstance::lockPath(kName));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    EXPECT_EQ(held.readLine().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
}

TEST_F(SingleInstanceTest, SocketIsTheUsersAloneAndAnswersACaption) {
    SingleInstance instance(kName);
    ASSERT_TRUE(instance.tryBecomeFirst());
    const mode_t mode = modeOf(SingleInstance::serverName(kName));
    EXPECT_TRUE(S_ISSOCK(mode));
    EXPECT_EQ(mode & 077, 0u) << std::oct << mode;

    QStringList requests;
    QObject::connect(&instance, &SingleInstance::activateRequested,
                     [&](const QString& caption) { requests.append(caption); });
    Client client(SingleInstance::serverName(kName));
    ASSERT_TRUE(client.connected());
    client.write("Zelvo フォルダ更新ツール\n");
    ASSERT_TRUE(runUntil([&] { return client.closedByPeer(); }));
    EXPECT_EQ(requests, QStringList{"Zelvo フォルダ更新ツール"});
    EXPECT_EQ(client.reply(), "ok\n");
}

// What the program starts (gio among them) holds neither the lock nor the socket, listening or
// connected: a child left running would keep them after the copy has gone.
TEST_F(SingleInstanceTest, AChildProcessInheritsNeitherTheLockNorTheSocket) {
    SingleInstance instance(kName);
    ASSERT_TRUE(instance.tryBecomeFirst());
    const qsizetype before = instance.children().size();
    Client client(SingleInstance::serverName(kName));
    ASSERT_TRUE(client.connected());
    ASSERT_TRUE(runUntil([&] { return instance.children().size() > before; }))
        << "the connection was taken";

    // The instance's descriptors as /proc names them: the lock file, and the sockets of the
    // server's name (the listening one and the one taken).
    const QByteArray server = QFile::encodeName(SingleInstance::serverName(kName));
    const QByteArray lock = QFile::encodeName(SingleInstance::lockPath(kName));
    QByteArrayList own;
    for (const QString& name :
         QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QByteArray target = linkOf(QFile::encodeName("/proc/self/fd/" + name));
        sockaddr_un address{};
        socklen_t length = sizeof address;
        const bool serverSocket =
            ::getsockname(name.toInt(), reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            address.sun_family == AF_UNIX && server == address.sun_path;
        if (serverSocket || target == lock)
            own.append(target);
    }
    ASSERT_EQ(own.size(), 3) << own.join(", ").constData();

    QProcess child;
    child.start("find", {"/proc/self/fd/", "-mindepth", "1", "-printf", "%l\n"});
    ASSERT_TRUE(child.waitForFinished(10000));
    const QByteArrayList inherited = child.readAllStandardOutput().split('\n');
    for (const QByteArray& target : own)
        EXPECT_FALSE(inherited.contains(target)) << target.constData();
}

// With the descriptors used up (a walk may wait for them a while), a later start's connection
// waits in the backlog: the instance does not try to take it at every pass of the event loop,
// and takes it once descriptors come back.
TEST_F(SingleInstanceTest, AConnectionWaitsOutTheDescriptorsRunningOut) {
    SingleInstance instance(kName);
    ASSERT_TRUE(instance.tryBecomeFirst());
    auto* listener = instance.findChild<QSocketNotifier*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(listener, nullptr);
    int looks = 0;
    QObject::connect(listener, &QSocketNotifier::activated, [&] { ++looks; });
    QStringList requests;
    QObject::connect(&instance, &SingleInstance::activateRequested,
                     [&](const QString& caption) { requests.append(caption); });
    Client client(SingleInstance::serverName(kName));
    ASSERT_TRUE(client.connected());
    client.write("Zelvo\n");
    client.closedByPeer();

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int spare = ::dup(0);
    ASSERT_GE(spare, 0);
    ::close(spare);
    rlimit none = saved;
    none.rlim_cur = rlim_t(spare); // no descriptor numbered from here on can be made
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    EXPECT_FALSE(runUntil([&] { return !requests.isEmpty(); }, 300));
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_LT(looks, 20) << "the listener was looked at again and again";

    EXPECT_TRUE(runUntil([&] { return client.closedByPeer(); }));
    EXPECT_EQ(requests, QStringList{"Zelvo"});
    EXPECT_EQ(client.reply(), "ok\n");
}

TEST_F(SingleInstanceTest, AnOversizedRequestIsDroppedWithoutAnActivation) {
    SingleInstance instance(kName);
    ASSERT_TRUE(instance.tryBecomeFirst());
    int requests = 0;
    QObject::connect(&instance, &SingleInstance::activateRequested, [&] { ++requests; });
    Client client(SingleInstance::serverName(kName));
    ASSERT_TRUE(client.connected());
    client.write(QByteArray(200 * 1024, 'x'));
    EXPECT_TRUE(runUntil([&] { return client.closedByPeer(); }));
    EXPECT_EQ(requests, 0);
    EXPECT_EQ(client.reply(), "");
}

// Only this user's processes are heard, even where others can reach the socket (root can, and
// so can anyone through a folder that is not the user's alone).
TEST_F(SingleInstanceTest, AnotherUsersRequestIsNotHeard) {
    if (::getuid() != 0)
        GTEST_SKIP() << "only root can start a process of another user";
    SingleInstance instance(kName);
    ASSERT_TRUE(instance.tryBecomeFirst());
    int requests = 0;
    QObject::connect(&instance, &SingleInstance::activateRequested, [&] { ++requests; });
    const QString path = SingleInstance::serverName(kName);
    ASSERT_EQ(::chmod(QFile::encodeName(m_runtime.path()).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0777), 0);

    const sockaddr_un address = addressOf(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: this is a copy of a process with threads.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            ::_exit(2);
        // The instance may close the connection before the request is sent: no answer either.
        const char request[] = "Zelvo\n";
        ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
        char reply[3] = {};
        ::_exit(::read(fd, reply, sizeof reply) > 0 && reply[0] == 'o' ? 0 : 1);
    }
    int status = 0;
    bool ended = false;
    EXPECT_TRUE(
        runUntil([&] { return ended = ended || ::waitpid(child, &status, WNOHANG) == child; }));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "connected, and closed without an answer";
    EXPECT_EQ(requests, 0);
}
