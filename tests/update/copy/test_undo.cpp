// The copy journal and its undo over real files: a copy then an undo gives every target its old
// content and time back and leaves the copied versions in the trash; a target changed since and
// an emptied trash entry are left and listed; a run is undone once, newest first; the journal
// keeps the last runs and reads past a line a kill cut short; a time set alone is set back.
#include "update/copy/CopyJournal.h"
#include "update/copy/CopyRules.h"
#include "update/copy/Undo.h"

#include "support/CopyTestSupport.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CopyTestSupport;

namespace {

// Writes a file until its file system has no room left.
void fill(const QString& path) {
    const int fd = ::open(enc(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    const QByteArray block(4096, 'f');
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    ::close(fd);
}

class UndoTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("XDG_DATA_HOME", enc(tree.path("share")));
        qputenv("XDG_STATE_HOME", enc(tree.path("state")));
    }

    QString target(int i) const { return tree.path(QString("target/f%1.txt").arg(i)); }
    QString source(int i) const { return tree.path(QString("root/f%1.txt").arg(i)); }

    // `count` old targets and their newer sources, copied; each later round newer again.
    void copyFiles(int count, const QByteArray& tag = "new") {
        ++m_round;
        QList<CopyPair> pairs;
        for (int i = 0; i < count; ++i) {
            if (!QFile::exists(target(i)))
                makeFile(target(i), "old " + QByteArray::number(i), Base + i, 250);
            makeFile(source(i), tag + ' ' + QByteArray::number(i), Base + 100 * m_round + i);
            pairs.append({source(i), target(i)});
        }
        ASSERT_TRUE(runCopy(pairs).allCopied);
    }

    TempTree tree;

private:
    int m_round = 0;
};

TEST_F(UndoTest, UndoBringsBackEveryOldContentAndTimeAndTrashesTheCopies) {
    copyFiles(3);
    const std::optional<JournalRun> run = CopyJournal::lastToUndo();
    ASSERT_TRUE(run);
    EXPECT_EQ(run->entries.size(), 3);
    EXPECT_LE(qAbs(run->time.secsTo(QDateTime::currentDateTime())), 60);

    EXPECT_EQ(Undo::ConfirmText(*run), "最後のコピーを元に戻します\n" +
                                           run->time.toLocalTime().toString("yyyy/MM/dd HH:mm:ss") +
                                           " のコピー（3 ファイル）");
    const Undo::Result result = Undo::run(*run);
    EXPECT_EQ(Undo::OutcomeText(result), "元に戻しました");
    EXPECT_EQ(result.restored.size(), 3);
    EXPECT_TRUE(result.left.isEmpty());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(contentOf(target(i)), "old " + QByteArray::number(i));
        const struct stat st = statOf(target(i));
        EXPECT_EQ(st.st_mtim.tv_sec, Base + i);
        EXPECT_EQ(st.st_mtim.tv_nsec, 250);
    }
    // What the copy wrote is in the trash, whole, and nothing else is.
    const QStringList entries = trashEntries(homeTrash());
    ASSERT_EQ(entries.size(), 3);
    QSet<QByteArray> trashed;
    for (const QString& name : entries)
        trashed.insert(contentOf(homeTrash() + "/files/" + name));
    EXPECT_EQ(trashed, (QSet<QByteArray>{"new 0", "new 1", "new 2"}));
    EXPECT_TRUE(halfEntries(homeTrash()).isEmpty())
        << halfEntries(homeTrash()).join(' ').toStdString();
    EXPECT_FALSE(CopyJournal::lastToUndo());
}

