// zelvo-cli as a process over real folders: the listed rows in both forms, names of any bytes,
// the exit statuses and one-line errors, the dry run, the copy and its questions answered by the
// options, the batch files, and a stop by signal.
#include "support/CopyTestSupport.h"
#include "support/TempTree.h"

#include <QDir>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace CopyTestSupport;

namespace {

// What one finished process left behind. A status of -1 stands for a process that did not exit by
// itself, such as one ended by a signal, so a crash can't be taken for one of the exit codes 0, 1
// or 2.
struct Ran {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Each test has a trash and a journal folder of its own.
class CliTest : public ::testing::Test {
protected:
    // Sets the variables in the test's own process, and every zelvo-cli started later inherits
    // them, as no test gives its QProcess an environment. Both paths lie in this test's tree, so
    // one test's journal is not there for the undo of another.
    void SetUp() override {
        qputenv("XDG_DATA_HOME", enc(tree.path("share")));
        qputenv("XDG_STATE_HOME", enc(tree.path("state")));
    }

    // Blocks until the program ends, so the caller sees folders at rest. A test that has to act
    // while the program is running starts its own QProcess instead.
    Ran run(const QStringList& args) const {
        QProcess process;
        process.start(QStringLiteral(ZELVO_CLI), args);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and so compile
        // only in functions returning void.
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                process.readAllStandardOutput(), process.readAllStandardError()};
    }

    QString target(const QString& name) const { return tree.path("target/" + name); }
    QString found(const QString& name) const { return tree.path("root/" + name); }

