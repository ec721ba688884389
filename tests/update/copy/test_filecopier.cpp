/*
 * Runs the copier on real files in a temporary tree and checks what is left on disk: content,
 * times, modes, links, trash entries and temporaries. The first tests check the helpers alone:
 * list splitting, temporary names and the comparison of times. The others mostly follow one path:
 * makeFile sets up sources and targets with times counted from Base, runCopy takes the pairs and
 * the answers to replace questions, and the returned CopyRun is compared with the disk. The times
 * chosen matter, since a target that is not older than its source raises a question.
 */
#include "update/copy/FileCopier.h"

#include "components/files/paths/SystemErrors.h"

#include "support/CopyTestSupport.h"
#include "support/TempTree.h"
#include "support/WithoutReadOverride.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace CopyTestSupport;

namespace {

// A reason the user reads holds no word of the system's English.
bool hasAsciiLetter(const QString& text) {
    // One Latin letter is enough, so a system message left in a reason is caught, and a quoted
    // path would be too; digits and punctuation pass.
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

} // namespace

// Paths arrive as lists separated by NUL, with an empty entry as the end; sources and targets are
// then paired by position.
TEST(CopyRules, SplitsAndPairsNulLists) {
    struct Row {
        const char* name;
        QString list;
        QStringList paths;
    };
    // Built from a QChar because a "\0" literal read as a C string is empty, and the separators
    // would vanish from the lists.
    const QString nul(QChar(u'\0'));
    const Row rows[] = {
        {"two paths", "/a" + nul + "/b" + nul + nul, {"/a", "/b"}},
        {"lone NUL", nul, {}},
        {"empty text", QString(), {}},
        {"no ending NUL", "/a" + nul + "/b", {"/a", "/b"}},
        {"text after the end is not read", "/a" + nul + nul + "/b" + nul + nul, {"/a"}},
        {"spaces and Japanese kept", "/フォルダ/a b.txt" + nul + nul, {"/フォルダ/a b.txt"}},
    };
    // The first empty entry ends the list, so /a, NUL, NUL, /b gives /a alone, while a last path
    // without its NUL still counts.
    for (const Row& row : rows)
        EXPECT_EQ(SplitNulList(row.list), row.paths) << row.name;

    const CopyPairs pairs =
        PairsFromLists("/s1" + nul + "/s2" + nul + nul, "/t1" + nul + "/t2" + nul + nul);
    EXPECT_TRUE(pairs.error.isEmpty());
    EXPECT_EQ(pairs.pairs, (QList<CopyPair>{{"/s1", "/t1"}, {"/s2", "/t2"}}));

    // Lists of unequal length give no pairs at all, not even the first that would match, because a
    // shifted pairing could write to the wrong target. The error names both counts, here 2 and 1.
    const CopyPairs mismatched = PairsFromLists("/s1" + nul + "/s2" + nul + nul, "/t1" + nul + nul);
    EXPECT_TRUE(mismatched.pairs.isEmpty());
    EXPECT_TRUE(mismatched.error.contains("2") && mismatched.error.contains("1"))
        << mismatched.error.toStdString();
}

TEST(CopyTemporaries, NamesAreHiddenFitAndAreRecognised) {
    // The leading dot hides the file, and the six X at the end are the form that mkstemp fills in.
    const QByteArray short_ = TemporaryTemplate("a.txt");
    EXPECT_EQ(short_, ".a.txt.zelvo-XXXXXX");
    EXPECT_TRUE(IsCopyTemporary(".a.txt.zelvo-Ab3dE9"));
    // 255 bytes is the usual limit for a file name on Linux. Adding the dot and the 13-byte ending
    // to this name would make 269, so the original name has to be shortened.
    const QByteArray longName(255, 'n');
    EXPECT_LE(TemporaryTemplate(longName).size(), 255);

    // Each name misses the pattern in one way or another: no marker, no or too few random
    // characters, nothing before the marker, a character that is neither letter nor digit, or no
    // leading dot. A looser match could take a user's own file for a temporary.
    for (const char* name : {"a.txt", ".a.txt", ".a.txt.zelvo-", ".a.txt.zelvo-abc",
                             ".zelvo-abcdef", ".a.txt.zelvo-abc!ef", "a.txt.zelvo-abcdef"})
        EXPECT_FALSE(IsCopyTemporary(name)) << name;
}

TEST(CopyTimes, AKeptTimeIsJudgedAtTheTargetFileSystemsStep) {
    constexpr qint64 s = 1000000000;
    // Steps are in nanoseconds. FAT stores modification times in units of two seconds, hence 2 *
    // s.
    const qint64 fat = TimeStepOf(0x4d44);
    EXPECT_EQ(fat, 2 * s);
    EXPECT_EQ(TimeStepOf(0x2011BAB0), 2 * s) << "exFAT";
    // Any other type number in this list, 0 included, gets a step of one second. The element type
    // is spelled out because 0x9123683E is an unsigned int and the others are int, so a bare
    // braced list would not compile.
    for (const qint64 other : std::initializer_list<qint64>{0xEF53, 0x01021994, 0x9123683E, 0})
        EXPECT_EQ(TimeStepOf(other), s) << std::hex << other;

    // FAT cannot hold an odd second, so storing this one must move it to a neighbour.
    const qint64 odd = (Base + 11) * s;
    struct Row {
        const char* name;
        qint64 source, target, step;
        bool kept;
    };
    // With a step of one second the whole seconds are compared, rounded down even before 1970: -s
    // - 1 lies in second -2 and matches -2 * s, while -1 lies in second -1 and does not match 0,
    // as cutting towards zero would have it. In the FAT rows a gap of 1.999999999 s still counts
    // as kept, and one of exactly two seconds, either way, does not.
    const Row rows[] = {
        {"exact", odd, odd, s, true},
        {"same second, nanoseconds dropped", odd + 999999999, odd, s, true},
        {"a second earlier", odd, odd - s, s, false},
        {"a second later", odd, odd + s, s, false},
        {"clamped far away", odd, 2147483647 * s, s, false},
        {"before 1970, same second", -s - 1, -2 * s, s, true},
        {"before 1970, across a second", -1, 0, s, false},
        {"FAT rounds an odd second down", odd, odd - s, fat, true},
        {"FAT rounds a fraction up", odd + s / 2, odd + s, fat, true},
        {"FAT drops almost two seconds", odd + 2 * s + 999999999, odd + s, fat, true},
        {"FAT exact", odd + s, odd + s, fat, true},
        {"FAT two seconds off", odd, odd - 2 * s, fat, false},
        {"FAT two seconds later", odd, odd + 2 * s, fat, false},
        {"FAT out of its years", odd, 315532800 * s, fat, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(TimeKept(row.source, row.target, row.step), row.kept) << row.name;
}

TEST(FileCopier, CopiesContentTimePermissionsAndReportsProgress) {
    TempTree tree;
    const QByteArray big = randomBytes(20 << 20); // several chunks
    // Seconds, nanoseconds and mode all differ from the old target's, so each is seen to come from
    // the source: 0640 has to take the place of 0600.
    const QString s1 = makeFile(tree.path("src/a.txt"), "new a", Base + 100, 123456789, 0640);
    const QString s2 = makeFile(tree.path("src/b.bin"), big, Base + 200, 5, 0755);
    const QString t1 = makeFile(tree.path("dst/a.txt"), "old content of a", Base, 0, 0600);
    const QString t2 = tree.path("dst/b.bin"); // not there yet

    const CopyRun run = runCopy({{s1, t1}, {s2, t2}});

    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.value(0).reason.toStdString();
    EXPECT_TRUE(run.allCopied);
    EXPECT_EQ(run.copied, 2);
    EXPECT_TRUE(run.questions.isEmpty()) << "an older target is replaced without asking";
    EXPECT_EQ(contentOf(t1), "new a");
    EXPECT_EQ(contentOf(t2), big);
    const struct stat a = statOf(t1);
    EXPECT_EQ(a.st_mtim.tv_sec, Base + 100);
    EXPECT_EQ(a.st_mtim.tv_nsec, 123456789);
    // The mask drops the file type bits from st_mode and leaves the permissions with setuid,
    // setgid and sticky.
    EXPECT_EQ(a.st_mode & 07777, 0640u);
    const struct stat b = statOf(t2);
    EXPECT_EQ(b.st_mtim.tv_sec, Base + 200);
    EXPECT_EQ(b.st_mode & 07777, 0755u);
    EXPECT_EQ(run.filesDone, 2);
    EXPECT_EQ(run.filesTotal, 2);
    // The total counts source bytes, 5 for "new a" plus the big file; the size of the old target
    // plays no part.
    EXPECT_EQ(run.bytesTotal, 5 + big.size());
    EXPECT_EQ(run.bytesDone, run.bytesTotal);
    EXPECT_TRUE(temporariesIn(tree.path("dst")).isEmpty());
}

TEST(FileCopier, WritesThroughALinkedTargetAndKeepsTheLink) {
    TempTree tree;
    const QString source = makeFile(tree.path("src/a.txt"), "new", Base + 10);
    const QString real = makeFile(tree.path("elsewhere/a.txt"), "old", Base);
    const QString link = tree.path("dst/a.txt");
    QDir().mkpath(tree.path("dst"));
    // The link leads out of dst. A rename onto the link's own path would put a plain file in its
    // place and leave the real file old, so the copier has to work on the path the link resolves
    // to.
    ASSERT_EQ(::symlink(enc(real).constData(), enc(link).constData()), 0);

    const CopyRun run = runCopy({{source, link}});

    EXPECT_TRUE(run.allCopied) << run.failures.value(0).reason.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contentOf(real), "new");
}

// Three targets: newer than the source, older, and of the same time. Only the first and the last
// are asked about.
TEST(FileCopier, AsksBeforeReplacingATargetThatIsNotOlder) {
    using A = ReplaceAnswer;
    struct Row {
        const char* name;
        // Used up in order, one for each question; an answer for all leaves nothing to ask for the
        // later pair.
        QList<A> answers;
        int questions;
        bool newer, older, same; // which targets end up with the new content
        bool cancelled;
    };
    const Row rows[] = {
        {"yes each time", {A::Yes, A::Yes}, 2, true, true, true, false},
        {"no, then yes", {A::No, A::Yes}, 2, false, true, true, false},
        {"yes to all", {A::YesToAll}, 1, true, true, true, false},
        {"no to all", {A::NoToAll}, 1, false, true, false, false},
        {"cancel", {A::Cancel}, 1, false, false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row needs its own tree, since the copy changes the targets.
        TempTree tree;
        const QString s1 = makeFile(tree.path("src/1.txt"), "new 1", Base + 100);
        const QString s2 = makeFile(tree.path("src/2.txt"), "new 2", Base + 100);
        // This source is 0.9 s later than its target but in the same second, and it is still asked
        // about. Compared to the nanosecond, the target would be older and would be replaced
        // without a question.
        const QString s3 = makeFile(tree.path("src/3.txt"), "new 3", Base + 100, 900000000);
        const QString newer = makeFile(tree.path("dst/1.txt"), "old 1 longer", Base + 200);
        // One second older is enough to be replaced unasked, which is why this file is new even
        // after "no to all". Only a cancel at the first pair stops it.
        const QString older = makeFile(tree.path("dst/2.txt"), "old 2", Base + 99);
        const QString same = makeFile(tree.path("dst/3.txt"), "old 3", Base + 100);

        const CopyRun run = runCopy({{s1, newer}, {s2, older}, {s3, same}}, row.answers);

        ASSERT_EQ(run.questions.size(), row.questions);
        // The first pair has the newer target, so in each row the first question is about index 0,
        // counted from zero in the list of pairs.
        const ReplaceQuestion& first = run.questions[0];
        EXPECT_EQ(first.index, 0);
        EXPECT_EQ(first.source, s1);
        EXPECT_EQ(first.target, newer);
        // The sizes are in bytes, 5 for "new 1" and 12 for "old 1 longer"; the lengths differ so
        // that a swap of source and target would show.
        EXPECT_EQ(first.sourceSize, 5);
        EXPECT_EQ(first.targetSize, 12);
        EXPECT_EQ(first.sourceModified.toSecsSinceEpoch(), Base + 100);
        EXPECT_EQ(first.targetModified.toSecsSinceEpoch(), Base + 200);
        EXPECT_EQ(contentOf(newer), row.newer ? "new 1" : "old 1 longer");
        EXPECT_EQ(contentOf(older), row.older ? "new 2" : "old 2");
        EXPECT_EQ(contentOf(same), row.same ? "new 3" : "old 3");
        EXPECT_EQ(run.cancelled, row.cancelled);
        // One kept target is enough to make allCopied false, while allDone only needs the run to
        // reach its end: "no, then yes" gives false and true.
        EXPECT_EQ(run.allCopied, row.newer && row.older && row.same);
        EXPECT_EQ(run.allDone, !row.cancelled) << "a kept target is the user's choice";
        EXPECT_TRUE(run.failures.isEmpty()) << "a kept target is not a failure";
        EXPECT_TRUE(temporariesIn(tree.path("dst")).isEmpty());
    }
}

TEST(FileCopier, WithNobodyToAskANewerTargetIsKept) {
    TempTree tree;
    const QString source = makeFile(tree.path("src/a.txt"), "older source", Base);
    const QString target = makeFile(tree.path("dst/a.txt"), "newer target", Base + 1);
    // The copier is used directly because runCopy would supply answers. Only finished is
    // connected, so the copier has to settle the question itself; if it waited for an answer, the
    // loop would never end.
    FileCopier copier;
    QEventLoop loop;
    // Connected before start, so that the end of a quick copy is not missed.
    QObject::connect(&copier, &FileCopier::finished, &loop, &QEventLoop::quit);
    copier.start({{source, target}});
    loop.exec();
    EXPECT_EQ(contentOf(target), "newer target");
    EXPECT_FALSE(copier.allCopied());
    // A kept target counts as skipped, which is what separates this outcome from a failure.
    EXPECT_EQ(copier.skippedCount(), 1);
}

// An answer that comes before its question (a stray one, or one left from an earlier copy) is not
// taken for it: the copy waits for the answer to what it asks.
TEST(FileCopier, AnAnswerGivenBeforeItsQuestionIsNotTakenForIt) {
    TempTree tree;
    const QString source = makeFile(tree.path("src/a.txt"), "older source", Base);
    const QString target = makeFile(tree.path("dst/a.txt"), "newer target", Base + 1);
    // The stray answer is Yes and the proper one No, so the content tells which was used: had the
    // early Yes been kept for the question, the target would hold "older source".
    const CopyRun run = runCopy({{source, target}}, {ReplaceAnswer::No}, [](FileCopier& copier) {
        copier.answerReplace(ReplaceAnswer::Yes);
    });
    EXPECT_EQ(run.questions.size(), 1);
    EXPECT_EQ(contentOf(target), "newer target");
    EXPECT_EQ(run.skipped, 1);
}

// Two sources for one target: the second is asked about against what the first left there.
TEST(FileCopier, ASecondPairToTheSameTargetSeesTheFirstOnesResult) {
    for (const ReplaceAnswer answer : {ReplaceAnswer::Yes, ReplaceAnswer::No}) {
        TempTree tree;
        const QString newest = makeFile(tree.path("src/x/a.txt"), "newest", Base + 300);
        // Newer than the target at the start (Base) but older than what the first pair leaves
        // there (Base + 300). If the times were read once for all pairs before copying, this pair
        // would replace the newest content without asking.
        const QString middle = makeFile(tree.path("src/y/a.txt"), "middle", Base + 200);
        const QString target = makeFile(tree.path("dst/a.txt"), "old", Base);

        const CopyRun run = runCopy({{newest, target}, {middle, target}}, {answer});

        // The first pair meets an older target and asks nothing, so the single question belongs to
        // the second pair.
        ASSERT_EQ(run.questions.size(), 1);
        EXPECT_EQ(run.questions[0].targetModified.toSecsSinceEpoch(), Base + 300);
        EXPECT_EQ(contentOf(target), answer == ReplaceAnswer::Yes ? "middle" : "newest");
        EXPECT_EQ(statOf(target).st_mtim.tv_sec,
                  answer == ReplaceAnswer::Yes ? Base + 200 : Base + 300);
    }
}

TEST(FileCopier, NeverWritesAFileOntoItself) {
    TempTree tree;
    // One file reached in three ways: a second name for the same inode, a link that resolves to
    // it, and its own path. Comparing path texts would find only the last, so the files' identity
    // has to be compared.
    const QString source = makeFile(tree.path("src/a.txt"), "precious", Base + 50);
    const QString hardLink = tree.path("dst/hard.txt");
    const QString symLink = tree.path("dst/soft.txt");
    QDir().mkpath(tree.path("dst"));
    ASSERT_EQ(::link(enc(source).constData(), enc(hardLink).constData()), 0);
    ASSERT_EQ(::symlink(enc(source).constData(), enc(symLink).constData()), 0);
    // Taken after link(), which changes the source's ctime by itself.
    const struct stat before = statOf(source);

    // The same file is also met with the answers ready: it is never asked about or written.
    const CopyRun run = runCopy({{source, hardLink}, {source, symLink}, {source, source}});

    ASSERT_EQ(run.failures.size(), 3);
    for (const CopyFailure& failure : run.failures)
        EXPECT_TRUE(failure.reason.contains("同じファイル")) << failure.reason.toStdString();
    EXPECT_FALSE(run.allCopied);
    EXPECT_TRUE(run.questions.isEmpty());
    EXPECT_EQ(contentOf(source), "precious");
    const struct stat after = statOf(source);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    // The kernel moves ctime on a change of content or attributes, even when the same mtime is set
    // again, so an equal value shows that the file was left alone.
    EXPECT_EQ(after.st_ctim.tv_nsec, before.st_ctim.tv_nsec) << "not even its attributes were set";
    EXPECT_TRUE(QFileInfo(symLink).isSymLink());
    EXPECT_TRUE(temporariesIn(tree.path("dst")).isEmpty());
    // The source folder is looked at as well, because the symbolic link and the plain path both
    // lead there, and a temporary for them could have been made beside the real file.
    EXPECT_TRUE(temporariesIn(tree.path("src")).isEmpty());
}

TEST(FileCopier, AVanishedSourceFailsAloneAndSaysWhy) {
    TempTree tree;
    const QString gone = makeFile(tree.path("src/gone.txt"), "x", Base + 10);
    const QString kept = makeFile(tree.path("src/kept.txt"), "new kept", Base + 10);
    const QString t1 = makeFile(tree.path("dst/gone.txt"), "old gone", Base);
    const QString t2 = makeFile(tree.path("dst/kept.txt"), "old kept", Base);
    // The file is made first and then removed, so the pair names a path that existed when the list
    // was drawn up, as when a file goes away between search and copy.
    ASSERT_TRUE(QFile::remove(gone));

    const CopyRun run = runCopy({{gone, t1}, {kept, t2}});

    ASSERT_EQ(run.failures.size(), 1);
    EXPECT_EQ(run.failures[0].source, gone);
    EXPECT_EQ(run.failures[0].target, t1);
    EXPECT_EQ(run.failures[0].reason, "コピー元がありません");
    EXPECT_FALSE(run.allCopied);
    // The failed pair leaves its old target in place, and the pair after it is still carried out.
    EXPECT_EQ(contentOf(t1), "old gone");
    EXPECT_EQ(contentOf(t2), "new kept");
}

TEST(FileCopier, AnUnreadableSourceFailsWithAJapaneseReason) {
    TempTree tree;
    const QString locked = makeFile(tree.path("src/a.txt"), "new a", Base + 10);
    const QString target = makeFile(tree.path("dst/a.txt"), "old a", Base);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);

    CopyRun run;
    {
        // Root can read a file of mode 0, so the copy has to run with that override dropped. The
        // guard ends with this block, which is why run is declared outside it.
        WithoutReadOverride guard;
        if (!guard.active())
            GTEST_SKIP() << "running as root and the read-override capabilities cannot be dropped";
        run = runCopy({{locked, target}});
    }

    ASSERT_EQ(run.failures.size(), 1);
    const QString reason = run.failures[0].reason;
    // The reason must hold the application's own sentence for EACCES, and the next check makes
    // sure that no English stands beside it.
    EXPECT_TRUE(reason.contains(SystemErrors::sentence(EACCES))) << reason.toStdString();
    EXPECT_FALSE(hasAsciiLetter(reason)) << reason.toStdString();
    EXPECT_EQ(contentOf(target), "old a");
}

TEST(FileCopier, AReadOnlyTargetFailsAloneAndStaysAsItWas) {
    TempTree tree;
    // A read-only mount refuses writes from root too, which file permissions alone would not do.
    TmpfsMount mount(tree.path("ro"), "size=4m");
    if (!mount.mounted())
        GTEST_SKIP() << mount.why();
    const QString locked = makeFile(tree.path("ro/a.txt"), "old locked", Base);
    // The old target has to be written before this call, since nothing can be created on the mount
    // afterwards.
    ASSERT_TRUE(mount.makeReadOnly());
    const QString s1 = makeFile(tree.path("src/a.txt"), "new a", Base + 10);
    const QString s2 = makeFile(tree.path("src/b.txt"), "new b", Base + 10);
    const QString open = makeFile(tree.path("dst/b.txt"), "old b", Base);

    const CopyRun run = runCopy({{s1, locked}, {s2, open}});

    ASSERT_EQ(run.failures.size(), 1);
    EXPECT_EQ(run.failures[0].target, locked);
    EXPECT_TRUE(run.failures[0].reason.contains(SystemErrors::sentence(EROFS)))
        << run.failures[0].reason.toStdString();
    EXPECT_EQ(contentOf(locked), "old locked");
    EXPECT_EQ(contentOf(open), "new b");
    EXPECT_FALSE(run.allCopied);
}

TEST(FileCopier, AFullFileSystemFailsThePairLeavesNoTemporaryAndTheRestGoOn) {
    TempTree tree;
    // With 1 MiB in all, the 3 MiB source cannot fit, while both old targets and the small file
    // do. The copy therefore fails in the middle of writing, not at its start.
    TmpfsMount mount(tree.path("full"), "size=1m");
    if (!mount.mounted())
        GTEST_SKIP() << mount.why();
    const QString big = makeFile(tree.path("src/big.bin"), randomBytes(3 << 20), Base + 10);
    const QString small = makeFile(tree.path("src/small.txt"), "new small", Base + 10);
    const QString t1 = makeFile(tree.path("full/big.bin"), "old big", Base);
    const QString t2 = makeFile(tree.path("full/small.txt"), "old small", Base);

    const CopyRun run = runCopy({{big, t1}, {small, t2}});

    ASSERT_EQ(run.failures.size(), 1);
    EXPECT_EQ(run.failures[0].target, t1);
    EXPECT_TRUE(run.failures[0].reason.contains(SystemErrors::sentence(ENOSPC)))
        << run.failures[0].reason.toStdString();
    EXPECT_FALSE(hasAsciiLetter(run.failures[0].reason)) << run.failures[0].reason.toStdString();
    // The old content survives because the new bytes go to a temporary first, and the target is
    // replaced only once that is complete.
    EXPECT_EQ(contentOf(t1), "old big");
    // The small file finds room only after the failed pair's half-written temporary has given its
    // space back.
    EXPECT_EQ(contentOf(t2), "new small");
    EXPECT_TRUE(temporariesIn(tree.path("full")).isEmpty());
}

// An ext2 file system with small inodes holds no time after 2038 and silently clamps it.
TEST(FileCopier, ReportsATargetWhoseTimeDidNotStick) {
    TempTree tree;
    const QString image = tree.path("small.img");
    {
        QFile file(image);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(8 << 20));
    }
    QProcess make;
    // An inode of 128 bytes has no room for the extra time bits of larger ones, so the seconds
    // stay a signed 32-bit number. -F lets mke2fs work on a plain file instead of a device.
    make.start("mke2fs", {"-q", "-F", "-t", "ext2", "-I", "128", image});
    if (!make.waitForFinished() || make.exitCode() != 0)
        GTEST_SKIP() << "mke2fs (e2fsprogs) is not available";
    const QString dir = tree.dir("ext2");
    if (QProcess::execute("mount", {"-o", "loop", image, dir}) != 0)
        GTEST_SKIP() << "cannot mount a file system image here (needs root and loop devices)";
    // Declared after tree and so destroyed before it: the image is unmounted before the tree goes,
    // also when an ASSERT leaves the test early. MNT_DETACH takes the mount away even while
    // something still holds it open.
    const struct Unmount {
        QByteArray dir;
        ~Unmount() { ::umount2(dir.constData(), MNT_DETACH); }
    } unmount{enc(dir)};

    // Above 2147483647, the last second that a signed 32-bit time can hold.
    const time_t year2100 = 4102444800;
    const QString source = makeFile(tree.path("src/a.txt"), "new a", year2100);
    const QString target = makeFile(dir + "/a.txt", "old a", Base);

    const CopyRun run = runCopy({{source, target}});

    // The pair counts as failed although its content arrived, because the stored time is read back
    // and found to be decades away from the source's.
    ASSERT_EQ(run.failures.size(), 1);
    EXPECT_TRUE(run.failures[0].reason.contains("更新日時"))
        << run.failures[0].reason.toStdString();
    EXPECT_EQ(contentOf(target), "new a") << "the content itself was copied";
    EXPECT_FALSE(run.allCopied);
}

TEST(FileCopier, CancelInTheMiddleKeepsTheCurrentTargetAndWhatWasDone) {
    TempTree tree;
    const QString s1 = makeFile(tree.path("src/1.txt"), "new 1", Base + 10);
    // Large enough to report progress several times before its end, so that there is a middle to
    // cancel in.
    const QString s2 = makeFile(tree.path("src/2.bin"), randomBytes(64 << 20), Base + 10);
    const QString s3 = makeFile(tree.path("src/3.txt"), "new 3", Base + 10);
    const QString t1 = makeFile(tree.path("dst/1.txt"), "old 1", Base);
    const QString t2 = makeFile(tree.path("dst/2.bin"), "old 2", Base);
    const QString t3 = makeFile(tree.path("dst/3.txt"), "old 3", Base);

    // Direct: the cancel lands on the copying thread while the second file is half written.
    bool cancelled = false;
    const CopyRun run = runCopy({{s1, t1}, {s2, t2}, {s3, t3}}, {}, [&](FileCopier& copier) {
        QObject::connect(
            &copier, &FileCopier::progress, &copier,
            [&copier, &cancelled](int filesDone, int, qint64 bytesDone, qint64) {
                // "new 1" has 5 bytes, so one file done and more than 5 bytes written means that
                // the second file is under way. The flag keeps later signals from cancelling
                // again.
                if (filesDone == 1 && bytesDone > 5 && !cancelled) {
                    cancelled = true;
                    copier.cancel();
                }
            },
            Qt::DirectConnection);
    });

    // Without this check the test could go on although the cancel never came at the intended
    // point.
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(run.cancelled);
    EXPECT_FALSE(run.allCopied);
    EXPECT_EQ(run.copied, 1);
    EXPECT_TRUE(run.failures.isEmpty()) << "a cancel is not a failure of a file";
    EXPECT_EQ(contentOf(t1), "new 1");
    // The bytes written so far went to a temporary, so the target keeps both its old content and
    // its old time.
    EXPECT_EQ(contentOf(t2), "old 2");
    EXPECT_EQ(statOf(t2).st_mtim.tv_sec, Base);
    EXPECT_EQ(contentOf(t3), "old 3");
    EXPECT_TRUE(temporariesIn(tree.path("dst")).isEmpty());
}

// A real copying process is killed: while paused half-way through the file, and at whatever point
// it has reached. The target holds its old or its new bytes, never a mix, and the next copy
// leaves no temporary behind.
TEST(FileCopier, AKilledCopyLeavesOldOrNewAndTheNextCopyCleansUp) {
    for (const char* mode : {"pause", "run"}) {
        SCOPED_TRACE(mode);
        TempTree tree;
        const QByteArray fresh = randomBytes(64 << 20);
        // Differs from the new content in size and bytes, so a mix of the two would equal neither.
        const QByteArray stale(1 << 20, 'o');
        const QString source = makeFile(tree.path("src/big.bin"), fresh, Base + 10);
        const QString target = makeFile(tree.path("dst/big.bin"), stale, Base);

        QProcess child;
        // The copy runs in a process of its own because SIGKILL cannot be caught and would end the
        // test along with it.
        child.start(QStringLiteral(FILECOPIER_CHILD), {mode, source, target});
        ASSERT_TRUE(child.waitForStarted());
        // Waits for a whole line, which shows that the copy has begun; a minute of silence fails
        // the test instead of hanging it.
        while (!child.canReadLine())
            ASSERT_TRUE(child.waitForReadyRead(60000)) << "the child never reported progress";
        EXPECT_TRUE(child.readLine().startsWith("mid "));
        const bool paused = QByteArray(mode) == "pause";
        // In "run" mode the child may be finished already. Its processId() is then 0, and kill()
        // with 0 signals the whole process group, this test included.
        if (child.state() != QProcess::NotRunning)
            ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(60000));
        // Only a paused child is sure to die from the signal; a running one may have ended
        // normally before it.
        if (paused) {
            EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
        }

        const QByteArray afterKill = contentOf(target);
        EXPECT_TRUE(afterKill == stale || afterKill == fresh) << "a partial target";
        if (paused) {
            // The pause comes before the replace, so the target must still be old, and a killed
            // process has no chance to remove its temporary.
            EXPECT_EQ(afterKill, stale);
            EXPECT_EQ(temporariesIn(tree.path("dst")).size(), 1) << "the half-written temporary";
        }

        // A target that already got the new bytes has the source's time and is asked about.
        const bool done = afterKill == fresh;
        const CopyRun again =
            runCopy({{source, target}}, done ? QList{ReplaceAnswer::Yes} : QList<ReplaceAnswer>{});
        EXPECT_TRUE(again.allCopied);
        EXPECT_EQ(contentOf(target), fresh);
        EXPECT_TRUE(temporariesIn(tree.path("dst")).isEmpty());
        // Replacing moves the old target to the trash, so a kill can also fall between the steps
        // there; the next copy must leave no half-made entry behind.
        EXPECT_TRUE(halfEntries(homeTrash()).isEmpty())
            << halfEntries(homeTrash()).join(' ').toStdString();
    }
}

