// The old content of every replaced target is kept in the desktop's trash, where a file manager
// lists it and can put it back: the home trash, a mount's own trash, or a full copy in the home
// trash; where no trash can be had the user is asked first; a killed copy leaves nothing half.
#include "update/copy/FileCopier.h"
#include "update/copy/Temporaries.h"

#include "support/CopyTestSupport.h"
#include "support/TempTree.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace CopyTestSupport;

namespace {

const QString Uid = QString::number(::geteuid());

// Runs the copying child program and kills it once it has printed its first line, which it does
// where it stops; that line, empty when it never came.
QByteArray killedAtItsFirstLine(const QStringList& arguments) {
    QProcess child;
    child.start(QStringLiteral(FILECOPIER_CHILD), arguments);
    EXPECT_TRUE(child.waitForStarted());
    while (!child.canReadLine() && child.waitForReadyRead(60000)) {
    }
    const QByteArray line = child.readLine().trimmed();
    ::kill(pid_t(child.processId()), SIGKILL);
    EXPECT_TRUE(child.waitForFinished(60000) || child.state() == QProcess::NotRunning);
    return line;
}

// Each test has a home trash of its own, in its own temporary folder.
class TrashTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", enc(m_tree.path("share")));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_saved); }

    QByteArray pathLine(const QString& trash, const QString& name) const {
        for (const QByteArray& line : trashInfo(trash, name).split('\n')) {
            if (line.startsWith("Path="))
                return line.mid(5);
        }
        return "<none>";
    }

    TempTree m_tree;
    QByteArray m_saved;
};

} // namespace

TEST_F(TrashTest, AReplacedTargetsOldContentIsInTheHomeTrashWithItsPath) {
    for (const char* name :
         {"a.txt", "報告書 (最終).docx", "100% done.txt", "semi;colon&=+#?.txt", "tab\tname"}) {
        SCOPED_TRACE(name);
        const QString file = QString::fromUtf8(name);
        const QString source = makeFile(m_tree.path("src/" + file), "new", Base + 10);
        const QString target = makeFile(m_tree.path("dst/" + file), "old content", Base, 0, 0640);

        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const CopyRun run = runCopy({{source, target}});

        EXPECT_TRUE(run.allCopied) << run.failures.value(0).reason.toStdString();
        EXPECT_EQ(run.report.trashed, 1);
        EXPECT_EQ(run.report.trashedElsewhere, 0);
        EXPECT_EQ(contentOf(target), "new");
        const QString trash = homeTrash();
        ASSERT_TRUE(trashEntries(trash).contains(file));
        EXPECT_EQ(contentOf(trash + "/files/" + file), "old content");
        const struct stat kept = statOf(trash + "/files/" + file);
        EXPECT_EQ(kept.st_mtim.tv_sec, Base);
        EXPECT_EQ(kept.st_mode & 0777, 0640u);

        const QList<QByteArray> lines = trashInfo(trash, file).split('\n');
        ASSERT_GE(lines.size(), 3);
        EXPECT_EQ(lines[0], "[Trash Info]");
        const QByteArray path = pathLine(trash, file);
        EXPECT_EQ(QByteArray::fromPercentEncoding(path), enc(target));
        EXPECT_TRUE(
            QRegularExpression("^[A-Za-z0-9/._~%-]+$").match(QString::fromLatin1(path)).hasMatch())
            << "percent-encoded: " << path.toStdString();
        const QByteArray date = lines[2].mid(qstrlen("DeletionDate="));
        EXPECT_TRUE(lines[2].startsWith("DeletionDate=")) << lines[2].toStdString();
        const QDateTime deleted = QDateTime::fromString(QString::fromLatin1(date), Qt::ISODate);
        EXPECT_TRUE(deleted >= before && deleted <= QDateTime::currentDateTime().addSecs(1))
            << date.toStdString();
        EXPECT_TRUE(halfEntries(trash).isEmpty()) << halfEntries(trash).join(' ').toStdString();
    }
}

TEST_F(TrashTest, ASecondReplaceOfTheSameTargetKeepsBothOldVersions) {
    const QString target = makeFile(m_tree.path("dst/a.txt"), "first", Base);
    for (int round = 1; round <= 2; ++round) {
        const QString source = makeFile(m_tree.path(QStringLiteral("src%1/a.txt").arg(round)),
                                        round == 1 ? "second" : "third", Base + round);
        EXPECT_TRUE(runCopy({{source, target}}).allCopied);
    }
    const QString trash = homeTrash();
    EXPECT_EQ(trashEntries(trash), (QStringList{"a.2.txt", "a.txt"}));
    EXPECT_EQ(contentOf(trash + "/files/a.txt"), "first");
    EXPECT_EQ(contentOf(trash + "/files/a.2.txt"), "second");
    for (const QString& name : trashEntries(trash))
        EXPECT_EQ(QByteArray::fromPercentEncoding(pathLine(trash, name)), enc(target))
            << name.toStdString();
    EXPECT_EQ(contentOf(target), "third");
}