TEST_F(UndoTest, AChangedTargetAndAnEmptiedTrashEntryAreLeftAndListed) {
    copyFiles(3);
    const JournalRun run = CopyJournal::lastToUndo().value();
    // f1 edited since the copy, f2's old content gone with an emptied trash.
    makeFile(target(1), "edited", Base + 500);
    const JournalEntry& emptied = run.entries[2];
    ASSERT_EQ(QFile::decodeName(emptied.target), target(2));
    ASSERT_EQ(::unlink((emptied.trashFolder + "/files/" + emptied.trashName).constData()), 0);

    const Undo::Result result = Undo::run(run);
    EXPECT_EQ(result.restored, QList<QByteArray>{enc(target(0))});
    ASSERT_EQ(result.left.size(), 2);
    EXPECT_EQ(result.left[0].target, enc(target(1)));
    EXPECT_EQ(result.left[0].reason, "変更されているため戻しませんでした");
    EXPECT_EQ(result.left[1].target, enc(target(2)));
    EXPECT_EQ(result.left[1].reason, "ごみ箱にありません");
    EXPECT_EQ(Undo::OutcomeText(result), "一部を元に戻せませんでした\n" + target(1) +
                                             ": 変更されているため戻しませんでした\n" + target(2) +
                                             ": ごみ箱にありません");
    EXPECT_EQ(contentOf(target(0)), "old 0");
    EXPECT_EQ(contentOf(target(1)), "edited");
    EXPECT_EQ(contentOf(target(2)), "new 2");
    // Done once: the run is not offered again.
    EXPECT_FALSE(CopyJournal::lastToUndo());
}

TEST_F(UndoTest, RunsAreUndoneNewestFirstAndOnce) {
    copyFiles(2, "first");
    copyFiles(2, "second");
    const JournalRun newest = CopyJournal::lastToUndo().value();
    EXPECT_TRUE(Undo::run(newest).left.isEmpty());
    EXPECT_EQ(contentOf(target(0)), "first 0");

    // Undoing the same run again changes nothing.
    JournalRun again = CopyJournal::runs().last();
    EXPECT_TRUE(again.undone);
    const JournalRun before = CopyJournal::lastToUndo().value();
    EXPECT_NE(before.path, newest.path);
    EXPECT_TRUE(Undo::run(before).left.isEmpty());
    EXPECT_EQ(contentOf(target(0)), "old 0");
    EXPECT_EQ(contentOf(target(1)), "old 1");
    EXPECT_FALSE(CopyJournal::lastToUndo());
}

TEST_F(UndoTest, TheJournalKeepsTheLastTenRunsAndSkipsACutLine) {
    for (int round = 0; round < CopyJournal::KeptRuns + 2; ++round)
        copyFiles(1, "round " + QByteArray::number(round));
    const QList<JournalRun> runs = CopyJournal::runs();
    ASSERT_EQ(runs.size(), CopyJournal::KeptRuns);
    for (qsizetype i = 1; i < runs.size(); ++i)
        EXPECT_LT(runs[i - 1].path, runs[i].path);

    // A kill in the middle of a line leaves it without its end: the entries before still count.
    QFile last(QFile::decodeName(runs.last().path));
    ASSERT_TRUE(last.open(QIODevice::Append));
    last.write("replaced 2f746d70 2f");
    last.close();
    const std::optional<JournalRun> reread = CopyJournal::lastToUndo();
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->entries.size(), 1);
}

// A kill after the renames but before their trash places reached the journal: the old contents
// are found in the trash by what they are.
TEST_F(UndoTest, AnEntryWithoutItsTrashPlaceIsFoundByTheOldContent) {
    copyFiles(3);
    const QString path = QFile::decodeName(CopyJournal::lastToUndo().value().path);
    QByteArray text = contentOf(path);
    QByteArray withoutKept;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("kept ") && !line.isEmpty())
            withoutKept += line + '\n';
    }
    ASSERT_NE(withoutKept.size(), text.size());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(withoutKept);
    file.close();

    const Undo::Result result = Undo::run(CopyJournal::lastToUndo().value());
    EXPECT_EQ(result.restored.size(), 3);
    EXPECT_TRUE(result.left.isEmpty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(contentOf(target(i)), "old " + QByteArray::number(i));
    EXPECT_TRUE(halfEntries(homeTrash()).isEmpty());
}

