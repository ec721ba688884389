// The copy under change and faults: a source or a target that changes while its pair is under
// way, a disk that fills up with renames pending, and two copies writing in one folder.
#include "update/copy/FileCopier.h"

#include "support/CopyTestSupport.h"
#include "support/TempTree.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

#include <unistd.h>

using namespace CopyTestSupport;

namespace {

void writeAt(const QString& path, QIODevice::OpenMode mode, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(mode));
    file.write(bytes);
}

} // namespace

// Changed while its bytes are copied: the target keeps its old content and time.
TEST(CopyFaults, ASourceChangedDuringItsCopyFailsAndLeavesTheTargetAsItWas) {
    struct Row {
        const char* name;
        std::function<void(const QString&)> change;
    };
    const Row rows[] = {
        {"truncated and rewritten",
         [](const QString& path) {
             writeAt(path, QIODevice::WriteOnly | QIODevice::Truncate, "rewritten");
         }},
        {"rewritten in place, same size",
         [](const QString& path) { writeAt(path, QIODevice::ReadWrite, QByteArray(4096, 'x')); }},
        {"grown", [](const QString& path) { writeAt(path, QIODevice::Append, "more"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree;
        const QString s1 = makeFile(tree.path("src/big.bin"), randomBytes(24 << 20), Base + 10);
        const QString s2 = makeFile(tree.path("src/b.txt"), "new b", Base + 10);
        const QString t1 = makeFile(tree.path("dst/big.bin"), "old big", Base);
        const QString t2 = makeFile(tree.path("dst/b.txt"), "old b", Base);

        // Direct: the change lands on the copying thread between two chunks of the first file.
        bool changed = false;
        const CopyRun run = runCopy({{s1, t1}, {s2, t2}}, {}, [&](FileCopier& copier) {
            QObject::connect(
                &copier, &FileCopier::progress, &copier,
                [&](int filesDone, int, qint64 bytesDone, qint64) {
                    if (filesDone == 0 && bytesDone > 0 && !changed) {
                        changed = true;
                        row.change(s1);
                    }
                },
                Qt::DirectConnection);
        });

        ASSERT_TRUE(changed);
        ASSERT_EQ(run.failures.size(), 1);
        EXPECT_EQ(run.failures[0].target, t1);
        EXPECT_EQ(run.failures[0].reason, "コピー中にコピー元が変更されました");
        EXPECT_EQ(contentOf(t1), "old big");
        EXPECT_EQ(statOf(t1).st_mtim.tv_sec, Base);
        EXPECT_EQ(contentOf(t2), "new b") << "the other pairs go on";
        EXPECT_FALSE(run.allDone);
        EXPECT_TRUE(temporariesIn(tree.path("dst")).isEmpty());
    }
}

// Between the check when its pair starts and the rename after the batch's sync, the user works
// on the target: that work is kept and the pair is reported.
TEST(CopyFaults, ATargetChangedBeforeItsRenameIsNotReplaced) {
    struct Row {
        const char* name;
        bool existed;
        std::function<void(const QString&)> change;
    };
    const Row rows[] = {
        {"edited", true,
         [](const QString& path) {
             writeAt(path, QIODevice::WriteOnly | QIODevice::Truncate, "the user's edit");
         }},
        {"put in place by another program", true,
         [](const QString& path) {
             const QString other = path + ".saved";
             writeAt(other, QIODevice::WriteOnly, "old a"); // same size, other file
             ASSERT_TRUE(::rename(enc(other).constData(), enc(path).constData()) == 0);
         }},
        {"removed", true, [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
        {"made meanwhile", false,
         [](const QString& path) { writeAt(path, QIODevice::WriteOnly, "the user's edit"); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree;
        const QString s1 = makeFile(tree.path("src/a.txt"), "new a", Base + 10);
        const QString s2 = makeFile(tree.path("src/b.txt"), "new b", Base + 10);
        const QString t1 =
            row.existed ? makeFile(tree.path("dst/a.txt"), "old a", Base) : tree.path("dst/a.txt");
        const QString t2 = makeFile(tree.path("dst/b.txt"), "old b", Base);

        // The commit starts on the copying thread, after both pairs were checked and written.
        bool changed = false;
        const CopyRun run = runCopy({{s1, t1}, {s2, t2}}, {}, [&](FileCopier& copier) {
            QObject::connect(
                &copier, &FileCopier::committing, &copier,
                [&] {
                    if (!changed) {
                        changed = true;
                        row.change(t1);
                    }
                },
                Qt::DirectConnection);
        });

        ASSERT_TRUE(changed);
        ASSERT_EQ(run.failures.size(), 1);
        EXPECT_EQ(run.failures[0].target, t1);
        EXPECT_TRUE(run.failures[0].reason.contains("変更された"))
            << run.failures[0].reason.toStdString();
        EXPECT_NE(contentOf(t1), "new a");
        if (QFile::exists(t1)) {
            EXPECT_NE(statOf(t1).st_mtim.tv_sec, Base + 10);
        }
        EXPECT_EQ(contentOf(t2), "new b");
        EXPECT_TRUE(temporariesIn(tree.path("dst")).isEmpty());
    }
}

// At the last moment before the replace, right after the swap, or while the old content is
// copied into the trash, the user saves the target. An edit made before the swap is found: it
// stays the target and the pair fails. One written after it, through a file the user's program
// held open, lands in the old content, which is what the trash keeps, whether the trash holds
// that file or a copy of it; one written during that copy is found and put back as the target.
TEST(CopyFaults, AnEditAtTheReplaceIsNeverLost) {
    struct Row {
        const char* name;
        Trash::Point point;
        bool inPlace;
        bool copied;
    };
    const Row rows[] = {
        {"saved by a rename before the swap", Trash::Point::Checked, false, false},
        {"written in place before the swap", Trash::Point::Checked, true, false},
        {"written in place after the swap", Trash::Point::Swapped, true, true},
        // Only where the trash takes a copy: the old file, still open, changes under it.
        {"written in place during the copy into the trash", Trash::Point::ContentCopying, true,
         false},
    };
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    for (const bool elsewhere : {false, true}) {
        for (const Row& row : rows) {
            if (row.point == Trash::Point::ContentCopying && !elsewhere)
                continue;
            SCOPED_TRACE(std::string(row.name) + (elsewhere ? ", trash copied" : ", trash linked"));
            TempTree tree;
            qputenv("XDG_DATA_HOME", enc(tree.path("share")));
            std::optional<TmpfsMount> mount;
            if (elsewhere) {
                mount.emplace(tree.path("dst"), "size=4m");
                if (!mount->mounted())
                    GTEST_SKIP() << mount->why();
                makeFile(tree.path(QStringLiteral("dst/.Trash-%1").arg(::geteuid())), "", Base);
            }
            const QString source = makeFile(tree.path("src/a.txt"), "new a", Base + 10);
            const QString target = makeFile(tree.path("dst/a.txt"), "old a", Base);
            QFile held(target); // the user's program, which has the file open
            ASSERT_TRUE(held.open(QIODevice::ReadWrite));

            bool edited = false;
            const CopyRun run = runCopy({{source, target}}, {}, [&](FileCopier& copier) {
                copier.setTrashHook([&](Trash::Point point) {
                    if (point != row.point || edited)
                        return;
                    edited = true;
                    if (row.inPlace) {
                        held.write("the user's edit");
                        held.flush();
                    } else {
                        writeAt(target + ".saving", QIODevice::WriteOnly, "the user's edit");
                        ASSERT_EQ(::rename(enc(target + ".saving"), enc(target)), 0);
                    }
                });
            });

            ASSERT_TRUE(edited);
            const QString trash = homeTrash();
            if (row.copied) {
                EXPECT_TRUE(run.allCopied) << run.failures.value(0).reason.toStdString();
                EXPECT_EQ(contentOf(target), "new a");
                ASSERT_EQ(trashEntries(trash), QStringList{"a.txt"});
                EXPECT_EQ(contentOf(trash + "/files/a.txt"), "the user's edit");
            } else {
                ASSERT_EQ(run.failures.size(), 1);
                EXPECT_EQ(run.failures[0].reason,
                          "コピー先がコピー中に変更されたため、置き換えませんでした");
                EXPECT_EQ(contentOf(target), "the user's edit");
                EXPECT_TRUE(trashEntries(trash).isEmpty())
                    << trashEntries(trash).join(' ').toStdString();
            }
            EXPECT_TRUE(halfEntries(trash).isEmpty());
            EXPECT_TRUE(temporariesIn(tree.path("dst")).isEmpty());
        }
    }
    qputenv("XDG_DATA_HOME", dataHome);
}

// Two users copy their own newer versions of the same 40 targets at once, 20 rounds. Each pair
// one of them is told was copied has its version in the target or, replaced by the other's
// since, in the trash; the target before the round is the target still or in the trash; and the
// target holds nothing that no one was told was copied.
TEST(CopyFaults, TwoCopiesIntoOneFolderLoseNoVersion) {
    constexpr int Targets = 40;
    constexpr int Rounds = 20;
    TempTree tree;
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", enc(tree.path("share")));
    const auto name = [](int i) { return QStringLiteral("%1.txt").arg(i, 2, 10, QChar('0')); };
    for (int i = 0; i < Targets; ++i)
        makeFile(tree.path("dst/" + name(i)), "first " + name(i).toUtf8(), Base);
    int met = 0; // pairs that found the other's replace between their check and their own
    for (int round = 1; round <= Rounds; ++round) {
        SCOPED_TRACE(round);
        QHash<QString, QByteArray> before;
        const QStringList users = {"A", "B"};
        for (int i = 0; i < Targets; ++i) {
            before[name(i)] = contentOf(tree.path("dst/" + name(i)));
            for (int u = 0; u < 2; ++u) {
                // Each round one user's version is a second newer, so both are newer than the
                // target as each finds it.
                const time_t at = Base + 100 * round + (u + round) % 2;
                makeFile(tree.path(users[u] + "/" + name(i)),
                         QStringLiteral("%1 %2 %3").arg(users[u]).arg(round).arg(i).toUtf8(), at);
            }
        }
        QProcess children[2];
        for (int u = 0; u < 2; ++u) {
            // In opposite orders, the one rotated by the round, so that in every other round the
            // two reach one target at the same time.
            const QString order =
                u == 0 ? QStringLiteral("list") : QStringLiteral("reversed:%1").arg(round);
            children[u].start(QStringLiteral(FILECOPIER_CHILD),
                              {order, tree.path(users[u]), tree.path("dst")});
            ASSERT_TRUE(children[u].waitForStarted());
        }
        for (QProcess& child : children)
            child.write("go\n");
        for (QProcess& child : children) {
            while (child.bytesToWrite() > 0)
                ASSERT_TRUE(child.waitForBytesWritten(10000));
        }
        QSet<QByteArray> copied;
        for (int u = 0; u < 2; ++u) {
            ASSERT_TRUE(children[u].waitForFinished(60000));
            ASSERT_EQ(children[u].exitCode(), 0);
            for (const QByteArray& line : children[u].readAllStandardOutput().split('\n')) {
                met += line.startsWith("failed ") && line.contains("変更された");
                if (line.startsWith("copied "))
                    copied.insert(QStringLiteral("%1 %2 %3")
                                      .arg(users[u])
                                      .arg(round)
                                      .arg(line.mid(7, 2).toInt())
                                      .toUtf8());
            }
        }
        QSet<QByteArray> trashed;
        const QString trash = homeTrash();
        for (const QString& entry : trashEntries(trash))
            trashed.insert(contentOf(trash + "/files/" + entry));
        for (int i = 0; i < Targets; ++i) {
            const QByteArray now = contentOf(tree.path("dst/" + name(i)));
            const QByteArray was = before[name(i)];
            EXPECT_TRUE(now == was || copied.contains(now)) << now.toStdString();
            EXPECT_TRUE(now == was || trashed.contains(was)) << was.toStdString() << " is lost";
            for (const QString& user : users) {
                const QByteArray mine =
                    QStringLiteral("%1 %2 %3").arg(user).arg(round).arg(i).toUtf8();
                EXPECT_TRUE(!copied.contains(mine) || now == mine || trashed.contains(mine))
                    << mine.toStdString() << " was told copied and is lost";
            }
        }
        EXPECT_TRUE(temporariesIn(tree.path("dst")).isEmpty());
        EXPECT_TRUE(halfEntries(trash).isEmpty());
        if (HasFailure())
            break;
    }
    qputenv("XDG_DATA_HOME", dataHome);
    // On a loaded machine the two may run one after the other; the rounds above still hold then,
    // but they did not show the race, which a skip says rather than a failure.
    if (met == 0 && !HasFailure())
        GTEST_SKIP() << "the two copies never met";
}

// Room for one new file beside the old ones: the renames of the pending pairs give back the old
// files' room, so that every pair is copied, as it would be one at a time. The old files go to
// the home trash here (a file in the way of the mount's own trash), so their room is free.
TEST(CopyFaults, AFullDiskWithRenamesPendingCommitsThemAndTriesThePairAgain) {
    TempTree tree;
    TmpfsMount mount(tree.path("full"), "size=5m");
    if (!mount.mounted())
        GTEST_SKIP() << mount.why();
    makeFile(tree.path(QStringLiteral("full/.Trash-%1").arg(::geteuid())), "in the way", Base);
    QList<CopyPair> pairs;
    for (int i = 0; i < 4; ++i) {
        const QString name = QStringLiteral("%1.bin").arg(i);
        const QByteArray fresh(1000 << 10, char('a' + i));
        pairs.append({makeFile(tree.path("src/" + name), fresh, Base + 10),
                      makeFile(tree.path("full/" + name), QByteArray(1 << 20, 'o'), Base)});
    }

    const CopyRun run = runCopy(pairs);

    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.value(0).reason.toStdString();
    EXPECT_EQ(run.copied, 4);
    EXPECT_EQ(run.report.trashedElsewhere, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(contentOf(pairs[i].target) == QByteArray(1000 << 10, char('a' + i))) << i;
    EXPECT_TRUE(temporariesIn(tree.path("full")).isEmpty());
}

// A copy in another process is half-way through its file in the folder when this one starts:
// the cleanup of temporaries left by killed copies takes only the one that nobody holds, and
// never a user's file that is only named like one.
TEST(CopyFaults, TheCleanupLeavesTheTemporaryOfARunningCopy) {
    TempTree tree;
    const QString bigSource = makeFile(tree.path("src/big.bin"), randomBytes(64 << 20), Base + 10);
    const QString bigTarget = makeFile(tree.path("dst/big.bin"), "old big", Base);
    const QString source = makeFile(tree.path("src/a.txt"), "new a", Base + 10);
    const QString target = makeFile(tree.path("dst/a.txt"), "old a", Base);
    const QStringList users = {
        makeFile(tree.path("dst/.a.txt.zelvo-Ab12Cd"), "the user's", Base),
        makeFile(tree.path("dst/.notes.zelvo-backup"), "the user's notes", Base),
        makeFile(tree.path("dst/.x.zelvo-Report"), "the user's report", Base),
    };

    QProcess child;
    const struct Kill {
        QProcess& child;
        ~Kill() {
            if (child.state() != QProcess::NotRunning)
                ::kill(pid_t(child.processId()), SIGKILL);
            child.waitForFinished();
        }
    } killAtEnd{child};
    child.start(QStringLiteral(FILECOPIER_CHILD), {"pause", bigSource, bigTarget});
    ASSERT_TRUE(child.waitForStarted());
    while (!child.canReadLine())
        ASSERT_TRUE(child.waitForReadyRead(60000)) << "the child never reported progress";
    QStringList running = temporariesIn(tree.path("dst"));
    for (const QString& user : users)
        running.removeOne(QFileInfo(user).fileName());
    ASSERT_EQ(running.size(), 1);

    const CopyRun run = runCopy({{source, target}});

    EXPECT_TRUE(run.allCopied) << run.failures.value(0).reason.toStdString();
    EXPECT_EQ(contentOf(target), "new a");
    EXPECT_TRUE(temporariesIn(tree.path("dst")).contains(running[0])) << "the running copy's";

    // Killed, it holds nothing: the next copy into the folder takes its temporary. The user's
    // files stay through any number of copies.
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(60000));
    for (int round = 0; round < 3; ++round) {
        makeFile(source, "newer a", Base + 20 + round);
        EXPECT_TRUE(runCopy({{source, target}}).allCopied);
    }
    EXPECT_FALSE(temporariesIn(tree.path("dst")).contains(running[0]));
    EXPECT_EQ(contentOf(users[0]), "the user's");
    EXPECT_EQ(contentOf(users[1]), "the user's notes");
    EXPECT_EQ(contentOf(users[2]), "the user's report");
    EXPECT_EQ(contentOf(bigTarget), "old big");
}

// Each failure names its cause: a source that is gone, a target folder that is gone (before the
// pair or before its replace), and a full disk, where the trash on that disk takes room too.
TEST(CopyFaults, TheFailureNamesItsCause) {
    const QString noRoomForTrash =
        QStringLiteral("置き換えた元のファイルはごみ箱に残るため、その分の空きが必要です。");
    struct Row {
        const char* name;
        qsizetype size;      // of the source
        const char* mount;   // tmpfs options for dst, if any
        bool trashOnTheDisk; // with a mount: its own trash, or a copy in the home trash
        std::function<void(FileCopier&, const QString& source, const QString& target)> act;
        QString reason;
        bool secondLine;
    };
    const auto direct = Qt::DirectConnection;
    const Row rows[] = {
        {"the source deleted during its copy", 24 << 20, nullptr, false,
         [&](FileCopier& copier, const QString& source, const QString&) {
             QObject::connect(
                 &copier, &FileCopier::progress, &copier,
                 [source](int, int, qint64 done, qint64) {
                     if (done > 0)
                         QFile::remove(source);
                 },
                 direct);
         },
         "コピー元がありません", false},
        {"the target folder removed before the pair", 10, nullptr, false,
         [&](FileCopier& copier, const QString&, const QString& target) {
             QObject::connect(
                 &copier, &FileCopier::fileStarted, &copier,
                 [target] { QDir(QFileInfo(target).path()).removeRecursively(); }, direct);
         },
         "コピー先のフォルダがありません", false},
        {"the target folder removed before the replace", 10, nullptr, false,
         [&](FileCopier& copier, const QString&, const QString& target) {
             QObject::connect(
                 &copier, &FileCopier::committing, &copier,
                 [target] { QDir(QFileInfo(target).path()).removeRecursively(); }, direct);
         },
         "コピー先のフォルダがありません", false},
        {"a full disk that holds the trash", 3 << 20, "size=2m", true, {}, {}, true},
        {"a full disk, the trash elsewhere", 3 << 20, "size=2m", false, {}, {}, false},
    };
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree;
        qputenv("XDG_DATA_HOME", enc(tree.path("share")));
        std::optional<TmpfsMount> mount;
        if (row.mount) {
            mount.emplace(tree.path("dst"), row.mount);
            if (!mount->mounted())
                GTEST_SKIP() << mount->why();
            if (!row.trashOnTheDisk)
                makeFile(tree.path(QStringLiteral("dst/.Trash-%1").arg(::geteuid())), "", Base);
        }
        const QString source = makeFile(tree.path("src/a.bin"), randomBytes(row.size), Base + 10);
        const QString target = makeFile(tree.path("dst/a.bin"), "old", Base);

        const CopyRun run = runCopy({{source, target}}, {}, [&](FileCopier& copier) {
            if (row.act)
                row.act(copier, source, target);
        });

        ASSERT_EQ(run.failures.size(), 1);
        const QString reason = run.failures[0].reason;
        if (!row.reason.isEmpty())
            EXPECT_EQ(reason, row.reason);
        else
            EXPECT_TRUE(reason.startsWith("コピー先に書き込めません")) << reason.toStdString();
        EXPECT_EQ(reason.contains(noRoomForTrash), row.secondLine) << reason.toStdString();
        if (QFile::exists(target)) {
            EXPECT_EQ(contentOf(target), "old");
        }
        EXPECT_TRUE(halfEntries(homeTrash()).isEmpty());
    }
    qputenv("XDG_DATA_HOME", dataHome);
}