// A target on another file system: its own trash, per the administrator's shared .Trash when that
// is sound, else one of the user's own; with neither to be had, a full copy in the home trash.
TEST_F(TrashTest, ATargetOnAnotherMountGoesToThatMountsOwnTrash) {
    struct Row {
        const char* name;
        std::function<void(const QString& top)> prepare;
        QString trash; // relative to the mount; empty: the home trash
    };
    const Row rows[] = {
        {"nothing there yet", [](const QString&) {}, ".Trash-" + Uid},
        {"a sticky .Trash",
         [](const QString& top) {
             QDir().mkpath(top + "/.Trash");
             ::chmod(enc(top + "/.Trash").constData(), 01777);
         },
         ".Trash/" + Uid},
        {"a .Trash without the sticky bit",
         [](const QString& top) {
             QDir().mkpath(top + "/.Trash");
             ::chmod(enc(top + "/.Trash").constData(), 0777);
         },
         ".Trash-" + Uid},
        {"a .Trash that is a link",
         [](const QString& top) {
             QDir().mkpath(top + "/elsewhere");
             ::chmod(enc(top + "/elsewhere").constData(), 01777);
             ::symlink("elsewhere", enc(top + "/.Trash").constData());
         },
         ".Trash-" + Uid},
        {"no trash can be made there",
         [](const QString& top) { makeFile(top + "/.Trash-" + Uid, "in the way", Base); }, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree;
        TmpfsMount mount(tree.path("m"), "size=4m");
        if (!mount.mounted())
            GTEST_SKIP() << mount.why();
        row.prepare(tree.path("m"));
        const QString source = makeFile(tree.path("src/a.txt"), "new", Base + 10);
        const QString target = makeFile(tree.path("m/sub/a.txt"), "old", Base);

        const CopyRun run = runCopy({{source, target}});

        EXPECT_TRUE(run.allCopied) << run.failures.value(0).reason.toStdString();
        EXPECT_EQ(contentOf(target), "new");
        const QString trash = row.trash.isEmpty() ? homeTrash() : tree.path("m/" + row.trash);
        ASSERT_EQ(trashEntries(trash), QStringList{"a.txt"});
        EXPECT_EQ(contentOf(trash + "/files/a.txt"), "old");
        EXPECT_EQ(run.report.trashed, 1);
        if (row.trash.isEmpty()) {
            EXPECT_EQ(run.report.trashedElsewhere, 1) << "the report says it was copied";
            EXPECT_EQ(QByteArray::fromPercentEncoding(pathLine(trash, "a.txt")), enc(target));
        } else {
            EXPECT_EQ(run.report.trashedElsewhere, 0);
            EXPECT_EQ(pathLine(trash, "a.txt"), "sub/a.txt") << "relative to the mount";
            EXPECT_EQ(statOf(trash).st_mode & 07777, 0700u);
            EXPECT_TRUE(trashEntries(homeTrash()).isEmpty());
        }
    }
}

// A mount where no trash can be made, and no home trash either: asked once, before anything is
// replaced, about every such target.
TEST_F(TrashTest, WhereNoTrashCanBeHadTheUserIsAskedOnceFirst) {
    for (const bool replace : {true, false}) {
        SCOPED_TRACE(replace ? "yes" : "no");
        TempTree tree;
        TmpfsMount mount(tree.path("m"), "size=4m");
        if (!mount.mounted())
            GTEST_SKIP() << mount.why();
        makeFile(tree.path("m/.Trash-" + Uid), "in the way", Base);
        qputenv("XDG_DATA_HOME", enc(makeFile(tree.path("not-a-folder"), "", Base)));
        const QString s1 = makeFile(tree.path("src/a.txt"), "new a", Base + 10);
        const QString s2 = makeFile(tree.path("src/b.txt"), "new b", Base + 10);
        const QString t1 = makeFile(tree.path("m/a.txt"), "old a", Base);
        const QString t2 = makeFile(tree.path("m/b.txt"), "old b", Base);

        QList<QStringList> asked;
        const CopyRun run = runCopy({{s1, t1}, {s2, t2}}, {}, [&](FileCopier& copier) {
            QObject::connect(&copier, &FileCopier::trashQuestion, &copier,
                             [&](const QStringList& targets) {
                                 asked.append(targets);
                                 EXPECT_EQ(contentOf(t1), "old a") << "asked before replacing";
                                 copier.answerTrash(replace);
                             });
        });

        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked[0], (QStringList{t1, t2}));
        EXPECT_TRUE(run.allDone);
        EXPECT_TRUE(run.failures.isEmpty());
        EXPECT_EQ(contentOf(t1), replace ? "new a" : "old a");
        EXPECT_EQ(contentOf(t2), replace ? "new b" : "old b");
        EXPECT_EQ(run.report.replacedWithoutTrash, replace ? 2 : 0);
        EXPECT_EQ(run.report.trashed, 0);
        ASSERT_EQ(run.report.skipped.size(), replace ? 0 : 2);
        if (!replace) {
            EXPECT_EQ(run.report.skipped[0].target, t1);
            EXPECT_TRUE(run.report.skipped[0].reason.contains("ごみ箱"));
        }
        qputenv("XDG_DATA_HOME", enc(m_tree.path("share")));
    }
}