// A copy killed at each point of its replace leaves a journal whose undo brings the old content
// back, also where the kill left it beside the target, swapped out and not yet in the trash.
TEST_F(UndoTest, ACopyKilledAtEachPointOfItsReplaceIsUndone) {
    for (const char* point : {"checked", "swapped", "kept"}) {
        SCOPED_TRACE(point);
        const QString t = makeFile(tree.path(QString("t-%1/a.txt").arg(point)), "old", Base, 600);
        const QString s = makeFile(tree.path("src/a.txt"), "new", Base + 10);
        QProcess child;
        child.start(QStringLiteral(FILECOPIER_CHILD), {point, s, t});
        ASSERT_TRUE(child.waitForStarted());
        while (!child.canReadLine() && child.waitForReadyRead(60000)) {
        }
        ASSERT_EQ(child.readLine().trimmed(), QByteArray("at ") + point);
        ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(60000);

        const std::optional<JournalRun> run = CopyJournal::lastToUndo();
        ASSERT_TRUE(run);
        const Undo::Result result = Undo::run(*run);
        EXPECT_TRUE(result.left.isEmpty()) << result.left.value(0).reason.toStdString();
        EXPECT_EQ(contentOf(t), "old");
        EXPECT_EQ(statOf(t).st_mtim.tv_nsec, 600);
        EXPECT_TRUE(temporariesIn(QFileInfo(t).path()).isEmpty());
        EXPECT_TRUE(halfEntries(homeTrash()).isEmpty())
            << halfEntries(homeTrash()).join(' ').toStdString();
    }
}

// A mount whose old content could only be copied to the home trash: it is copied back, with its
// time, and what the copy wrote goes to the home trash as well.
TEST_F(UndoTest, AnOldContentInTheTrashOfAnotherFileSystemIsCopiedBack) {
    TmpfsMount mount(tree.path("m"), "size=4m");
    if (!mount.mounted())
        GTEST_SKIP() << mount.why();
    makeFile(tree.path("m/.Trash-" + QString::number(::geteuid())), "in the way", Base);
    const QString t = makeFile(tree.path("m/a.txt"), "old", Base, 700);
    const QString s = makeFile(tree.path("src/a.txt"), "new", Base + 10);
    ASSERT_TRUE(runCopy({{s, t}}).allCopied);
    ASSERT_EQ(trashEntries(homeTrash()), QStringList{"a.txt"});

    const Undo::Result result = Undo::run(CopyJournal::lastToUndo().value());
    EXPECT_TRUE(result.left.isEmpty()) << result.left.value(0).reason.toStdString();
    EXPECT_EQ(contentOf(t), "old");
    EXPECT_EQ(statOf(t).st_mtim.tv_sec, Base);
    EXPECT_EQ(statOf(t).st_mtim.tv_nsec, 700);
    const QStringList entries = trashEntries(homeTrash());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(contentOf(homeTrash() + "/files/" + entries[0]), "new");
    EXPECT_TRUE(halfEntries(homeTrash()).isEmpty());
}

TEST_F(UndoTest, ATimeSetAloneIsSetBackWhileTheTargetIsAsLeft) {
    const QString same = makeFile(tree.path("target/same.txt"), "same", Base + 30);
    const QString moved = makeFile(tree.path("target/moved.txt"), "same", Base + 30);
    CopyJournal journal;
    for (const QString& path : {same, moved}) {
        const struct stat written = statOf(path);
        JournalEntry entry;
        entry.kind = JournalEntry::Kind::TimeSet;
        entry.target = enc(path);
        entry.written = FileIdentity::of(written);
        entry.old = entry.written;
        entry.old.modifiedNs = qint64(Base) * 1'000'000'000;
        ASSERT_GE(journal.record(entry), 0);
    }
    ASSERT_TRUE(journal.sync());
    makeFile(moved, "same", Base + 40); // touched since
    const Undo::Result result = Undo::run(CopyJournal::lastToUndo().value());
    EXPECT_EQ(result.restored, QList<QByteArray>{enc(same)});
    EXPECT_EQ(statOf(same).st_mtime, Base);
    EXPECT_EQ(statOf(moved).st_mtime, Base + 40);
}

