// The folder walk on real trees: what it reports and what it leaves out, stopping, the event loop
// running meanwhile, and the name screen that raises only the target folder's namesakes.
#include "components/files/paths/FileNames.h"
#include "components/files/paths/SystemErrors.h"
#include "search/walk/FileFind.h"
#include "support/TempTree.h"
#include "support/WithoutReadOverride.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << FileNames::displayText(text).toStdString() << '"';
}

namespace {

struct Met {
    QString path;
    bool isDirectory = false;
};

// Runs one walk and records every Found and Walked.
struct Walk {
    std::vector<Met> found;
    qint64 passedFiles = 0;
    qint64 passedFolders = 0;
    QStringList lastPaths;

    std::set<QString> paths() const {
        std::set<QString> out;
        for (const Met& m : found)
            out.insert(m.path + (m.isDirectory ? "/" : ""));
        return out;
    }
};

// Paths are recorded relative to `base` (the root unless given).
Walk walkTree(FileFind& finder, const QString& root, const QString& pattern = "*.*",
              const QString& base = QString()) {
    Walk walk;
    const QString prefix = (base.isEmpty() ? root : base) + "/";
    auto relative = [&](const QString& path) {
        return path.startsWith(prefix) ? path.mid(prefix.size()) : "(outside) " + path;
    };
    auto c1 = QObject::connect(&finder, &FileFind::Found,
                               [&](const QString& folder, const QString& name, bool isDir) {
                                   walk.found.push_back({relative(folder + "/" + name), isDir});
                               });
    auto c2 = QObject::connect(&finder, &FileFind::Walked,
                               [&](const QString& last, bool, qint64 files, qint64 folders) {
                                   walk.passedFiles += files;
                                   walk.passedFolders += folders;
                                   walk.lastPaths.append(last);
                               });
    finder.FindFiles(root, pattern);
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    return walk;
}

// Makes a file or folder at a path of raw bytes, which need not be UTF-8.
void makeRaw(const QByteArray& path, bool directory) {
    if (directory) {
        ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
    } else {
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

class FileFindThreads : public ::testing::TestWithParam<int> {};

TEST_P(FileFindThreads, ReportsEveryEntryBelowTheRootOnce) {
    TempTree tree;
    std::set<QString> expected;
    tree.file("a.txt");
    expected.insert("a.txt");
    tree.file("sub/deeper/c.dat");
    expected.insert({"sub/", "sub/deeper/", "sub/deeper/c.dat"});
    tree.dir("empty");
    expected.insert("empty/");
    tree.file("日本語の名前.txt");
    expected.insert("日本語の名前.txt");
    tree.file(".hidden");
    expected.insert(".hidden");
    for (int i = 0; i < 40; ++i) {
        for (int j = 0; j < 5; ++j)
            tree.file(QString("wide/d%1/f%2.txt").arg(i).arg(j));
        expected.insert(QString("wide/d%1/").arg(i));
        for (int j = 0; j < 5; ++j)
            expected.insert(QString("wide/d%1/f%2.txt").arg(i).arg(j));
    }
    expected.insert("wide/");
    // A folder whose listing takes several reads.
    const QString longName(60, QLatin1Char('n'));
    for (int i = 0; i < 2000; ++i)
        expected.insert(
            tree.file(QString("big/%1%2").arg(longName).arg(i)).mid(tree.root().size() + 1));
    expected.insert("big/");

    FileFind finder;
    finder.setThreadCount(GetParam());
    EXPECT_TRUE(finder.Stopped());
    const Walk walk = walkTree(finder, tree.root());
    EXPECT_TRUE(finder.Stopped());
    EXPECT_EQ(walk.found.size(), expected.size()) << "every entry once";
    EXPECT_EQ(walk.paths(), expected);
    EXPECT_EQ(walk.passedFiles + walk.passedFolders, 0) << "without a screen every entry is raised";

    // A trailing slash on the root changes nothing in the reported folders.
    EXPECT_EQ(walkTree(finder, tree.root() + "/", "*.*", tree.root()).paths(), expected);
}

INSTANTIATE_TEST_SUITE_P(Threads, FileFindThreads, ::testing::Values(1, 4));

TEST(FileFind, FollowsNoSymbolicLink) {
    TempTree tree;
    tree.file("real/f.txt");
    ASSERT_TRUE(QFile::link(tree.root(), tree.path("real/loop"))); // back to the root
    ASSERT_TRUE(QFile::link(tree.path("real/f.txt"), tree.path("tofile")));
    ASSERT_TRUE(QFile::link(tree.path("nowhere"), tree.path("dangling")));

    FileFind finder;
    const Walk walk = walkTree(finder, tree.root());
    // A link to a folder counts as a folder and a link to a file as a file; none is entered.
    const std::set<QString> expected = {"real/", "real/f.txt", "real/loop/", "tofile", "dangling"};
    EXPECT_EQ(walk.paths(), expected);
}

TEST(FileFind, SkipsFoldersItCannotRead) {
    TempTree tree;
    tree.file("open/a.txt");
    tree.file("locked/secret.txt");
    ASSERT_EQ(::chmod(QFile::encodeName(tree.path("locked")).constData(), 0), 0);

    FileFind finder;
    Walk walk;
    {
        WithoutReadOverride guard;
        if (!guard.active()) {
            ::chmod(QFile::encodeName(tree.path("locked")).constData(), 0755);
            GTEST_SKIP() << "running as root and the read-override capabilities cannot be dropped,"
                            " so no folder is unreadable here";
        }
        walk = walkTree(finder, tree.root());
    }
    ::chmod(QFile::encodeName(tree.path("locked")).constData(), 0755);
    const std::set<QString> expected = {"open/", "open/a.txt", "locked/"};
    EXPECT_EQ(walk.paths(), expected) << "the folder is reported, what lies in it is not";
    const SkippedFolders& skipped = finder.lastSkipped();
    EXPECT_EQ(skipped.count, 1);
    ASSERT_EQ(skipped.first.size(), 1u);
    EXPECT_EQ(skipped.first[0].path, tree.path("locked"));
    EXPECT_EQ(skipped.first[0].error, EACCES);
    EXPECT_FALSE(finder.lastWalkStopped());

    // The next walk starts its own count.
    walkTree(finder, tree.path("open"));
    EXPECT_EQ(finder.lastSkipped().count, 0);
}

TEST(SkippedFolders, CountsEveryUnreadableFolderAndKeepsTheFirstTwenty) {
    SkippedFolders skipped;
    EXPECT_FALSE(skipped.add("/gone", ENOENT));
    EXPECT_FALSE(skipped.add("/now-a-file", ENOTDIR));
    EXPECT_FALSE(skipped.add("/swapped-for-a-link", ELOOP));
    EXPECT_EQ(skipped.panelText(false), QString()) << "nothing unreadable, nothing to say";
    for (int i = 0; i < 23; ++i)
        EXPECT_TRUE(skipped.add(QString("/locked%1").arg(i), i == 0 ? EIO : EACCES));
    EXPECT_EQ(skipped.count, 23);
    EXPECT_EQ(skipped.first.size(), SkippedFolders::kKept);

    EXPECT_EQ(skipped.panelText(false), QStringLiteral("読めないフォルダ 23 件"));
    EXPECT_EQ(skipped.panelText(true), QStringLiteral("中止しました（読めないフォルダ 23 件）"));
    EXPECT_EQ(SkippedFolders().panelText(true), QStringLiteral("中止しました"));
    const QStringList lines = skipped.toolTip().split('\n');
    ASSERT_EQ(lines.size(), 21);
    EXPECT_EQ(lines[0], QStringLiteral("/locked0：") + SystemErrors::sentence(EIO));
    EXPECT_EQ(lines[19], QStringLiteral("/locked19：") + SystemErrors::sentence(EACCES));
    EXPECT_EQ(lines[20], QStringLiteral("ほか 3 件"));

    // Notes that come in parts (one per batch of the walk) add up as if noted one by one.
    for (const int cut : {0, 7, 20, 23}) {
        SCOPED_TRACE(cut);
        SkippedFolders first;
        SkippedFolders second;
        for (int i = 0; i < 23; ++i)
            (i < cut ? first : second).add(QString("/locked%1").arg(i), i == 0 ? EIO : EACCES);
        first.merge(second);
        EXPECT_EQ(first.count, 23);
        EXPECT_EQ(first.toolTip(), skipped.toolTip());
    }
}

TEST(FileFind, ReportsNamesThatAreNotUtf8AsTheirBytes) {
    TempTree tree;
    tree.file("ok/ä.txt");
    const QByteArray root = QFile::encodeName(tree.root());
    makeRaw(root + "/bad\xff.txt", false);
    makeRaw(root + "/bad\xfe", true);
    makeRaw(root + "/bad\xfe/inner.txt", false);
    makeRaw(root + "/ok/latin1-\xe4.txt", false);

    FileFind finder;
    std::set<QString> expected = {"ok/", "ok/ä.txt"};
    for (const char* path : {"bad\xff.txt", "bad\xfe/", "bad\xfe/inner.txt", "ok/latin1-\xe4.txt"})
        expected.insert(FileNames::fromBytes(path));
    EXPECT_EQ(walkTree(finder, tree.root()).paths(), expected) << "every name, none renamed";

    // The screen passes a name with bytes that are no text only to its byte-identical namesake.
    finder.setScreen(
        {"INNER.TXT", FileNames::fromBytes("BAD\xff.txt"), FileNames::fromBytes("bad\xfe.txt")});
    EXPECT_EQ(walkTree(finder, tree.root()).paths(),
              std::set<QString>({FileNames::fromBytes("bad\xfe/inner.txt")}));
}

TEST(FileFind, ReturnsNormallyForARootItCannotWalk) {
    TempTree tree;
    tree.file("plain.txt");
    const QString roots[] = {tree.path("missing"), tree.path("plain.txt"), QString()};
    for (const QString& root : roots) {
        SCOPED_TRACE(root.toStdString());
        FileFind finder;
        const Walk walk = walkTree(finder, root);
        EXPECT_TRUE(walk.found.empty());
        EXPECT_TRUE(finder.Stopped());
    }
}

TEST(FileFind, StoppedEndsTheWalk) {
    TempTree tree;
    for (int i = 0; i < 200; ++i)
        tree.file(QString("d%1/f.txt").arg(i));

    FileFind finder;
    int raised = 0;
    int afterStop = 0;
    bool stoppedWhileRunning = true;
    QObject::connect(&finder, &FileFind::Found, [&] {
        if (finder.Stopped()) {
            ++afterStop;
            return;
        }
        if (++raised == 1) {
            stoppedWhileRunning = finder.Stopped();
            finder.setStopped(true);
        }
    });
    finder.FindFiles(tree.root(), "*.*");
    EXPECT_FALSE(stoppedWhileRunning) << "Stopped reads false while the walk runs";
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(afterStop, 0) << "nothing is raised once Stopped is set";
    EXPECT_TRUE(finder.Stopped());
    EXPECT_TRUE(finder.lastWalkStopped());

    // The next walk starts afresh.
    EXPECT_EQ(walkTree(finder, tree.root()).found.size(), 400u);
    EXPECT_FALSE(finder.lastWalkStopped()) << "a walk that reached its end was not stopped";
}

// A read that does not come back (a hook that holds its worker stands in for a stalled share):
// Stop ends the walk at once, the next walk runs meanwhile, and the stopped one's walker goes
// once its read has returned.
TEST(FileFind, AStopDoesNotWaitForAReadThatHangs) {
    TempTree tree;
    tree.file("hang/inside.txt");
    for (int i = 0; i < 20; ++i)
        tree.file(QString("d%1/f.txt").arg(i));
    const QString hang = tree.path("hang");

    std::atomic<bool> held = false;
    std::atomic<bool> release = false;
    std::atomic<bool> gaveUp = false;
    FileFind finder;
    finder.setThreadCount(2);
    finder.setBeforeOpen([&](walk::DirWalker::OpenStep step, const QString& folder) {
        if (step != walk::DirWalker::OpenStep::Listed || folder != hang || held.exchange(true))
            return;
        const QDeadlineTimer patience(30000);
        while (!release.load() && !patience.hasExpired())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gaveUp = !release.load();
    });
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, &finder, [&] {
        if (held.load())
            finder.setStopped(true);
    });
    stopper.start(1);
    finder.FindFiles(tree.root(), "*.*");
    stopper.stop();
    EXPECT_TRUE(held.load());
    EXPECT_FALSE(release.load() || gaveUp.load()) << "FindFiles waited for the held read";
    EXPECT_EQ(finder.findChildren<walk::DirWalker*>().size(), 1) << "the stopped walk is kept";

    finder.setBeforeOpen({});
    EXPECT_EQ(walkTree(finder, tree.root()).found.size(), 42u) << "a walk while the other hangs";

    release = true;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return finder.findChildren<walk::DirWalker*>().isEmpty(); }, 30000))
        << "the stopped walk ends once its read has returned";
    EXPECT_FALSE(gaveUp.load());
}