// A real copying process is killed at each point of its replace: before the swap, after it with
// the old content only under the temporary's name, and with the old content in its entry but
// the entry not finished. The target holds its old or its new content, and the old content is
// the target's, the temporary's or the trash's; the next copy puts back or takes back what the
// kill left: one whole entry remains, of the old content.
TEST_F(TrashTest, AKilledCopyLeavesNoHalfEntryTheNextCopyDoesNotClean) {
    for (const char* point : {"info", "checked", "swapped", "kept"}) {
        SCOPED_TRACE(point);
        TempTree tree;
        qputenv("XDG_DATA_HOME", enc(tree.path("share")));
        const QString source = makeFile(tree.path("src/a.txt"), "new", Base + 10);
        const QString target = makeFile(tree.path("dst/a.txt"), "old", Base);

        ASSERT_EQ(killedAtItsFirstLine({point, source, target}), QByteArray("at ") + point);

        const QString trash = homeTrash();
        const QByteArray now = contentOf(target);
        EXPECT_TRUE(now == "old" || now == "new") << now.toStdString();
        QStringList holders;
        for (const QString& name : temporariesIn(tree.path("dst")))
            holders << tree.path("dst/" + name);
        for (const QString& name : trashEntries(trash))
            holders << trash + "/files/" + name;
        if (now == "new") {
            EXPECT_TRUE(std::any_of(holders.begin(), holders.end(), [](const QString& path) {
                return contentOf(path) == "old";
            })) << "the old content is somewhere";
        }
        EXPECT_FALSE(halfEntries(trash).isEmpty()) << "the kill left its marker";

        const CopyRun again = runCopy({{source, target}});

        EXPECT_TRUE(again.allCopied) << again.failures.value(0).reason.toStdString();
        EXPECT_EQ(contentOf(target), "new");
        EXPECT_TRUE(halfEntries(trash).isEmpty()) << halfEntries(trash).join(' ').toStdString();
        ASSERT_EQ(trashEntries(trash), QStringList{"a.txt"});
        EXPECT_EQ(contentOf(trash + "/files/a.txt"), "old");
        EXPECT_TRUE(temporariesIn(tree.path("dst")).isEmpty());
    }
    qputenv("XDG_DATA_HOME", enc(m_tree.path("share")));
}

