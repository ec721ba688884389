// The folder walk over real trees that change under it, hold long paths and names of any bytes,
// and have mounts below them: what it reports and what it keeps out.
#include "components/files/paths/FileNames.h"
#include "components/files/paths/LongPaths.h"
#include "search/walk/DirWalker.h"
#include "search/walk/FileSystems.h"
#include "support/TempTree.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

void PrintTo(const QString& text, std::ostream* os) {
    // Escapes show as \xFF, not as the replacement character Qt would print.
    *os << '"' << FileNames::displayText(text).toStdString() << '"';
}

namespace {

QByteArray bytesOf(const QString& path) {
    return FileNames::toBytes(path);
}

// Starts a walk, runs it to its end and gives what it reported, each entry once: paths relative
// to the root, folders with a trailing "/", in the walk's text form. `workers`, when given,
// receives how many workers the walk had.
std::set<QString> reportedBy(walk::DirWalker& walker, const QString& root, int* workers = nullptr) {
    QList<walk::Batch> batches;
    QObject::connect(&walker, &walk::DirWalker::handedOver,
                     [&](const QList<walk::Batch>& handed) { batches += handed; });
    QEventLoop loop;
    bool ended = false;
    QObject::connect(&walker, &walk::DirWalker::ended, &loop, [&](int count) {
        ended = true;
        if (workers != nullptr)
            *workers = count;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    walker.start();
    loop.exec();
    if (!ended) {
        ADD_FAILURE() << "the walk did not end";
        return {};
    }
    std::set<QString> reported;
    const QString prefix = root.endsWith('/') ? root : root + '/';
    for (const walk::Batch& batch : batches) {
        for (const walk::Entry& entry : batch.raised) {
            const QString path = FileNames::join(entry.folder, entry.name);
            EXPECT_TRUE(path.startsWith(prefix)) << path.toStdString();
            const bool once =
                reported.insert(path.mid(prefix.size()) + (entry.isDirectory ? "/" : "")).second;
            EXPECT_TRUE(once) << "reported twice: " << path.toStdString();
        }
    }
    return reported;
}

// What a walk from `root` reports (reportedBy). `held`: the most folders held open for their
// subfolders (-1: as the walk sets it).
std::set<QString> walkFrom(const QString& root, walk::DirWalker::OpenHook hook = {},
                           int threads = 2, int held = -1) {
    walk::DirWalker walker(root, "*.*", nullptr, threads);
    walker.setBeforeOpen(std::move(hook));
    if (held >= 0)
        walker.setHeldFolders(held);
    return reportedBy(walker, root);
}

void makeFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ::close(fd);
}

// A mount over a folder of the test, gone with the object: a file system of that type, read-only
// unless asked otherwise (devtmpfs is the system's own /dev), or a bind mount of `source`.
class Mount final {
public:
    Mount(const QString& dir, const char* type, const QString& source = {},
          unsigned long flags = MS_RDONLY) {
        ::mkdir(bytesOf(dir).constData(), 0755);
        const int done = source.isEmpty()
                             ? ::mount(type, bytesOf(dir).constData(), type, flags, nullptr)
                             : ::mount(bytesOf(source).constData(), bytesOf(dir).constData(),
                                       nullptr, MS_BIND, nullptr);
        if (done == 0)
            m_dir = bytesOf(dir);
        else
            m_why = std::string("cannot mount ") + (type ? type : "a bind mount") + ": " +
                    std::strerror(errno);
    }
    ~Mount() {
        if (!m_dir.isEmpty())
            ::umount2(m_dir.constData(), MNT_DETACH);
    }
    Q_DISABLE_COPY_MOVE(Mount)

    const std::string& why() const { return m_why; }

private:
    QByteArray m_dir;
    std::string m_why;
};

// One case: the tree it makes, where the walk starts, what it must report (exactly, or at least
// `includes`), and the changes made while the walk runs.
struct Scene {
    QString root;
    std::set<QString> expected;
    std::set<QString> includes;
    walk::DirWalker::OpenHook hook;
    std::unique_ptr<Mount> mount;
};

struct Case {
    const char* name;
    std::function<void(TempTree&, Scene&)> make;
};

// A folder "a" holding a file, a folder "b" holding one, and outside the root a folder holding a
// file the walk must never report.
void swapTree(TempTree& tree, Scene& scene) {
    tree.file("root/a/inside.txt");
    tree.file("root/b/y.txt");
    tree.file("outside/secret.txt");
    scene.root = tree.path("root");
    scene.expected = {"a/", "b/", "b/y.txt"};
}

// At `step`, for folder "a" only, replaces it: by a link to the outside folder, or by that folder.
walk::DirWalker::OpenHook swapAt(TempTree& tree, walk::DirWalker::OpenStep step, bool link) {
    const QByteArray a = bytesOf(tree.path("root/a"));
    const QByteArray aside = bytesOf(tree.path("a-aside"));
    const QByteArray outside = bytesOf(tree.path("outside"));
    auto done = std::make_shared<bool>(false);
    return [=](walk::DirWalker::OpenStep at, const QString& folder) {
        if (at != step || bytesOf(folder) != a || *done)
            return;
        *done = true;
        ASSERT_EQ(::rename(a.constData(), aside.constData()), 0);
        if (link)
            ASSERT_EQ(::symlink(outside.constData(), a.constData()), 0);
        else
            ASSERT_EQ(::rename(outside.constData(), a.constData()), 0);
    };
}

// 25 folders of 200 bytes each below the root: the file at the end lies 5,000 bytes deep.
void longPath(TempTree& tree, Scene& scene) {
    scene.root = tree.dir("deep");
    const QString deep = TempTree::deepFolders(scene.root, 25);
    const int dir = LongPaths::openFolder(bytesOf(deep));
    ASSERT_GE(dir, 0);
    const int fd = ::openat(dir, "end.txt", O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::close(dir);
    for (QString folder = deep; folder != scene.root; folder = FileNames::parentOf(folder))
        scene.expected.insert(folder.mid(scene.root.size() + 1) + '/');
    scene.expected.insert(deep.mid(scene.root.size() + 1) + "/end.txt");
    ASSERT_GT(bytesOf(deep).size(), 5000);
}

// "ソフト" in code page 932, a name with a byte that is no text at all, and names below both.
void byteNames(TempTree& tree, Scene& scene) {
    scene.root = tree.dir("names");
    const QByteArray root = bytesOf(scene.root);
    const QByteArray cp932 = "\x83\x5c\x83\x74\x83\x67";
    ASSERT_EQ(::mkdir((root + "/" + cp932).constData(), 0755), 0);
    makeFile(root + "/" + cp932 + "/" + cp932 + ".txt");
    makeFile(root + "/bad\xff.txt");
    makeFile(root + "/bad\xfe.txt");
    makeFile(root + "/\xe6\x97.txt"); // UTF-8 cut short
    for (const QByteArray& path :
         {cp932 + "/", cp932 + "/" + cp932 + ".txt", QByteArray("bad\xff.txt"),
          QByteArray("bad\xfe.txt"), QByteArray("\xe6\x97.txt")})
        scene.expected.insert(FileNames::fromBytes(path));
}

const Case cases[] = {
    {"a folder swapped for a link after its parent was listed is not followed",
     [](TempTree& tree, Scene& scene) {
         swapTree(tree, scene);
         scene.hook = swapAt(tree, walk::DirWalker::OpenStep::Listed, true);
     }},
    {"a folder swapped for another after its parent was listed is not walked",
     [](TempTree& tree, Scene& scene) {
         swapTree(tree, scene);
         scene.hook = swapAt(tree, walk::DirWalker::OpenStep::Listed, false);
     }},
    {"a mount point that changes just before the open is not walked",
     [](TempTree& tree, Scene& scene) {
         // The listing names the folder the mount covers; what the open finds is checked against
         // the entry looked up just before, which here is the mount, then gone.
         scene.root = tree.dir("r");
         tree.file("r/m/covered.txt");
         scene.mount = std::make_unique<Mount>(tree.path("r/m"), "tmpfs");
         const QByteArray m = bytesOf(tree.path("r/m"));
         scene.hook = [m](walk::DirWalker::OpenStep at, const QString& folder) {
             if (at == walk::DirWalker::OpenStep::LookedUp && bytesOf(folder) == m)
                 ::umount2(m.constData(), MNT_DETACH);
         };
         scene.expected = {"m/"};
     }},
    {"entries 5,000 bytes deep are reported", longPath},
    {"names in code page 932 and broken UTF-8 are reported as their bytes", byteNames},
    {"a proc mount below the root is reported, not entered",
     [](TempTree& tree, Scene& scene) {
         scene.root = tree.dir("r");
         tree.file("r/a.txt");
         scene.mount = std::make_unique<Mount>(tree.path("r/p"), "proc");
         scene.expected = {"a.txt", "p/"};
     }},
    {"a devtmpfs mount, which calls itself tmpfs, is reported, not entered",
     [](TempTree& tree, Scene& scene) {
         scene.root = tree.dir("r");
         scene.mount = std::make_unique<Mount>(tree.path("r/dev"), "devtmpfs");
         scene.expected = {"dev/"};
     }},
    {"a tmpfs mount below the root is walked",
     [](TempTree& tree, Scene& scene) {
         scene.root = tree.dir("r");
         scene.mount = std::make_unique<Mount>(tree.path("r/t"), "tmpfs");
         scene.expected = {"t/"}; // empty, and read-only: its root folder is all there is
     }},
    {"a root inside a proc mount is walked",
     [](TempTree& tree, Scene& scene) {
         scene.mount = std::make_unique<Mount>(tree.path("p"), "proc");
         scene.root = tree.path("p/sys/kernel/random");
         scene.includes = {"uuid", "boot_id"};
     }},
    {"a folder of the same disk mounted below the root is walked",
     [](TempTree& tree, Scene& scene) {
         scene.root = tree.dir("r");
         tree.file("elsewhere/o.txt");
         scene.mount = std::make_unique<Mount>(tree.path("r/b"), nullptr, tree.path("elsewhere"));
         scene.expected = {"b/", "b/o.txt"};
     }},
    {"a folder mounted inside itself is not walked round",
     [](TempTree& tree, Scene& scene) {
         scene.root = tree.dir("r");
         tree.file("r/a/f.txt");
         scene.mount = std::make_unique<Mount>(tree.path("r/a/loop"), nullptr, scene.root);
         scene.expected = {"a/", "a/f.txt", "a/loop/"};
     }},
};

// Each case as the walk runs by default, and with no folder but the root held open, so that every
// folder below it is reached anew from the root.
TEST(DirWalker, WalksWhatTheTreeHoldsAndNothingElse) {
    for (const int held : {-1, 0})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (held == 0 ? ", no folder held open" : ""));
            TempTree tree;
            Scene scene;
            c.make(tree, scene);
            if (scene.mount && !scene.mount->why().empty()) {
                ADD_FAILURE() << scene.mount->why() << " (the tests run as root)";
                continue;
            }
            const std::set<QString> reported = walkFrom(scene.root, scene.hook, 2, held);
            if (!scene.expected.empty()) {
                EXPECT_EQ(reported, scene.expected);
            }
            for (const QString& path : scene.includes)
                EXPECT_EQ(reported.count(path), 1u) << path.toStdString();
            for (const QString& path : reported)
                EXPECT_FALSE(path.contains("secret")) << "left the root: " << path.toStdString();
        }
}

// A folder no longer held open is reached anew from the root, a name at a time: a folder on the
// way swapped for a link, or for another folder, meanwhile ends the walk below it there. Also on
// a file system whose listings the walk does not take the inode numbers of (ramfs here), where
// only the folder reached anew can be checked.
TEST(DirWalker, AFolderReachedAnewIsNotFollowedWhereItWasSwapped) {
    for (const bool ramfs : {false, true})
        for (const bool link : {true, false}) {
            SCOPED_TRACE(std::string(link ? "swapped for a link" : "swapped for another folder") +
                         (ramfs ? ", on ramfs" : ""));
            TempTree tree;
            std::unique_ptr<Mount> mount;
            if (ramfs) {
                mount = std::make_unique<Mount>(tree.path("fs"), "ramfs", QString(), 0);
                if (!mount->why().empty()) {
                    ADD_FAILURE() << mount->why() << " (the tests run as root)";
                    continue;
                }
            }
            const QString fs = ramfs ? "fs/" : "";
            tree.file(fs + "root/x/a/inside.txt");
            tree.file(fs + "root/x/b/inside.txt");
            tree.file(fs + "outside/a/secret.txt");
            const QByteArray x = bytesOf(tree.path(fs + "root/x"));
            const QByteArray xa = bytesOf(tree.path(fs + "root/x/a"));
            const QByteArray aside = bytesOf(tree.path(fs + "x-aside"));
            const QByteArray outside = bytesOf(tree.path(fs + "outside"));
            bool swapped = false;
            const auto swap = [&](walk::DirWalker::OpenStep step, const QString& folder) {
                if (step != walk::DirWalker::OpenStep::Listed || swapped ||
                    (bytesOf(folder) != xa && bytesOf(folder) != x + "/b"))
                    return;
                swapped = true;
                ASSERT_EQ(::rename(x.constData(), aside.constData()), 0);
                if (link)
                    ASSERT_EQ(::symlink(outside.constData(), x.constData()), 0);
                else
                    ASSERT_EQ(::rename(outside.constData(), x.constData()), 0);
            };
            const std::set<QString> reported = walkFrom(tree.path(fs + "root"), swap, 1, 0);
            EXPECT_TRUE(swapped);
            EXPECT_EQ(reported, (std::set<QString>{"x/", "x/a/", "x/b/"}));
        }
}

// A soft limit of open descriptors below what a deep tree would hold open: the walk keeps within
// it, reports every entry and leaves the limit as it was.
TEST(DirWalker, ADeepTreeGetsTheDescriptorsItNeeds) {
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max < 1024)
        GTEST_SKIP() << "the hard limit leaves no room to raise the soft one";
    TempTree tree;
    // 200 levels of four folders, one of which goes on: a folder stays open while siblings of
    // the one walked wait.
    std::set<QString> expected;
    QString relative;
    int dir = ::open(bytesOf(tree.root()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < 200 && dir >= 0; ++level) {
        // Named anew on each level, and made first or last in turn, so that the listing's order
        // (by name hash, or by creation) often puts it after the others.
        const QByteArray on = "n" + QByteArray::number(level);
        QByteArrayList names = {"a", "b", "c"};
        if (level % 2 == 0)
            names.prepend(on);
        else
            names.append(on);
        for (const QByteArray& name : names) {
            ASSERT_EQ(::mkdirat(dir, name.constData(), 0755), 0);
            if (name != on)
                expected.insert(relative + QString::fromLatin1(name) + "/");
        }
        relative += QString::fromLatin1(on) + "/";
        expected.insert(relative);
        const int next = ::openat(dir, on.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        dir = next;
    }
    ::close(dir);

    struct rlimit low = saved;
    low.rlim_cur = 48;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // One worker: the others would take the waiting siblings at once and let the folders go.
    const std::set<QString> reported = walkFrom(tree.root(), {}, 1);
    struct rlimit after {};
    ::getrlimit(RLIMIT_NOFILE, &after);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(after.rlim_cur, low.rlim_cur);
}

// Descriptors that run out in the middle of a walk, taken by another part of the process up to
// the hard limit: the walk waits for them and then reads the folder, which it never takes for an
// unreadable one. In a process of its own, as a hard limit once lowered stays so.
bool walksAllWithDescriptorsTakenMeanwhile() {
    struct rlimit tight {};
    tight.rlim_cur = tight.rlim_max = 96;
    if (::setrlimit(RLIMIT_NOFILE, &tight) != 0)
        return false;
    TempTree tree;
    for (const char* path : {"a/one.txt", "a/deeper/two.txt", "b/three.txt"})
        tree.file(QString::fromLatin1("root/") + path);
    const std::set<QString> expected = {"a/", "a/one.txt",  "a/deeper/", "a/deeper/two.txt",
                                        "b/", "b/three.txt"};

    // At the first open below the root, every descriptor left is taken, and given back a moment
    // later from another thread.
    std::vector<int> taken;
    std::thread giveBack;
    const auto takeAll = [&](walk::DirWalker::OpenStep step, const QString&) {
        if (step != walk::DirWalker::OpenStep::Listed || giveBack.joinable())
            return;
        for (int fd; (fd = ::dup(0)) >= 0;)
            taken.push_back(fd);
        giveBack = std::thread([&taken] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            for (const int fd : taken)
                ::close(fd);
        });
    };
    const std::set<QString> reported = walkFrom(tree.path("root"), takeAll, 1);
    if (giveBack.joinable())
        giveBack.join();
    return !taken.empty() && reported == expected;
}

TEST(DirWalkerDeathTest, DescriptorsRunningOutAreWaitedFor) {
#ifdef ZELVO_SANITIZED
    // The sanitizers' type check opens a pipe to see whether memory can be read; with every
    // descriptor taken it cannot, and reports a sound object as a bad one.
    GTEST_SKIP() << "takes every descriptor, which the sanitizers' runtime needs";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(walksAllWithDescriptorsTakenMeanwhile() ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

// The file system types the walk is told, by their statfs magic numbers.
constexpr unsigned long kNfs = 0x6969;
constexpr unsigned long kFuse = 0x65735546;
constexpr unsigned long kExt4 = 0xef53;
constexpr unsigned long kTmpfs = 0x01021994;

// How many workers a walk starts with, by the storage it is told it reads: every one it may have
// on a share, as soon as it meets the share; one per core on a local disk whose reads do not
// block (this tree is warm).
// A consumer slower than the walk (the window making rows) keeps the batches it has not taken in
// yet: while it holds them, the workers wait for room instead of piling up more.
TEST(DirWalker, BatchesTheConsumerHoldsHoldUpTheWalk) {
    TempTree tree;
    constexpr int kFolders = 300;
    constexpr int kFiles = 100; // 30,000 entries: well past what may be in flight
    for (int f = 0; f < kFolders; ++f) {
        const QByteArray folder = bytesOf(tree.dir(QString("f%1").arg(f)));
        for (int i = 0; i < kFiles; ++i)
            makeFile(folder + "/n" + QByteArray::number(i));
    }
    const qsizetype all = kFolders * (kFiles + 1);
    walk::DirWalker walker(tree.root(), "*.*", nullptr, 4);
    QList<walk::Batch> held;
    bool keep = true;
    qsizetype raised = 0;
    bool ended = false;
    QEventLoop loop;
    QObject::connect(&walker, &walk::DirWalker::handedOver, [&](const QList<walk::Batch>& handed) {
        for (const walk::Batch& batch : handed)
            raised += qsizetype(batch.raised.size());
        if (keep)
            held += handed;
    });
    QObject::connect(&walker, &walk::DirWalker::ended, &loop, [&] {
        ended = true;
        loop.quit();
    });
    walker.start();
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(ended) << "the walk went on past the batches held";
    EXPECT_GT(raised, 0);
    EXPECT_LT(raised, all);

    keep = false;
    held.clear();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    if (!ended)
        loop.exec();
    EXPECT_TRUE(ended);
    EXPECT_EQ(raised, all);
}

// A read that does not come back (a hook that holds its worker stands in for a share that has
// stalled below a local root): what the walk met before it reaches the consumer meanwhile, by
// whichever worker met it, and is not kept back until the read returns.
TEST(DirWalker, WhatWasMetArrivesWhileTheNextReadHangs) {
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        TempTree tree;
        tree.file("a.txt");
        tree.file("hang/inside.txt");
        const QString hang = tree.path("hang");
        std::atomic<bool> held = false;
        std::atomic<bool> release = false;
        walk::DirWalker walker(tree.root(), "*.*", nullptr, threads);
        walker.setBeforeOpen([&](walk::DirWalker::OpenStep step, const QString& folder) {
            if (step != walk::DirWalker::OpenStep::Listed || folder != hang)
                return;
            held = true;
            const QDeadlineTimer patience(30000);
            while (!release.load() && !patience.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        std::set<QString> names;
        bool ended = false;
        QEventLoop loop;
        QObject::connect(&walker, &walk::DirWalker::handedOver,
                         [&](const QList<walk::Batch>& handed) {
                             for (const walk::Batch& batch : handed)
                                 for (const walk::Entry& entry : batch.raised)
                                     names.insert(entry.name);
                         });
        QObject::connect(&walker, &walk::DirWalker::ended, &loop, [&] {
            ended = true;
            loop.quit();
        });
        walker.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return held.load() && names.count("a.txt") > 0; }, 5000))
            << "what the walk met before the read that hangs was kept back";
        EXPECT_FALSE(ended);
        release = true;
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        if (!ended)
            loop.exec();
        EXPECT_TRUE(ended);
        EXPECT_EQ(names, (std::set<QString>{"a.txt", "hang", "inside.txt"}));
    }
}

TEST(DirWalker, WorkersStartByTheStorage) {
    struct Row {
        const char* name;
        walk::DirWalker::TypeOf typeOf;
        bool shareBelow; // a tmpfs mount below the root, told to be the share
        bool every;      // every worker, else one per core
    };
    const auto told = [](unsigned long type) { return [type](int) { return type; }; };
    const Row rows[] = {
        {"a root on an NFS share", told(kNfs), false, true},
        {"a root on a FUSE file system", told(kFuse), false, true},
        {"a root on a local disk", told(kExt4), false, false},
        {"a share mounted below a local root",
         [](int fd) { return walk::fileSystemType(fd) == kTmpfs ? kNfs : kExt4; }, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree;
        tree.file("r/a.txt");
        tree.file("r/b/c.txt");
        std::set<QString> expected = {"a.txt", "b/", "b/c.txt"};
        std::unique_ptr<Mount> share;
        if (row.shareBelow) {
            share = std::make_unique<Mount>(tree.path("r/s"), "tmpfs");
            if (!share->why().empty()) {
                ADD_FAILURE() << share->why() << " (the tests run as root)";
                continue;
            }
            expected.insert("s/");
        }
        walk::DirWalker walker(tree.path("r"), "*.*", nullptr, 0);
        walker.setFileSystemType(row.typeOf);
        const int most = walk::mostWorkers();
        int workers = 0;
        EXPECT_EQ(reportedBy(walker, tree.path("r"), &workers), expected);
        EXPECT_EQ(workers, row.every ? most : std::min(walk::coreCount(), most));
    }
}

// Storage that blocks every read (a hook that holds its worker asleep stands in for it): the
// walk adds workers until it has all it may have, and still reports every entry once.
TEST(DirWalker, BlockedReadsBringEveryWorker) {
    TempTree tree;
    std::set<QString> expected;
    for (int i = 0; i < 160; ++i) {
        const QString folder = QString("d%1").arg(i);
        tree.file("root/" + folder + "/e/f.txt");
        expected.insert({folder + "/", folder + "/e/", folder + "/e/f.txt"});
    }
    const int most = walk::mostWorkers();
    ASSERT_LE(most, 160) << "the tree gives every worker a folder to block in";
    std::atomic<int> inside = 0;
    std::atomic<bool> allIn = false;
    std::atomic<bool> waitedOut = false;
    // The first folders below the root hold their workers until all the walk may have are in.
    const auto blocked = [&](walk::DirWalker::OpenStep step, const QString& folder) {
        if (step != walk::DirWalker::OpenStep::Listed || folder.endsWith("/e"))
            return;
        if (++inside >= most)
            allIn = true;
        const QDeadlineTimer patience(30000);
        while (!allIn.load() && !patience.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        waitedOut = waitedOut || !allIn.load();
    };
    walk::DirWalker walker(tree.path("root"), "*.*", nullptr, 0);
    walker.setBeforeOpen(blocked);
    int workers = 0;
    EXPECT_EQ(reportedBy(walker, tree.path("root"), &workers), expected) << "every entry once";
    EXPECT_TRUE(allIn.load()) << inside.load() << " of " << most << " workers came";
    EXPECT_FALSE(waitedOut.load()) << "they came only once the first had stopped waiting";
    EXPECT_EQ(workers, most);
}

// How many join a crew at one look: as many again while reads block, none while they do not.
TEST(DirWalker, TheCrewDoublesWhileReadsBlock) {
    struct Row {
        const char* name;
        walk::Crew crew; // workers, busy, folders waiting, blocked, most
        int joining;
    };
    const Row rows[] = {
        {"a quarter blocked doubles the crew", {16, 16, 100, 4, 128}, 16},
        {"all blocked doubles it as well", {30, 30, 100, 30, 128}, 30},
        {"doubling stops at the most", {100, 100, 500, 100, 128}, 28},
        {"at the most, none", {128, 128, 500, 128, 128}, 0},
        {"fewer than a quarter blocked: none", {16, 16, 100, 3, 128}, 0},
        {"none blocked (a warm tree on a busy machine): none", {16, 16, 1000, 0, 128}, 0},
        {"as many idle as folders waiting: none", {16, 10, 6, 10, 128}, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(walk::joining(row.crew), row.joining) << row.name;
}

} // namespace
