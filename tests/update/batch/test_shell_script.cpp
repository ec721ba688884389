// Zelvo.sh run by dash over real files with hostile names: only newer sources are copied, with
// their times, nothing else is touched or made, and a second run copies nothing.
#include "update/batch/Outputs.h"
#include "update/batch/ShellScript.h"
#include "update/copy/CopyLists.h"

#include "support/CopyTestSupport.h"
#include "support/TempTree.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr time_t Ten = 1714557600; // 2024-05-01 10:00:00 UTC

// Made through byte paths, since not every name here is a text.
void makeFile(const QByteArray& path, const QByteArray& content, time_t modified) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.toStdString();
    ASSERT_EQ(::write(fd, content.constData(), content.size()), content.size());
    const struct timespec times[2] = {{modified, 0}, {modified, 0}};
    EXPECT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

struct Entry {
    QByteArray content;
    bool folder = false;
    time_t seconds = 0;
    long nanoseconds = 0;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// Every entry below the folder by its byte path: what it holds and when it was modified.
void snapshot(const QByteArray& folder, QMap<QByteArray, Entry>& entries) {
    DIR* dir = ::opendir(folder.constData());
    ASSERT_NE(dir, nullptr) << folder.toStdString();
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const QByteArray path = folder + '/' + name;
        struct stat st {};
        EXPECT_EQ(::lstat(path.constData(), &st), 0);
        Entry& e = entries[path];
        e.folder = S_ISDIR(st.st_mode);
        e.seconds = st.st_mtim.tv_sec;
        e.nanoseconds = st.st_mtim.tv_nsec;
        if (e.folder) {
            e.seconds = 0; // a folder's time follows its entries, which are compared themselves
            e.nanoseconds = 0;
            snapshot(path, entries);
        } else {
            QFile file;
            EXPECT_TRUE(file.open(::open(path.constData(), O_RDONLY), QIODevice::ReadOnly,
                                  QFileDevice::AutoCloseHandle));
            e.content = file.readAll();
        }
    }
    ::closedir(dir);
}

struct DashRun {
    int exitCode = -1;
    QByteArray output;
    QByteArray error;
};

// Runs `script` by dash, as a user would: in a terminal (through script(1), Enter typed once) or
// with standard input a pipe that is closed at once.
DashRun dash(const QString& script, bool terminal = false) {
    const QString dash = QStandardPaths::findExecutable("dash");
    EXPECT_FALSE(dash.isEmpty()) << "dash is missing (Debian package dash)";
    QProcess process;
    process.setWorkingDirectory(QFileInfo(script).absolutePath());
    if (terminal)
        process.start("script", {"-qec", dash + " '" + script + "'", "/dev/null"});
    else
        process.start(dash, {script});
    EXPECT_TRUE(process.waitForStarted());
    if (terminal)
        process.write("\n");
    else
        process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

class ShellScriptRun : public ::testing::Test {
protected:
    // The temporary folder cannot remove names that are no text; these go by their bytes.
    void TearDown() override {
        ::nftw(
            QFile::encodeName(tree.root()).constData(),
            [](const char* path, const struct stat*, int, struct FTW* at) {
                return at->level > 0 ? ::remove(path) : 0;
            },
            16, FTW_DEPTH | FTW_PHYS);
    }

    // For each name, three pairs: a source newer than its target, one older and one as old.
    void makePairs(const QList<QByteArray>& names) {
        const QByteArray root = QFile::encodeName(tree.root());
        for (const char* kind : {"newer", "older", "equal"})
            for (const char* side : {"s", "t"})
                ASSERT_TRUE(QDir().mkpath(tree.path(QString("%1/%2").arg(side, kind))));
        ASSERT_TRUE(QDir().mkpath(tree.path("cwd")));
        for (const QByteArray& name : names) {
            const struct {
                const char* kind;
                time_t source;
            } kinds[] = {{"newer", Ten + 3600}, {"older", Ten - 3600}, {"equal", Ten}};
            for (const auto& [kind, sourceTime] : kinds) {
                const QByteArray source = root + "/s/" + kind + '/' + name;
                const QByteArray target = root + "/t/" + kind + '/' + name;
                makeFile(source, "source " + name, sourceTime);
                makeFile(target, "target " + name, Ten);
                pairs.append({source, target});
                if (QByteArrayView(kind) == "newer")
                    newer.append({source, target});
            }
        }
    }

    QMap<QByteArray, Entry> entries() const {
        QMap<QByteArray, Entry> all;
        snapshot(QFile::encodeName(tree.root()), all);
        return all;
    }

    // Runs the script by dash with standard input a pipe, closed at once: nothing is asked.
    void runDash(const QString& script) {
        const DashRun run = dash(script);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.error, QByteArray());
        EXPECT_EQ(run.output, QByteArray());
    }

    TempTree tree;
    QList<ShellScript::BytePair> pairs;
    QList<ShellScript::BytePair> newer;

    // Run once: the newer sources replace their targets, times included, and nothing else
    // changes. Run again after the copied targets are changed in place, times kept: the
    // second run copies nothing.
    void expectCopiesOnlyNewer(const QString& script) {
        QMap<QByteArray, Entry> expected = entries();
        for (const ShellScript::BytePair& pair : newer)
            expected[pair.target] = expected[pair.source];
        runDash(script);
        EXPECT_EQ(entries(), expected);

        for (const ShellScript::BytePair& pair : newer)
            makeFile(pair.target, "changed", Ten + 3600);
        const QMap<QByteArray, Entry> changed = entries();
        runDash(script);
        EXPECT_EQ(entries(), changed);
        ASSERT_FALSE(newer.isEmpty());
        EXPECT_EQ(changed[newer.first().target].content, QByteArray("changed"));
    }
};