// The engine going (the window closed, the process ending) while a stopped walk's worker is
// still in a read that does not come back: it does not wait for the read, and what the walk's
// workers share goes once the read has returned.
TEST(FileFind, ItsEndDoesNotWaitForAReadThatHangs) {
    TempTree tree;
    tree.file("hang/inside.txt");
    const QString hang = tree.path("hang");
    struct Read {
        std::atomic<bool> held = false;
        std::atomic<bool> release = false;
        std::atomic<bool> returned = false;
    };
    // Shared with the hook, so that its count tells when the walk's copy of the hook is gone.
    const auto read = std::make_shared<Read>();
    {
        FileFind finder;
        finder.setThreadCount(2);
        finder.setBeforeOpen([read, hang](walk::DirWalker::OpenStep step, const QString& folder) {
            if (step != walk::DirWalker::OpenStep::Listed || folder != hang)
                return;
            read->held = true;
            const QDeadlineTimer patience(30000);
            while (!read->release.load() && !patience.hasExpired())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            read->returned = true;
        });
        QTimer stopper;
        QObject::connect(&stopper, &QTimer::timeout, &finder, [&] {
            if (read->held.load())
                finder.setStopped(true);
        });
        stopper.start(1);
        finder.FindFiles(tree.root(), "*.*");
        ASSERT_TRUE(read->held.load());
    }
    EXPECT_FALSE(read->returned.load()) << "the engine's end waited for the held read";
    EXPECT_GT(read.use_count(), 1) << "the held worker's walk is still there";

    read->release = true;
    EXPECT_TRUE(QTest::qWaitFor([&] { return read.use_count() == 1; }, 30000))
        << "the walk goes once its read has returned";
}

