// Zelvo.sh run by dash over real files with hostile names: only newer sources are copied, with
// their times, nothing else is touched or made, and a second run copies nothing.
#include "update/batch/Outputs.h"
#include "update/batch/ShellScript.h"
#include "update/copy/CopyLists.h"

#include "support/TempTree.h"

#include <QFile>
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

    // Runs the script as a user would and answers its pause with Enter.
    void runDash(const QString& script) {
        const QString dash = QStandardPaths::findExecutable("dash");
        ASSERT_FALSE(dash.isEmpty()) << "dash is missing (Debian package dash)";
        QProcess process;
        process.setWorkingDirectory(tree.path("cwd"));
        process.start(dash, {script});
        ASSERT_TRUE(process.waitForStarted());
        process.write("\n");
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        EXPECT_EQ(process.readAllStandardError(), QByteArray());
        EXPECT_EQ(process.readAllStandardOutput(),
                  QByteArray("続行するには Enter キーを押してください . . . "));
    }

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

    TempTree tree;
    QList<ShellScript::BytePair> pairs;
    QList<ShellScript::BytePair> newer;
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

} // namespace