const QList<QByteArray> HostileNames = {
    "it's.txt",      "say \"hi\".txt",     "$(touch X).txt",
    "`touch Y`.txt", "line\nbreak",        "-n",
    "--help",        "a:b|c*?.txt",        "tab\there",
    "'; touch Z; '", "日本語 & 100%!.txt", "\\back\\slash",
};

TEST_F(ShellScriptRun, WrittenScriptCopiesOnlyNewerSourcesWithTheirTimes) {
    makePairs(HostileNames);
    QList<CopyPair> textPairs;
    for (const ShellScript::BytePair& pair : pairs)
        textPairs.append({QFile::decodeName(pair.source), QFile::decodeName(pair.target)});
    const Outputs::Outcome outcome = Outputs::Create(tree.dir("Desktop"), textPairs, "");
    ASSERT_TRUE(outcome.written) << outcome.message.toStdString();
    expectCopiesOnlyNewer(tree.path("Desktop/Zelvo.sh"));
}

// A found file whose target differs in letter case gets no Zelvo.bat line, and the message says
// so; Zelvo.sh copies it as the copy would, over every namesake of the target folder.
TEST_F(ShellScriptRun, TheScriptMakesTheCopysPairsWhereTheBatchKeepsToExactCase) {
    const QByteArray root = QFile::encodeName(tree.root());
    for (const char* folder : {"s", "t", "cwd"})
        tree.dir(folder);
    makeFile(root + "/s/a.txt", "new a", Ten + 60);
    makeFile(root + "/s/README", "new readme", Ten + 60);
    makeFile(root + "/t/a.txt", "old a", Ten);
    makeFile(root + "/t/readme", "old readme", Ten);
    makeFile(root + "/t/ReadMe", "old ReadMe", Ten);
    const QList<ResultRowData> rows = {{tree.path("s/a.txt"), "a.txt", true},
                                       {tree.path("s/README"), "README", true}};
    const QStringList names = {"a.txt", "readme", "ReadMe"};
    const QString folder = tree.path("t");
    const Outputs::Outcome outcome =
        Outputs::Create(tree.dir("Desktop"), FindPairs(rows, names, folder, Qt::CaseSensitive),
                        FindPairs(rows, names, folder, Qt::CaseInsensitive), "");
    ASSERT_TRUE(outcome.written) << outcome.message.toStdString();
    EXPECT_EQ(outcome.message, "バッチファイルを作成しました\n"
                               "大文字小文字が違う 2 件は Zelvo.bat に書きませんでした。");
    QFile bat(tree.path("Desktop/Zelvo.bat"));
    ASSERT_TRUE(bat.open(QIODevice::ReadOnly));
    EXPECT_EQ(bat.readAll().count("XCOPY"), 1);

    runDash(tree.path("Desktop/Zelvo.sh"));
    const QMap<QByteArray, Entry> after = entries();
    EXPECT_EQ(after[root + "/t/a.txt"].content, "new a");
    EXPECT_EQ(after[root + "/t/readme"].content, "new readme");
    EXPECT_EQ(after[root + "/t/ReadMe"].content, "new readme");
}