TEST_F(UndoTest, ADryRunTellsAndChangesNothing) {
    copyFiles(2);
    const JournalRun run = CopyJournal::lastToUndo().value();
    const Undo::Result result = Undo::run(run, true);
    EXPECT_EQ(result.restored.size(), 2);
    EXPECT_EQ(contentOf(target(0)), "new 0");
    EXPECT_EQ(trashEntries(homeTrash()).size(), 2);
    EXPECT_TRUE(CopyJournal::lastToUndo());
}

// Where the journal cannot go, nothing is changed that no undo could take back: those pairs
// fail, naming the journal's folder, while a new file, which an undo leaves anyway, is copied.
TEST_F(UndoTest, AJournalThatCannotBeWrittenChangesNoTarget) {
    struct Row {
        const char* name;
        // Spoils the state folder; a mount it needs stays in `mount`. False: not possible here.
        std::function<bool(const QString& state, std::unique_ptr<TmpfsMount>& mount)> spoil;
    };
    const Row rows[] = {
        {"the state folder is a file",
         [](const QString& state, std::unique_ptr<TmpfsMount>&) {
             makeFile(state, "not a folder", Base);
             return true;
         }},
        {"a read-only file system",
         [](const QString& state, std::unique_ptr<TmpfsMount>& mount) {
             mount = std::make_unique<TmpfsMount>(state, "size=1m");
             return mount->mounted() && mount->makeReadOnly();
         }},
        {"a full disk",
         [](const QString& state, std::unique_ptr<TmpfsMount>& mount) {
             mount = std::make_unique<TmpfsMount>(state, "size=64k");
             if (!mount->mounted() || !QDir().mkpath(state + "/Zelvo"))
                 return false;
             fill(state + "/filler");
             return true;
         }},
    };
    int row = 0;
    QStringList notHere;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const QString state = tree.path(QString("state%1").arg(++row));
        const QString dir = tree.path(QString("t%1").arg(row));
        std::unique_ptr<TmpfsMount> mount;
        if (!r.spoil(state, mount)) {
            notHere.append(r.name);
            continue;
        }
        qputenv("XDG_STATE_HOME", enc(state));
        const QString replaced = makeFile(dir + "/a.txt", "old a", Base, 300);
        const QString timeOnly = makeFile(dir + "/b.txt", "same", Base, 300);
        const QString added = dir + "/c.txt";
        const QList<CopyPair> pairs = {
            {makeFile(tree.path("src/a.txt"), "new a", Base + 10), replaced},
            {makeFile(tree.path("src/b.txt"), "same", Base + 10), timeOnly},
            {makeFile(tree.path("src/c.txt"), "new c", Base + 10), added},
        };
        const CopyRun run = runCopy(pairs);

        ASSERT_EQ(run.failures.size(), 2);
        const QString why = "元に戻すための記録を " + state + "/Zelvo に書き込めないため、";
        QSet<QString> failed;
        for (const CopyFailure& failure : run.failures) {
            EXPECT_TRUE(failure.reason.startsWith(why)) << failure.reason.toStdString();
            failed.insert(failure.target);
        }
        EXPECT_EQ(failed, (QSet<QString>{replaced, timeOnly}));
        EXPECT_EQ(contentOf(replaced), "old a");
        EXPECT_EQ(statOf(replaced).st_mtim.tv_nsec, 300);
        EXPECT_EQ(statOf(timeOnly).st_mtim.tv_sec, Base);
        EXPECT_EQ(statOf(timeOnly).st_mtim.tv_nsec, 300);
        EXPECT_EQ(contentOf(added), "new c");
        EXPECT_EQ(run.copied, 1);
        EXPECT_TRUE(trashEntries(homeTrash()).isEmpty());
        EXPECT_TRUE(temporariesIn(dir).isEmpty());
    }
    if (!notHere.isEmpty())
        GTEST_SKIP() << "mounting needs root: not tried: " << notHere.join(", ").toStdString();
}