TEST(FileFind, TheCallersEventLoopRunsDuringTheWalk) {
    TempTree tree;
    tree.file("a/b.txt");
    FileFind finder;
    bool ranDuringWalk = false;
    QTimer::singleShot(0, &finder, [&] { ranDuringWalk = !finder.Stopped(); });
    finder.FindFiles(tree.root(), "*.*");
    EXPECT_TRUE(ranDuringWalk);
}

TEST(FileFind, ACallDuringAWalkWalksNothing) {
    TempTree outer;
    outer.file("x/one.txt");
    TempTree inner;
    inner.file("two.txt");

    FileFind finder;
    bool nested = false;
    std::vector<QString> names;
    QObject::connect(&finder, &FileFind::Found, [&](const QString&, const QString& name, bool) {
        names.push_back(name);
        if (!nested) {
            nested = true;
            finder.FindFiles(inner.root(), "*.*");
            EXPECT_FALSE(finder.Stopped()) << "the outer walk still runs";
        }
    });
    finder.FindFiles(outer.root(), "*.*");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<QString>{"one.txt", "x"}));
}

TEST(FileFind, AScreenRaisesOnlyNamesakes) {
    TempTree tree;
    tree.file("target.TXT");
    tree.file("sub/TARGET.txt");
    tree.dir("sub/Target.txt.d");
    tree.dir("folder/target.txt"); // a folder named like a target file
    tree.file("ÄRGER.doc");
    tree.file("other.txt");
    tree.file("sub/x.dat");
    tree.file("sub/deep/y.dat");

    FileFind finder;
    finder.setScreen({"Target.txt", "ärger.DOC"});
    const Walk walk = walkTree(finder, tree.root());
    const std::set<QString> raised = {"target.TXT", "sub/TARGET.txt", "folder/target.txt/",
                                      "ÄRGER.doc"};
    EXPECT_EQ(walk.paths(), raised);
    // The rest is only counted: other.txt, x.dat, y.dat; sub, Target.txt.d, folder, deep.
    EXPECT_EQ(walk.passedFiles, 3);
    EXPECT_EQ(walk.passedFolders, 4);
    ASSERT_FALSE(walk.lastPaths.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(walk.lastPaths.last())) << walk.lastPaths.last().toStdString();

    finder.clearScreen();
    EXPECT_EQ(walkTree(finder, tree.root()).found.size(), 11u);
}