// A name in code page 932 bytes, which no text of today's lists carries: the script's byte level.
TEST_F(ShellScriptRun, NamesThatAreNotUtf8AreCopiedByTheirBytes) {
    makePairs({"\x93\xfa\x96\x7b.txt", "\xff'\xfe", "caf\xe9 $(touch W)"});
    const QString script = tree.file("bytes.sh", ShellScript::Script(pairs));
    expectCopiesOnlyNewer(script);
}

// Every line runs whatever the one before did, and the status says whether all of them copied;
// the pause, only in a terminal, keeps it.
TEST_F(ShellScriptRun, TheExitStatusSaysWhetherEveryCopySucceeded) {
    const QByteArray root = QFile::encodeName(tree.root());
    ASSERT_TRUE(QDir().mkpath(tree.path("s")) && QDir().mkpath(tree.path("t")));
    const QByteArray good = root + "/t/good.txt";
    makeFile(root + "/s/good.txt", "new good", Ten + 3600);
    makeFile(good, "old good", Ten);
    makeFile(root + "/s/lost.txt", "new lost", Ten + 3600);
    const ShellScript::BytePair goodPair{root + "/s/good.txt", good};
    const ShellScript::BytePair failing{root + "/s/lost.txt", root + "/t/missing folder/lost.txt"};
    struct Row {
        const char* name;
        QList<ShellScript::BytePair> pairs;
        bool terminal;
        int exitCode;
    };
    const Row rows[] = {
        {"all good, input closed", {goodPair}, false, 0},
        {"a failure before a good copy", {failing, goodPair}, false, 1},
        {"a failure, Enter in a terminal", {failing, goodPair}, true, 1},
        {"all good, Enter in a terminal", {goodPair}, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeFile(good, "old good", Ten);
        const DashRun run = dash(tree.file("run.sh", ShellScript::Script(row.pairs)), row.terminal);
        EXPECT_EQ(run.exitCode, row.exitCode);
        QFile copied(QFile::decodeName(good));
        ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
        EXPECT_EQ(copied.readAll(), QByteArray("new good")) << "every line runs";
        EXPECT_EQ(run.output.contains("続行するには Enter キーを押してください"), row.terminal);
    }
    // A read-only target: on a file system mounted read-only, which stops root too, else by its
    // permission bits.
    const QString readOnly = tree.path("ro");
    CopyTestSupport::TmpfsMount mount(readOnly, "size=1m");
    const QByteArray target = QFile::encodeName(readOnly) + "/good.txt";
    makeFile(target, "old good", Ten);
    if (mount.mounted()) {
        ASSERT_TRUE(mount.makeReadOnly());
    } else if (::geteuid() == 0) {
        GTEST_SKIP() << mount.why();
    } else {
        ASSERT_EQ(::chmod(target.constData(), 0444), 0);
    }
    const DashRun run = dash(tree.file("ro.sh", ShellScript::Script({{goodPair.source, target}})));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_FALSE(run.error.isEmpty()) << "cp says why";
}

} // namespace