// A disk that fills up during a run: the line it had no room for is taken back, so that an
// undo's marks written after it are read, and nothing more is recorded in that run.
TEST_F(UndoTest, ALineTheDiskHadNoRoomForIsTakenBack) {
    TmpfsMount mount(tree.path("state"), "size=64k");
    if (!mount.mounted())
        GTEST_SKIP() << mount.why();
    CopyJournal journal;
    JournalEntry entry;
    entry.target = enc(tree.path(QString(300, u'x')));
    ASSERT_EQ(journal.record(entry), 0);
    ASSERT_TRUE(journal.sync());
    fill(tree.path("state/filler"));
    int recorded = 1;
    while (recorded < 1000 && journal.record(entry) >= 0)
        ++recorded;
    ASSERT_LT(recorded, 1000) << "the disk never filled up";
    EXPECT_EQ(journal.record(entry), -1);
    EXPECT_FALSE(journal.sync());
    EXPECT_TRUE(journal.failureText().startsWith("元に戻すための記録を " + tree.path("state") +
                                                 "/Zelvo に書き込めないため、"));

    ASSERT_TRUE(QFile::remove(tree.path("state/filler")));
    const JournalRun run = CopyJournal::runs().value(0);
    ASSERT_EQ(run.entries.size(), recorded);
    ASSERT_TRUE(CopyJournal::markUndone(run.path, {recorded - 1}, true));
    const JournalRun marked = CopyJournal::runs().value(0);
    EXPECT_TRUE(marked.undone);
    EXPECT_TRUE(marked.undoneEntries.contains(recorded - 1));
}