// With file details asked for, each raised file carries its size and time as a stat through links
// gives them; folders and unreadable links carry none, nor does any entry without the request.
TEST(FileFind, RaisedFilesCarryTheirDetails) {
    TempTree tree;
    tree.file("root/a.txt", "12345", TempTree::at(10, 0, 1));
    const QString real = tree.file("elsewhere/b.txt", "1234567", TempTree::at(10, 0, 2));
    tree.dir("root/sub");
    ASSERT_TRUE(QFile::link(real, tree.path("root/sub/b.txt")));
    ASSERT_TRUE(QFile::link(tree.path("missing"), tree.path("root/c.txt")));
    tree.dir("root/d.txt");

    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "asked for" : "not asked for");
        FileFind finder;
        finder.setFileDetails(asked);
        finder.setScreen({"a.txt", "b.txt", "c.txt", "d.txt"});
        std::map<QString, std::optional<FileDetails>> met;
        QObject::connect(&finder, &FileFind::Found,
                         [&](const QString&, const QString& name, bool, const walk::Facts& facts) {
                             met[name] = facts.details;
                         });
        finder.FindFiles(tree.path("root"), "*.*");
        ASSERT_EQ(met.size(), 4u);
        if (!asked) {
            for (const auto& [name, details] : met)
                EXPECT_FALSE(details.has_value()) << name.toStdString();
            continue;
        }
        ASSERT_TRUE(met["a.txt"].has_value());
        EXPECT_EQ(met["a.txt"]->size, 5);
        EXPECT_EQ(met["a.txt"]->modified, TempTree::at(10, 0, 1).toSecsSinceEpoch());
        ASSERT_TRUE(met["b.txt"].has_value()) << "a link: what it points at";
        EXPECT_EQ(met["b.txt"]->size, 7);
        EXPECT_EQ(met["b.txt"]->modified, TempTree::at(10, 0, 2).toSecsSinceEpoch());
        EXPECT_FALSE(met["c.txt"].has_value()) << "a link to nothing";
        EXPECT_FALSE(met["d.txt"].has_value()) << "a folder";
    }
}

TEST(FileFind, APatternFiltersWhatIsReported) {
    TempTree tree;
    tree.file("a.txt");
    tree.file("sub/b.TXT");
    tree.file("sub/c.dat");
    tree.file("noext");

    FileFind finder;
    const std::set<QString> txt = {"a.txt", "sub/b.TXT"};
    EXPECT_EQ(walkTree(finder, tree.root(), "*.txt").paths(), txt)
        << "names are filtered, folders are still walked";
    EXPECT_EQ(walkTree(finder, tree.root(), "*.*").found.size(), 5u) << "\"*.*\" is every entry";
}

} // namespace
