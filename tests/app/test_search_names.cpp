// Files of every name the file system holds, through the real main window: names in code page
// 932 bytes and in broken UTF-8, and a file 5,000 bytes deep, from the search to their rows, the
// row click, the copy and the batch file.
#include "app/frmZelvo.h"
#include "components/application/MessageDialogs.h"
#include "components/files/paths/FileNames.h"
#include "components/files/paths/LongPaths.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "search/ResultList.h"
#include "support/Mouse.h"
#include "support/ScriptedDialogs.h"
#include "support/TempTree.h"
#include "support/WindowTestSupport.h"
#include "update/CopyProgressDialog.h"
#include "update/ReplaceConfirmation.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << FileNames::displayText(text).toStdString() << '"';
}

namespace {

// "ソフト.txt" in code page 932, as an archive written on Windows leaves it.
const QByteArray cp932Name = "\x83\x5c\x83\x74\x83\x67.txt";
const QString utf8Name = QString::fromUtf8("ソフト.txt");

QByteArray bytesOf(const QString& path) {
    return FileNames::toBytes(path);
}

QByteArray contentOf(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    QByteArray content;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0)
        content.append(buffer, got);
    ::close(fd);
    return content;
}

// A file in `dir` (a descriptor) with that content, modified at 10:00 plus `second`.
void makeAt(int dir, const QByteArray& name, const QByteArray& content, int second) {
    const int fd = ::openat(dir, name.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name.constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), content.size());
    const timespec at = {time_t(TempTree::at(10, 0, second).toSecsSinceEpoch()), 0};
    const timespec times[2] = {at, at};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
}

void make(const QString& folder, const QByteArray& name, const QByteArray& content, int second) {
    const int dir = ::open(bytesOf(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dir, 0);
    makeAt(dir, name, content, second);
    ::close(dir);
}

// deep.txt below 25 folders of 200-byte names; returns its path.
QString makeDeep(const QString& folder, int second) {
    const QString deep = TempTree::deepFolders(folder, 25);
    const int dir = LongPaths::openFolder(bytesOf(deep));
    EXPECT_GE(dir, 0);
    makeAt(dir, "deep.txt", "deep new", second);
    ::close(dir);
    return deep + "/deep.txt";
}

class SearchNamesTest : public WindowTestSupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ShellTools::SetCopyReportHandler(
            [this](QWidget*, const CopyReport& report) { copyFailures += report.failures; });
        ShellTools::SetReplaceHandler([](QWidget*, const ReplaceQuestion&) {
            ADD_FAILURE() << "no target here is newer than its source";
            return ReplaceAnswer::No;
        });
    }
    void TearDown() override {
        WindowTest::TearDown();
        ShellTools::SetCopyReportHandler({});
        ShellTools::SetReplaceHandler({});
    }

    // The row whose key is that path; -1 when there is none.
    qsizetype rowOf(const QString& path) const {
        for (qsizetype i = 0; i < window->lsvFind->rowCount(); ++i) {
            if (window->lsvFind->rowKey(i) == path)
                return i;
        }
        return -1;
    }

    QString shownName(qsizetype row) const {
        return window->lsvFind->model()->index(int(row), 0).data().toString();
    }

    // The target rows selected, by their names.
    QStringList selectedTargets() const {
        QStringList names;
        for (qsizetype i = 0; i < window->lsvFolder->rowCount(); ++i) {
            if (window->lsvFolder->isRowSelected(i))
                names << window->lsvFolder->rowText(i);
        }
        return names;
    }

    TempTree tree;
    QList<CopyFailure> copyFailures;
};