    TempTree tree;
};

// Splits at newlines and drops the empty piece after the last one: "a\nb\n" gives a and b, and
// empty output gives an empty list. Only one piece is dropped, so a blank line too many still
// shows in the count.
QList<QByteArray> lines(const QByteArray& out) {
    QList<QByteArray> all = out.split('\n');
    if (!all.isEmpty() && all.last().isEmpty())
        all.removeLast();
    return all;
}

TEST_F(CliTest, ListPrintsTheNewerNamesakesSortedByFoundPath) {
    makeFile(target("a.txt"), "old", Base);
    makeFile(target("b.txt"), "old", Base + 10);
    // The match ignores case, so A.TXT is a namesake of a.txt. It is made before m/a.txt but
    // expected after it, which shows that the rows follow the path and not the order of creation.
    makeFile(found("z/A.TXT"), "newer", Base + 1, 500);
    makeFile(found("m/a.txt"), "new", Base + 2);
    makeFile(found("b.txt"), "equal", Base + 10, 900); // later only within the second
    makeFile(found("c.txt"), "no namesake", Base + 5);

    const Ran r = run({"list", tree.path("target"), tree.path("root")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(r.err, "");
    // Both rows name the same target, because two found files are newer than it. The sizes 3 and 5
    // are the lengths of "new" and "newer", and the 500 ns of z/A.TXT don't show in this form.
    const QByteArray t = enc(target("a.txt"));
    ASSERT_EQ(lines(r.out),
              (QList<QByteArray>{
                  enc(found("m/a.txt")) + '\t' + t + "\t3\t2024-05-01T10:00:02Z\t候補 1/2",
                  enc(found("z/A.TXT")) + '\t' + t + "\t5\t2024-05-01T10:00:01Z\t候補 2/2",
              }));

    // JSON keeps what the time text drops: time_ns is the seconds times 1000000000 plus the 500
    // ns. value(1) gives an empty array when the second row is missing, so the comparison fails
    // without reading past the list.
    const Ran json = run({"list", "--json", tree.path("target"), tree.path("root")});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(lines(json.out).value(1),
              "{\"found\":\"" + enc(found("z/A.TXT")) + "\",\"target\":\"" + t +
                  "\",\"size\":5,\"time\":\"2024-05-01T10:00:01Z\",\"time_ns\":" +
                  QByteArray::number(qint64(Base + 1) * 1000000000 + 500) +
                  ",\"notes\":\"候補 2/2\"}");
}

// The time in the local zone with its offset, from zones that need no zone files.
TEST_F(CliTest, ListTellsTheTimeInTheLocalZone) {
    makeFile(target("a.txt"), "old", Base);
    // One nanosecond short of the next second: the printed time has to cut the fraction off, since
    // rounding would give 10:00:03.
    makeFile(found("a.txt"), "new", Base + 2, 999'999'999);
    const QByteArray savedZone = qgetenv("TZ");
    // The sign in a POSIX zone string counts westward, the reverse of the printed offset. JST-9 is
    // nine hours ahead, so 10:00:02 becomes 19:00:02+09:00; NST3:30 is three and a half hours
    // behind, which gives 06:30:02-03:30.
    const struct {
        const char* zone;
        QByteArray time;
    } rows[] = {
        {"UTC0", "2024-05-01T10:00:02Z"},
        {"JST-9", "2024-05-01T19:00:02+09:00"},
        {"NST3:30", "2024-05-01T06:30:02-03:30"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.zone);
        qputenv("TZ", row.zone);
        const Ran r = run({"list", tree.path("target"), tree.path("root")});
        // The columns are found path, target path, size, time and notes, so the time is the piece
        // at index 3. The temporary paths hold no tab that would shift it.
        EXPECT_EQ(r.out.split('\t').value(3), row.time) << r.out.toStdString();
    }
    // A null value means TZ was not set at all, and it has to be unset again: an empty TZ is a
    // setting of its own. Without this step the last zone of the table would stay for the tests
    // that follow in this process.
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
}

// A newline, a tab, a quote and bytes that are no UTF-8 in one name: the tab form holds them
// as they are, JSON as escapes that lead back to the same bytes.
TEST_F(CliTest, ANameOfAnyBytesIsPrintedWithoutLoss) {
    // A hex escape in a C++ literal runs on for as long as hex digits follow. Here the backslash
    // and the dot end the two escapes; a letter from a to f right after them would be read as part
    // of the byte.
    const QByteArray name = "we\nir\"d\t\xff\xfe.txt";
    const QByteArray targetPath = enc(tree.dir("target")) + '/' + name;
    const QByteArray foundPath = enc(tree.dir("root")) + '/' + name;
    for (const QByteArray& path : {targetPath, foundPath}) {
        // open() takes the name as plain bytes, while a trip through QString could lose the two
        // that are no UTF-8. The files stay empty, hence the size 0 expected below.
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // The two entries are the access and the modification time. Only the target is set back to
    // Base; the found file keeps the moment of its creation and is therefore the newer of the two.
    const struct timespec old[2] = {{Base, 0}, {Base, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, targetPath.constData(), old, 0), 0);

    const Ran tab = run({"list", tree.path("target"), tree.path("root")});
    EXPECT_EQ(tab.status, 0);
    // The comparison stops after the size, because the time that follows is the moment of the test
    // run.
    EXPECT_TRUE(tab.out.startsWith(foundPath + '\t' + targetPath + "\t0\t"))
        << tab.out.toStdString();

    const Ran json = run({"list", "--json", tree.path("target"), tree.path("root")});
    const QByteArray escaped = "we\\nir\\\"d\\t\\udcff\\udcfe.txt";
    EXPECT_TRUE(json.out.startsWith("{\"found\":\"" + enc(tree.path("root")) + '/' + escaped +
                                    "\",\"target\":\"" + enc(tree.path("target")) + '/' + escaped +
                                    "\","))
        << json.out.toStdString();
    // The newline in the name is escaped too, so a JSON row is one line whatever the name holds.
    // The tab form gives no such promise.
    EXPECT_EQ(lines(json.out).size(), 1);
}

// Both folders exist from the start, so each case fails for the one reason it names and not for a
// folder missing by accident.
TEST_F(CliTest, UsageErrorsAndUnreadableFoldersExitTwoWithOneLine) {
    tree.dir("target");
    tree.dir("root");
    struct Case {
        const char* name;
        QStringList args;
        const char* error; // the start of the one line, after "zelvo-cli: "
    };
    const Case cases[] = {
        {"no command", {}, "コマンド（list、copy、script、undo）を指定してください"},
        {"unknown command", {"lsit"}, "不明なコマンドです: lsit"},
        {"bad option",
         {"list", "--jsn", tree.path("target"), tree.path("root")},
         "不明なオプションです: --jsn"},
        {"an option of another command",
         {"list", "--dry-run", tree.path("target"), tree.path("root")},
         "不明なオプションです: --dry-run"},
        {"one folder", {"list", tree.path("target")}, "対象フォルダと検索フォルダの2つ"},
        {"missing target folder",
         {"list", tree.path("nothere"), tree.path("root")},
         "対象フォルダを開けません: "},
        {"missing search folder",
         {"copy", tree.path("target"), tree.path("nothere")},
         "検索フォルダを開けません: "},
        {"value missing",
         {"script", tree.path("target"), tree.path("root"), "--bat"},
         "--bat には値が必要です"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Ran r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        // Only the start is compared, since some messages go on with a path. Output has to stay
        // empty, so that a script reading the rows never takes an error for one.
        EXPECT_TRUE(r.err.startsWith(QByteArray("zelvo-cli: ") + c.error)) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.toStdString();
    }
    // Help that was asked for is no error: it goes to standard output with status 0.
    const Ran help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.contains("zelvo-cli copy [--dry-run]"));
}

// Content and time to the nanosecond together: a file rewritten with the same bytes would still
// differ by its time.
struct Snapshot {
    QByteArray content;
    qint64 mtimeNs = 0;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(const QString& path) {
    const struct stat st = statOf(path);
    return {contentOf(path), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

TEST_F(CliTest, DryRunChangesNothingAndTellsWhatACopyWouldDo) {
    makeFile(target("a.txt"), "old", Base);
    makeFile(target("b.txt"), "mine", Base + 20);
    makeFile(found("a.txt"), "new", Base + 5);
    makeFile(found("x/B.txt"), "later", Base + 30);
    // Older than b.txt after all: the copy would ask, the command line skips.
    makeFile(target("B.TXT"), "newest", Base + 40);
    const Snapshot a = snapshot(target("a.txt"));

    const Ran r = run({"copy", "--dry-run", tree.path("target"), tree.path("root")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    const QList<QByteArray> out = lines(r.out);
    // Two found files but three pairs, as x/B.txt is a namesake of both b.txt and B.TXT. Its time,
    // Base + 30, lies between theirs, Base + 20 and Base + 40, so the same source is copied over
    // one and skipped for the other.
    ASSERT_EQ(out.size(), 3) << r.out.toStdString();
    EXPECT_EQ(out[0], "copy\t" + enc(found("a.txt")) + '\t' + enc(target("a.txt")));
    EXPECT_TRUE(
        out[1].startsWith("skipped\t" + enc(found("x/B.txt")) + '\t' + enc(target("B.TXT"))));
    EXPECT_EQ(out[2], "copy\t" + enc(found("x/B.txt")) + '\t' + enc(target("b.txt")));
    EXPECT_EQ(snapshot(target("a.txt")), a);
    // A dry run must not even create the trash or the journal folder, or a later undo could find
    // traces of a copy that never took place.
    EXPECT_FALSE(QFileInfo::exists(tree.path("share/Trash")));
    EXPECT_FALSE(QFileInfo::exists(tree.path("state/Zelvo")));
}

TEST_F(CliTest, CopyReplacesOnlyWhatTheOptionsAllow) {
    struct Case {
        const char* name;
        QStringList options;
        QByteArray newerTarget; // what the target that is newer than its source ends with
        int status;
    };
    const Case cases[] = {
        {"a newer target is skipped", {}, "mine", 0},
        {"--replace-newer replaces it", {"--replace-newer"}, "found", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh tree for each case, because the copy of the case before has already replaced the
        // targets. The trash and the journal stay in the fixture's tree.
        TempTree local;
        const QString t = local.path("target"), f = local.path("root");
        makeFile(t + "/old.txt", "old", Base);
        makeFile(t + "/mine.txt", "mine", Base + 50);
        makeFile(t + "/Mine.TXT", "old", Base);
        makeFile(f + "/old.txt", "new", Base + 10);
        makeFile(f + "/mine.txt", "found", Base + 20);

        const Ran r = run(QStringList{"copy"} + c.options + QStringList{t, f});
        EXPECT_EQ(r.status, c.status) << r.err.toStdString();
        EXPECT_EQ(contentOf(t + "/old.txt"), "new");
        // The target takes over the source's time as well as its bytes.
        EXPECT_EQ(statOf(t + "/old.txt").st_mtime, Base + 10);
        EXPECT_EQ(contentOf(t + "/Mine.TXT"), "found");
        EXPECT_EQ(contentOf(t + "/mine.txt"), c.newerTarget);
        const QList<QByteArray> out = lines(r.out);
        ASSERT_EQ(out.size(), 3) << r.out.toStdString();
        // The rows follow the found path, so mine.txt comes before old.txt. Its pair with Mine.TXT
        // is the first row and its pair with mine.txt the second, the only one that
        // --replace-newer changes.
        EXPECT_TRUE(out[0].startsWith("copied\t")) << out[0].toStdString();
        EXPECT_TRUE(out[1].startsWith(c.newerTarget == "mine" ? "skipped\t" : "copied\t"))
            << out[1].toStdString();
        EXPECT_TRUE(out[2].startsWith("copied\t")) << out[2].toStdString();
    }
}

TEST_F(CliTest, NewestOnlyAndSkipSameLeaveOutTheirPairs) {
    makeFile(target("a.txt"), "old", Base);
    makeFile(target("s.txt"), "same", Base);
    // The newest of the three lies in the middle folder, so choosing the first or the last by path
    // would fail. s.txt is later than its target but holds the same bytes, which is the case for
    // --skip-same.
    makeFile(found("1/a.txt"), "first", Base + 30);
    makeFile(found("2/a.txt"), "newest", Base + 40);
    makeFile(found("3/a.txt"), "third", Base + 20);
    makeFile(found("s.txt"), "same", Base + 10);

    const Ran r =
        run({"copy", "--newest-only", "--skip-same", tree.path("target"), tree.path("root")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    QByteArray statuses;
    for (const QByteArray& line : lines(r.out))
        statuses += line.left(line.indexOf('\t')) + ' ';
    // One word for each row in the order of the found paths: 1/a.txt, 2/a.txt, 3/a.txt, s.txt.
    EXPECT_EQ(statuses, "skipped copied skipped skipped ");
    EXPECT_EQ(contentOf(target("a.txt")), "newest");
    // With --skip-same even the time stays. Without the option, equal content would still take the
    // source's time, as ATimeSetAloneIsToldAndUndone shows.
    EXPECT_EQ(statOf(target("s.txt")).st_mtime, Base);
}

TEST_F(CliTest, ScriptWritesBothFilesWhereTheyAreAsked) {
    makeFile(target("a.txt"), "old", Base);
    makeFile(found("a.txt"), "new", Base + 5);
    // Two different folders, so that a script written beside the other one, and not where its own
    // option says, is noticed.
    const QString bat = tree.path("out/x.bat"), sh = tree.path("other/y.sh");
    tree.dir("out");
    tree.dir("other");
    const Ran r = run({"script", "--xoption", "/Y", "--bat", bat, "--sh", sh, tree.path("target"),
                       tree.path("root")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(contentOf(bat).contains("XCOPY")) << contentOf(bat).toStdString();
    EXPECT_TRUE(contentOf(bat).contains("/Y"));
    EXPECT_TRUE(contentOf(sh).contains("cp --preserve=timestamps -u -- '" + enc(found("a.txt"))));
    EXPECT_TRUE(QFileInfo(sh).isExecutable());
    // The command only writes the scripts; the target stays old until somebody runs one.
    EXPECT_EQ(contentOf(target("a.txt")), "old");
}

// A stop in mid-copy leaves every target its old or its new content, and says what was not done.
TEST_F(CliTest, SigtermStopsTheCopyAsCancelDoes) {
    // 40 files of 4 MiB each, 160 MiB in all, keep the copy busy long enough for the signal to
    // arrive before the end.
    constexpr int files = 40;
    const QByteArray big(4 << 20, 'n');
    for (int i = 0; i < files; ++i) {
        makeFile(target(QString("f%1").arg(i)), "old", Base);
        makeFile(found(QString("f%1").arg(i)), big, Base + 10);
    }
    QProcess process;
    process.start(QStringLiteral(ZELVO_CLI), {"copy", tree.path("target"), tree.path("root")});
    ASSERT_TRUE(process.waitForStarted());
    // The first temporary beside a target: the copy is under way.
    QDir dir(tree.path("target"));
    // The targets are named f0 to f39 without a dot, so a name that holds one can only be a
    // temporary. The wait ends after 5000 rounds of a millisecond or more, so a copy that never
    // shows one can't hang the test.
    for (int i = 0; i < 5000 && dir.entryList(QDir::Hidden | QDir::Files).filter(".").isEmpty();
         ++i)
        ::usleep(1000);
    ::kill(pid_t(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(60000));
    // The program must catch the signal and end by itself: the default action of SIGTERM would
    // show here as a crash exit.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_TRUE(out.contains("stopped\t")) << out.toStdString();
    int copied = 0;
    for (int i = 0; i < files; ++i) {
        const QByteArray content = contentOf(target(QString("f%1").arg(i)));
        EXPECT_TRUE(content == "old" || content == big) << i;
        copied += content == big;
    }
    // The report has to match the disk: as many "copied" rows as there are targets with the new
    // content, neither more nor fewer.
    EXPECT_EQ(copied, out.count("copied\t"));
}

} // namespace

namespace {

// Copy and undo as separate processes, as after a restart; the journal and the trash are the
// only link between them.
TEST_F(CliTest, CopyThenUndoInAnotherProcessBringsBackTheOldFiles) {
    // The 300 ns are there to show that the undo brings the time back in full and not only to the
    // second.
    makeFile(target("a.txt"), "old a", Base, 300);
    makeFile(target("b.txt"), "old b", Base);
    makeFile(found("x/a.txt"), "new a", Base + 5);
    makeFile(found("b.txt"), "new b", Base + 5);
    ASSERT_EQ(run({"copy", tree.path("target"), tree.path("root")}).status, 0);
    ASSERT_EQ(contentOf(target("a.txt")), "new a");

    const Ran dry = run({"undo", "--dry-run"});
    EXPECT_EQ(dry.status, 0);
    // b.txt comes first because the copy went by found path, where b.txt sorts before x/a.txt, and
    // the undo keeps that order.
    EXPECT_EQ(lines(dry.out), (QList<QByteArray>{"restore\t" + enc(target("b.txt")),
                                                 "restore\t" + enc(target("a.txt"))}));
    EXPECT_EQ(contentOf(target("a.txt")), "new a");

    const Ran undo = run({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err.toStdString();
    EXPECT_TRUE(undo.err.contains("（2 ファイル）: 元に戻しました")) << undo.err.toStdString();
    EXPECT_EQ(contentOf(target("a.txt")), "old a");
    EXPECT_EQ(statOf(target("a.txt")).st_mtim.tv_nsec, 300);
    EXPECT_EQ(contentOf(target("b.txt")), "old b");

    // The first undo used up the copy, so a second one finds nothing to do. That counts as
    // success, with the message on the error stream and no rows.
    const Ran again = run({"undo"});
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "zelvo-cli: 元に戻すコピーはありません\n");
    EXPECT_EQ(contentOf(target("a.txt")), "old a");
}

// A target that already holds the source's bytes only takes its time, and the undo sets its own
// time back.
TEST_F(CliTest, ATimeSetAloneIsToldAndUndone) {
    makeFile(target("a.txt"), "same", Base, 400);
    makeFile(found("a.txt"), "same", Base + 5);
    const Ran copy = run({"copy", tree.path("target"), tree.path("root")});
    EXPECT_EQ(copy.status, 0) << copy.err.toStdString();
    EXPECT_EQ(lines(copy.out),
              QList<QByteArray>{"time-set\t" + enc(found("a.txt")) + '\t' + enc(target("a.txt"))});
    EXPECT_EQ(statOf(target("a.txt")).st_mtime, Base + 5);

    const Ran undo = run({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.err.toStdString();
    // Both parts of the old time return, the second and the 400 ns, though no content was ever
    // replaced.
    EXPECT_EQ(statOf(target("a.txt")).st_mtim.tv_sec, Base);
    EXPECT_EQ(statOf(target("a.txt")).st_mtim.tv_nsec, 400);
    EXPECT_EQ(contentOf(target("a.txt")), "same");
}

// No replace without its record: where the journal cannot be written, the pair fails and says
// where the journal belongs.
TEST_F(CliTest, ACopyWhoseJournalCannotBeWrittenReplacesNothingAndExitsOne) {
    // A plain file stands where the state folder should be, so no folder can be made below it.
    // Unlike a write-protected folder, this also stops a process running as root.
    makeFile(tree.path("state"), "not a folder", Base);
    makeFile(target("a.txt"), "old a", Base);
    makeFile(found("a.txt"), "new a", Base + 5);
    const Ran copy = run({"copy", tree.path("target"), tree.path("root")});
    EXPECT_EQ(copy.status, 1);
    EXPECT_TRUE(copy.out.startsWith("failed\t" + enc(found("a.txt")) + '\t' + enc(target("a.txt")) +
                                    "\t元に戻すための記録を " + enc(tree.path("state")) +
                                    "/Zelvo に書き込めないため、"))
        << copy.out.toStdString();
    EXPECT_EQ(lines(copy.out).size(), 1);
    EXPECT_EQ(contentOf(target("a.txt")), "old a");
}

TEST_F(CliTest, AnUndoThatLeavesATargetListsItAndExitsOne) {
    makeFile(target("a.txt"), "old a", Base);
    makeFile(target("b.txt"), "old b", Base);
    makeFile(found("a.txt"), "new a", Base + 5);
    makeFile(found("b.txt"), "new b", Base + 5);
    ASSERT_EQ(run({"copy", tree.path("target"), tree.path("root")}).status, 0);
    // An edit made after the copy: b.txt now has neither the content nor the time that the copy
    // gave it, and an undo would destroy the user's work.
    makeFile(target("b.txt"), "edited", Base + 9);

    const Ran undo = run({"undo"});
    EXPECT_EQ(undo.status, 1);
    // The target left alone does not hold up the other: a.txt is restored all the same, and the
    // status of 1 tells that the undo was not complete.
    EXPECT_EQ(lines(undo.out), (QList<QByteArray>{"restored\t" + enc(target("a.txt")),
                                                  "left\t" + enc(target("b.txt")) +
                                                      "\t変更されているため戻しませんでした"}));
    EXPECT_TRUE(undo.err.endsWith("一部を元に戻せませんでした\n")) << undo.err.toStdString();
    EXPECT_EQ(contentOf(target("b.txt")), "edited");
}

// Many targets, each old or new by its content alone.
class CliKillTest : public CliTest {
protected:
    // Enough files that the kill lands between the first and the last. The tests check this by
    // their counts, so on a machine where the run ends too soon they fail and don't pass without
    // having tested anything.
    static constexpr int Files = 600;

    void makePairs() {
        for (int i = 0; i < Files; ++i) {
            makeFile(target(QString("f%1").arg(i)), "old", Base);
            makeFile(found(QString("f%1").arg(i)), "new", Base + 10);
        }
    }

    // Starts zelvo-cli and kills it at once when `ready` first holds.
    void killWhen(const QStringList& args, const std::function<bool()>& ready) const {
        QProcess process;
        process.start(QStringLiteral(ZELVO_CLI), args);
        ASSERT_TRUE(process.waitForStarted());
        // Polls every 200 microseconds or so, to strike soon after the first file has changed.
        // SIGKILL can't be caught, so the program gets no chance to tidy up or to finish its
        // journal.
        for (int i = 0; i < 20000 && process.state() == QProcess::Running && !ready(); ++i)
            ::usleep(200);
        ::kill(pid_t(process.processId()), SIGKILL);
        // Waits until the killed process is gone, so that the counts that follow read files nobody
        // is still changing.
        process.waitForFinished(60000);
    }

    // Counts the targets with the new content and checks on the way that each is wholly old or
    // wholly new. A target cut short by the kill would fail here.
    int newCount() const {
        int count = 0;
        for (int i = 0; i < Files; ++i) {
            const QByteArray content = contentOf(target(QString("f%1").arg(i)));
            EXPECT_TRUE(content == "old" || content == "new") << i << content.toStdString();
            count += content == "new";
        }
        return count;
    }

    QByteArray journalText() const {
        const QStringList runs = QDir(tree.path("state/Zelvo")).entryList({"*.journal"});
        return runs.isEmpty() ? QByteArray() : contentOf(tree.path("state/Zelvo/" + runs.last()));
    }
};

TEST_F(CliKillTest, AnUndoKilledMidWayIsFinishedByTheNext) {
    makePairs();
    ASSERT_EQ(run({"copy", tree.path("target"), tree.path("root")}).status, 0);
    ASSERT_EQ(newCount(), Files);

    // The renames go in the order of the journal, which f0 begins.
    killWhen({"undo"}, [this] { return contentOf(target("f0")) == "old"; });
    // Has to lie strictly between 0 and 600: at 0 the undo was already complete, at 600 it had not
    // begun, and either way the second undo would have nothing half done to finish.
    const int stillNew = newCount();
    EXPECT_GT(stillNew, 0) << "the undo ended before the kill";
    EXPECT_LT(stillNew, Files);

    // The second undo meets targets that are already old beside others still new. It has to accept
    // the first kind as done and report success.
    const Ran second = run({"undo"});
    EXPECT_EQ(second.status, 0) << second.out.toStdString() << second.err.toStdString();
    EXPECT_EQ(newCount(), 0);
    EXPECT_TRUE(halfEntries(tree.path("share/Trash")).isEmpty())
        << halfEntries(tree.path("share/Trash")).join(' ').toStdString();
}

TEST_F(CliKillTest, ACopyKilledMidWayIsUndoneExactly) {
    makePairs();
    killWhen({"copy", tree.path("target"), tree.path("root")},
             [this] { return contentOf(target("f0")) == "new"; });
    // Counted before the undo, as proof that the kill fell inside the copy: some targets replaced,
    // others not yet touched.
    const int copied = newCount();
    EXPECT_GT(copied, 0);
    EXPECT_LT(copied, Files) << "the copy ended before the kill";

    const Ran undo = run({"undo"});
    EXPECT_EQ(undo.status, 0) << undo.out.toStdString() << undo.err.toStdString();
    // A "left" row would mean that the undo took a target for changed by somebody else. The file
    // in work at the moment of the kill must not be mistaken for that.
    EXPECT_FALSE(undo.out.contains("left\t")) << undo.out.toStdString();
    EXPECT_EQ(newCount(), 0);
}

} // namespace