// A cancel between two targets: those before it have their old content back, those after it
// keep what the copy wrote, the trash holds every version once, and the next undo finishes.
TEST_F(UndoTest, ACancelledUndoLeavesEachTargetOldOrNewAndTheNextFinishesIt) {
    copyFiles(3);
    const JournalRun run = CopyJournal::lastToUndo().value();
    std::atomic_bool cancel = false;
    Undo::Control control;
    control.cancel = &cancel;
    control.progress = [&](int done, int total) {
        EXPECT_EQ(total, 3);
        cancel = cancel || done == 1;
    };
    const Undo::Result result = Undo::run(run, false, control);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(result.restored, QList<QByteArray>{enc(target(0))});
    EXPECT_TRUE(result.left.isEmpty());
    EXPECT_TRUE(Undo::OutcomeText(result).startsWith("元に戻すのを中断しました"));
    EXPECT_EQ(contentOf(target(0)), "old 0");
    EXPECT_EQ(contentOf(target(1)), "new 1");
    EXPECT_EQ(contentOf(target(2)), "new 2");
    QList<QByteArray> trashed;
    for (const QString& name : trashEntries(homeTrash()))
        trashed.append(contentOf(homeTrash() + "/files/" + name));
    std::sort(trashed.begin(), trashed.end());
    EXPECT_EQ(trashed, (QList<QByteArray>{"new 0", "old 1", "old 2"}));
    EXPECT_TRUE(halfEntries(homeTrash()).isEmpty());

    const std::optional<JournalRun> rest = CopyJournal::lastToUndo();
    ASSERT_TRUE(rest);
    EXPECT_EQ(rest->path, run.path);
    const Undo::Result finished = Undo::run(*rest);
    EXPECT_FALSE(finished.cancelled);
    EXPECT_EQ(finished.restored.size(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(contentOf(target(i)), "old " + QByteArray::number(i));
    EXPECT_FALSE(CopyJournal::lastToUndo());
}

// A target is known by the time its file system stores: a FAT disk keeps times in steps of two
// seconds, so the time the copy wrote comes back rounded by less than a step.
TEST(FileIdentityTest, ATimeIsComparedAsItsFileSystemStoresIt) {
    const qint64 second = 1'000'000'000;
    const qint64 fat = TimeStepOf(0x4d44);
    const qint64 fine = TimeStepOf(0);
    FileIdentity written{7, 42, 5, (qint64(Base) + 1) * second + 500'000'000};
    const struct {
        const char* name;
        ino_t inode;
        qint64 storedNs;
        qint64 step;
        bool same;
    } rows[] = {
        {"as written, on a disk that keeps it", 42, written.modifiedNs, fine, true},
        {"rounded down by FAT", 42, qint64(Base) * second, fat, true},
        {"rounded up by FAT", 42, (qint64(Base) + 2) * second, fat, true},
        {"rounded, on a disk that keeps nanoseconds", 42, qint64(Base) * second, fine, false},
        {"saved again on FAT, a step later", 42, (qint64(Base) + 4) * second, fat, false},
        {"another file of the same time", 43, qint64(Base) * second, fat, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        struct stat st {};
        st.st_dev = 7;
        st.st_ino = row.inode;
        st.st_size = 5;
        st.st_mtim = {time_t(row.storedNs / second), long(row.storedNs % second)};
        EXPECT_EQ(written.matches(st, row.step), row.same);
    }
}

// On a disk that keeps times to the second, a time set alone is known by the time the disk kept,
// not the source's finer one, and set back.
TEST_F(UndoTest, ATimeSetOnADiskOfWholeSecondsIsSetBack) {
    FuseMount mount(tree.path("disk.img"), tree.path("disk"), 128);
    if (!mount.mounted())
        GTEST_SKIP() << mount.why();
    const QString t = makeFile(tree.path("disk/a.txt"), "same", Base);
    const QString s = makeFile(tree.path("src/a.txt"), "same", Base + 10, 123'456'789);
    const CopyRun copy = runCopy({{s, t}});
    ASSERT_EQ(copy.report.timeOnly, 1) << copy.failures.value(0).reason.toStdString();
    ASSERT_EQ(statOf(t).st_mtim.tv_sec, Base + 10);
    ASSERT_EQ(statOf(t).st_mtim.tv_nsec, 0) << "this disk keeps nanoseconds";

    const Undo::Result result = Undo::run(CopyJournal::lastToUndo().value());
    EXPECT_TRUE(result.left.isEmpty()) << result.left.value(0).reason.toStdString();
    EXPECT_EQ(statOf(t).st_mtim.tv_sec, Base);
}

// The Edit menu asks at every opening whether there is a run to undo: the ends of the journals
// answer it as a whole reading does.
TEST_F(UndoTest, TheQuickLookAtTheJournalsAnswersAsReadingThemDoes) {
    const auto journal = [](int entries, bool undone) {
        CopyJournal run;
        for (int i = 0; i < entries; ++i) {
            JournalEntry entry;
            entry.target = "/t/f" + QByteArray::number(i);
            ASSERT_GE(run.record(entry), 0);
        }
        ASSERT_TRUE(run.sync());
        if (undone)
            ASSERT_TRUE(CopyJournal::markUndone(CopyJournal::runs().last().path, {0}, true));
    };
    const auto write = [this](const QByteArray& text) {
        QFile file(tree.path("state/Zelvo/99999999T999999.999-1.journal"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("zelvo-copy-journal 1\ntime 1\n" + text);
    };
    const struct {
        const char* name;
        std::function<void()> make;
        bool toUndo;
    } rows[] = {
        {"no journal", [] {}, false},
        {"the newest undone, one before not", [&] { journal(2, false), journal(3, true); }, true},
        {"every run undone", [&] { journal(2, true), journal(1, true); }, false},
        {"the newest without entries", [&] { journal(1, true), write(""); }, false},
        {"the newest cut short in its first entry", [&] { write("replaced 2f74"); }, false},
        {"an entry after a long head",
         [&] { write(QByteArray(70000, ' ') + "\ntime-set 2f 1 2 3 4 1 2 3 4\n"); }, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(tree.path("state")).removeRecursively();
        QDir().mkpath(tree.path("state/Zelvo"));
        row.make();
        EXPECT_EQ(CopyJournal::hasRunToUndo(), row.toUndo);
        EXPECT_EQ(CopyJournal::lastToUndo().has_value(), row.toUndo);
    }
}

} // namespace