// A target that already holds the source's bytes is not written and goes to no trash: it takes
// the source's times alone, so that the next search does not list it. Other bytes of the same
// size are copied as ever.
TEST(FileCopier, ATargetOfTheSameBytesTakesOnlyTheSourcesTime) {
    TempTree tree;
    const QString same = makeFile(tree.path("src/same.txt"), "same bytes", Base + 100, 5);
    // All four contents are ten bytes long, so the size cannot tell the two pairs apart and the
    // bytes themselves have to be compared.
    const QString other = makeFile(tree.path("src/other.txt"), "new bytes!", Base + 100);
    const QString sameTarget = makeFile(tree.path("dst/same.txt"), "same bytes", Base);
    const QString otherTarget = makeFile(tree.path("dst/other.txt"), "old bytes!", Base);
    const ino_t inode = statOf(sameTarget).st_ino;
    // The home trash lies outside this test's tree and may hold entries from before, so only the
    // growth is checked.
    const QStringList trashBefore = trashEntries(homeTrash());

    const CopyRun run = runCopy({{same, sameTarget}, {other, otherTarget}});

    EXPECT_TRUE(run.failures.isEmpty()) << run.failures.value(0).reason.toStdString();
    EXPECT_TRUE(run.allDone);
    // The pair that only took a new time is not counted as copied but under timeOnly, and it does
    // not keep allDone from being true.
    EXPECT_EQ(run.copied, 1);
    EXPECT_EQ(run.report.timeOnly, 1);
    EXPECT_EQ(run.report.trashed, 1) << "only the other target's old bytes";
    const struct stat st = statOf(sameTarget);
    EXPECT_EQ(st.st_ino, inode) << "the same file, not a copy put in its place";
    EXPECT_EQ(st.st_mtim.tv_sec, Base + 100);
    EXPECT_EQ(st.st_mtim.tv_nsec, 5);
    EXPECT_EQ(contentOf(otherTarget), "new bytes!");
    EXPECT_EQ(trashEntries(homeTrash()).size(), trashBefore.size() + 1);
}