// What a copy killed before its replace left in the trash, made here by hand as it leaves it: an
// entry with its marker whose file is the target itself, or a copy of it, under a .trashinfo of
// any length (deep Japanese folders). The next copy takes it back, so the trash keeps the old
// content once.
TEST_F(TrashTest, AnEntryForATargetNeverReplacedIsTakenBack) {
    struct Row {
        const char* name;
        bool copy;
        int depth; // folders of 50 Japanese characters above the target
    };
    const Row rows[] = {
        {"the target linked, short .trashinfo", false, 0},
        {"a copy of the target, short .trashinfo", true, 0},
        {"a copy of the target, .trashinfo over 5 KiB", true, 12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree;
        qputenv("XDG_DATA_HOME", enc(tree.path("share")));
        QString folder = tree.path("dst");
        for (int i = 0; i < row.depth; ++i)
            folder += '/' + QString(50, QChar(u'報'));
        const QString target = makeFile(folder + "/a.txt", "old", Base);
        const QString source = makeFile(tree.path("src/a.txt"), "new", Base + 10);
        const QString trash = homeTrash();
        const QString kept = trash + "/files/a.txt";
        QDir().mkpath(trash + "/files");
        QDir().mkpath(trash + "/info");
        if (row.copy)
            makeFile(kept, "old", Base);
        else
            ASSERT_EQ(::link(enc(target), enc(kept)), 0);
        const QString info = trash + "/info/a.txt.trashinfo";
        const QByteArray text = Trash::infoText(enc(target), QDateTime::currentDateTime());
        EXPECT_EQ(text.size() > 5 * 1024, row.depth > 0) << text.size();
        {
            QFile file(info);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
        }
        ASSERT_EQ(::link(enc(info), enc(trash + "/info/.a.txt.trashinfo.zelvo-Ab12Cd")), 0);

        const CopyRun run = runCopy({{source, target}});

        EXPECT_TRUE(run.allCopied) << run.failures.value(0).reason.toStdString();
        EXPECT_EQ(contentOf(target), "new");
        EXPECT_EQ(trashEntries(trash), QStringList{"a.txt"}) << "no second entry";
        EXPECT_EQ(contentOf(kept), "old");
        EXPECT_TRUE(halfEntries(trash).isEmpty()) << halfEntries(trash).join(' ').toStdString();
    }
    qputenv("XDG_DATA_HOME", enc(m_tree.path("share")));
}

// A copy killed half-way through its file leaves its temporary, proven its own by the mark it
// carries or by the record the killed process kept; the next copy into the folder removes it by
// either proof, and leaves it without one.
TEST_F(TrashTest, AKilledCopysTemporaryGoesByItsMarkOrItsRecord) {
    struct Row {
        const char* name;
        bool marked;
        bool recorded;
    };
    const Row rows[] = {
        {"marked and recorded", true, true},
        {"recorded only (no attributes kept)", false, true},
        {"marked only (another user's copy)", true, false},
        {"neither", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempTree tree;
        qputenv("XDG_DATA_HOME", enc(tree.path("share")));
        const QString big = makeFile(tree.path("src/big.bin"), randomBytes(16 << 20), Base + 10);
        const QString bigTarget = makeFile(tree.path("dst/big.bin"), "old big", Base);
        ASSERT_TRUE(killedAtItsFirstLine({"pause", big, bigTarget}).startsWith("mid "));
        const QStringList left = temporariesIn(tree.path("dst"));
        ASSERT_EQ(left.size(), 1);
        const QByteArray temporary = enc(tree.path("dst/" + left[0]));
        char mark[64];
        ASSERT_GT(::getxattr(temporary, "user.zelvo.temporary", mark, sizeof mark), 0);
        if (!row.marked) {
            ASSERT_EQ(::removexattr(temporary, "user.zelvo.temporary"), 0);
        }
        const QDir records(QFile::decodeName(temporaryRecordFolder()));
        ASSERT_FALSE(records.entryList(QDir::Files).isEmpty());
        if (!row.recorded) {
            ASSERT_TRUE(QDir(records).removeRecursively());
        }

        const QString source = makeFile(tree.path("src/a.txt"), "new a", Base + 10);
        const QString target = makeFile(tree.path("dst/a.txt"), "old a", Base);
        EXPECT_TRUE(runCopy({{source, target}}).allCopied);

        EXPECT_EQ(temporariesIn(tree.path("dst")).isEmpty(), row.marked || row.recorded);
        EXPECT_EQ(contentOf(bigTarget), "old big");
        QDir(records).removeRecursively();
    }
    qputenv("XDG_DATA_HOME", enc(m_tree.path("share")));
}

// Killed after the swap, the copy leaves the new file as the target and the old content under
// the temporary's name. Once the user has edited the new file, the next copy puts nothing back
// over the edit, and deletes neither.
TEST_F(TrashTest, AnEditAfterAKilledSwapIsNotUndone) {
    const QString source = makeFile(m_tree.path("src/a.txt"), "new", Base + 10);
    const QString target = makeFile(m_tree.path("dst/a.txt"), "old", Base);
    ASSERT_EQ(killedAtItsFirstLine({"swapped", source, target}), "at swapped");
    ASSERT_EQ(contentOf(target), "new");
    makeFile(target, "the user's edit", Base + 20);

    const QString other = makeFile(m_tree.path("src/b.txt"), "new b", Base + 10);
    EXPECT_TRUE(runCopy({{other, makeFile(m_tree.path("dst/b.txt"), "old b", Base)}}).allCopied);

    EXPECT_EQ(contentOf(target), "the user's edit");
    const QStringList left = temporariesIn(m_tree.path("dst"));
    ASSERT_EQ(left.size(), 1) << "the old content, under the name the kill left it";
    EXPECT_EQ(contentOf(m_tree.path("dst/" + left[0])), "old");
}

// The trash's folders are synced through descriptors of the copy's own: standard input, or any
// other descriptor of the process, is neither synced nor closed by a copy.
TEST_F(TrashTest, ACopyClosesNoDescriptorItDidNotOpen) {
    if (::fcntl(0, F_GETFD) == -1) {
        ASSERT_EQ(::open("/dev/null", O_RDONLY), 0);
    }
    const QString source = makeFile(m_tree.path("src/a.txt"), "new", Base + 10);
    const QString target = makeFile(m_tree.path("dst/a.txt"), "old", Base);

    EXPECT_TRUE(runCopy({{source, target}}).allCopied);

    EXPECT_EQ(trashEntries(homeTrash()), QStringList{"a.txt"});
    EXPECT_NE(::fcntl(0, F_GETFD), -1) << "standard input was closed";
}