TEST_F(SearchNamesTest, EveryNameIsARowThatCopiesAndBatchesUnderItsOwnBytes) {
    const QString target = tree.dir("target");
    const QString root = tree.dir("root");
    make(target, utf8Name.toUtf8(), "old", 0);
    make(target, "x\xff.txt", "old", 0);
    make(target, "deep.txt", "old", 0);
    make(root, cp932Name, "cp932 new", 1);
    make(root, "x\xff.txt", "xff new", 1);
    make(root, "x\xfe.txt", "xfe new", 1); // differs from a target name only in a bad byte
    const QString deep = makeDeep(root, 1);
    ASSERT_GT(bytesOf(deep).size(), 5000);

    open();
    window->resize(1000, 700);
    window->show();
    ASSERT_TRUE(window->trvFolder->setPath(target));
    ASSERT_TRUE(window->trvFind->setPath(root));
    window->StartCommand();
    QApplication::processEvents(); // lays the list out for the clicks below

    // Each row is keyed and named by its bytes and shows its name as text.
    const QString cp932Path = FileNames::fromBytes(bytesOf(root) + "/" + cp932Name);
    const QString xffPath = FileNames::fromBytes(bytesOf(root) + "/x\xff.txt");
    ASSERT_EQ(window->lsvFind->rowCount(), 3);
    const qsizetype cp932Row = rowOf(cp932Path);
    const qsizetype xffRow = rowOf(xffPath);
    const qsizetype deepRow = rowOf(deep);
    ASSERT_GE(cp932Row, 0);
    ASSERT_GE(xffRow, 0);
    ASSERT_GE(deepRow, 0);
    EXPECT_EQ(window->lsvFind->rowText(cp932Row), FileNames::fromBytes(cp932Name));
    EXPECT_EQ(shownName(cp932Row), utf8Name);
    EXPECT_EQ(window->lsvFind->rowText(xffRow), FileNames::fromBytes("x\xff.txt"));
    EXPECT_EQ(shownName(xffRow), R"(x\xFF.txt)");
    EXPECT_EQ(shownName(deepRow), "deep.txt");
    EXPECT_EQ(window->lsvFind->subItemText(deepRow, 1), FileNames::parentOf(deep));
    EXPECT_EQ(window->lsvFind->subItemText(deepRow, 2).trimmed(), "8");

    // The row click finds the code page 932 row's UTF-8 namesake, and the other its twin.
    const auto clickRow = [this](qsizetype row) {
        window->lsvFolder->clearSelection();
        const QModelIndex index = window->lsvFind->model()->index(int(row), 0);
        window->lsvFind->scrollTo(index);
        click(window->lsvFind->viewport(), window->lsvFind->visualRect(index).center());
        return selectedTargets();
    };
    EXPECT_EQ(clickRow(cp932Row), QStringList{utf8Name});
    EXPECT_EQ(clickRow(xffRow), QStringList{FileNames::fromBytes("x\xff.txt")});

    // The batch file has no line for a name that is not UTF-8 (the interpreter here reads names
    // as UTF-8 and could not find it); Zelvo.sh copies it by its bytes onto its namesake.
    ScriptedDialogs batchDialogs;
    window->CreateBatchFile();
    const QByteArray batch = contentOf(bytesOf(frmZelvo::GetDesktopPath() + "/Zelvo.bat"));
    EXPECT_FALSE(batch.contains(cp932Name)) << batch.constData();
    EXPECT_FALSE(batch.contains("x\xff.txt"));
    const QByteArray script = contentOf(bytesOf(frmZelvo::GetDesktopPath() + "/Zelvo.sh"));
    EXPECT_TRUE(script.contains("cp --preserve=timestamps -u -- '" + bytesOf(root) + "/" +
                                cp932Name + "' '" + bytesOf(target) + "/" + utf8Name.toUtf8() +
                                "' || failed=1\n"))
        << script.constData();

    // The copy reads the found bytes and writes over the namesakes; the file too deep for the
    // system fails with that reason.
    ScriptedDialogs copyDialogs({MessageDialogs::AnswerOk});
    window->CopyCheckedFiles();
    EXPECT_EQ(contentOf(bytesOf(target) + "/" + utf8Name.toUtf8()), "cp932 new");
    EXPECT_EQ(contentOf(bytesOf(target) + "/x\xff.txt"), "xff new");
    EXPECT_EQ(contentOf(bytesOf(target) + "/deep.txt"), "old");
    ASSERT_EQ(copyFailures.size(), 1);
    EXPECT_EQ(copyFailures.at(0).source, deep);
    EXPECT_EQ(copyFailures.at(0).reason, "コピー元のパスが長すぎます");
    EXPECT_EQ(text(Panel::Info), "コピー失敗、または中断しました");
}

} // namespace
