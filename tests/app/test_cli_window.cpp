// zelvo-cli list gives the rows of the window: the same folders searched by both, the window's
// rows paired with their namesakes as its copy pairs them.
#include "app/frmZelvo.h"
#include "components/files/paths/FileNames.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "search/ResultList.h"
#include "search/ResultModel.h"
#include "support/CopyTestSupport.h"
#include "support/TempTree.h"
#include "support/WindowTestSupport.h"
#include "update/copy/CopyLists.h"
#include "update/copy/CopyRules.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace CopyTestSupport;

namespace {

class CliWindowTest : public WindowTestSupport::WindowTest {};

// Pairs the window's rows through FindPairs, every row passed in as checked, and gives one line
// per pair: source, target and the source's notes, parted by tabs. One row can yield several
// lines, each with the same notes. Sorting by bytes makes the result independent of the order of
// the rows.
QList<QByteArray> windowPairs(const frmZelvo& w) {
    QList<ResultRowData> rows;
    for (qsizetype i = 0; i < w.lsvFind->rowCount(); ++i)
        rows.append({w.lsvFind->rowKey(i), w.lsvFind->rowText(i), true});
    // FindPairs gives back paths only, so the notes are kept by row key, which is the pair's
    // source path.
    QHash<QString, QString> notes;
    for (qsizetype i = 0; i < w.lsvFind->rowCount(); ++i)
        notes.insert(w.lsvFind->rowKey(i), w.lsvFind->subItemText(i, ResultModel::Notes));
    QList<QByteArray> pairs;
    for (const CopyPair& pair :
         FindPairs(rows, w.lsvFolder->Files(), w.lsvFolder->path(), Qt::CaseInsensitive))
        pairs.append(FileNames::toBytes(pair.source) + '\t' + FileNames::toBytes(pair.target) +
                     '\t' + notes.value(pair.source).toUtf8());
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

TEST_F(CliWindowTest, ListGivesTheWindowsRows) {
    TempTree tree;
    const QString t = tree.dir("target"), r = tree.dir("root");
    makeFile(t + "/a.txt", "", Base);
    // Differs from a.txt in case alone, so the two lie side by side only on a case-sensitive file
    // system; matching without case then gives a found a.txt two targets.
    makeFile(t + "/A.TXT", "", Base + 30);
    makeFile(t + "/b.txt", "", Base + 10);
    makeFile(t + "/Äpfel.txt", "", Base);
    makeFile(t + "/.hidden", "", Base);
    makeFile(r + "/x/a.txt", "", Base + 1);             // newer than a.txt alone: pairs with both
    // The target is at Base + 10, so this one is later by exactly 32400 seconds, nine whole hours.
    makeFile(r + "/v/b.txt", "", Base + 3600 * 9 + 10); // a clock shift, the same bytes
    makeFile(r + "/y/A.txt", "", Base + 40);            // newer than both
    makeFile(r + "/b.txt", "", Base + 10, 900);         // later only within the second
    // The case differs in a letter outside ASCII too, so folding only A to Z would miss this pair.
    makeFile(r + "/z/äPFEL.TXT", "", Base + 5);
    makeFile(r + "/z/.HIDDEN", "", Base + 5);
    makeFile(r + "/z/c.txt", "", Base + 5); // no namesake
    tree.dir("root/b.txt.d/a.txt");         // a folder named like a target
    QDir().mkpath(r + "/y/link");
    ASSERT_TRUE(QFile::link(r + "/x/a.txt", r + "/y/link/a.txt"));
    // The link points at nothing, so there is no file behind this name to read a time or bytes
    // from.
    ASSERT_TRUE(QFile::link(r + "/gone", r + "/y/link/b.txt"));
    // A name whose bytes are no UTF-8, on both sides.
    const QByteArray odd = "\xff\xfe.dat";
    tree.dir("root/w");
    for (const auto& [folder, seconds] : {std::pair{t, Base}, std::pair{r + "/w", Base + 3}}) {
        const QByteArray path = enc(folder) + '/' + odd;
        // The path is put together as bytes because a QString cannot be relied on to carry such a
        // name unchanged.
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        // Sets access and modification time alike, after the file is made: the target gets Base,
        // the found file Base + 3, which makes it the newer one.
        ASSERT_EQ(::futimens(fd, times), 0);
        ::close(fd);
    }

    open();
    ASSERT_TRUE(window->trvFolder->setPath(t));
    ASSERT_TRUE(window->trvFind->setPath(r));
    window->StartCommand();
    // Only the content check is waited for, so the rows themselves have to be there once
    // StartCommand returns. The wait runs the event loop, at most five seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->lsvFind->isCheckingContent(); }, 5000));
    QCoreApplication::processEvents(); // the check's last results
    const QList<QByteArray> fromWindow = windowPairs(*window);
    // Counts pairs, not rows: x/a.txt alone gives two. The fixed number also keeps two empty lists
    // from passing as equal below.
    ASSERT_EQ(fromWindow.size(), 10);
    // A line ending in the tab has empty notes. At least one must have some, or comparing the
    // notes would prove nothing.
    EXPECT_TRUE(std::any_of(fromWindow.begin(), fromWindow.end(), [](const QByteArray& pair) {
        return !pair.endsWith('\t');
    })) << "some row has notes";

    QProcess cli;
    cli.start(QStringLiteral(ZELVO_CLI), {"list", t, r});
    ASSERT_TRUE(cli.waitForFinished(60000));
    EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    QList<QByteArray> fromCli;
    for (const QByteArray& line : cli.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // Only lines of five fields are pairs; the empty piece after the last line break is
        // dropped here. Source, target and notes are fields 0, 1 and 4.
        if (fields.size() == 5)
            fromCli.append(fields[0] + '\t' + fields[1] + '\t' + fields[4]);
    }
    // The program's lines are not sorted here, so they must already come out in the byte order
    // that windowPairs sorts into.
    EXPECT_EQ(fromCli, fromWindow);
}

} // namespace
