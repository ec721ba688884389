// The "注記" column through the real main window and a real search over files with set times:
// what each row's note says once the search and its content check have ended; and a row's
// comparison opened from the list.
#include "app/frmZelvo.h"
#include "components/views/DirTreeView.h"
#include "search/CompareWindow.h"
#include "search/ResultList.h"
#include "search/ResultModel.h"
#include "support/Mouse.h"
#include "support/TempTree.h"
#include "support/WindowTestSupport.h"

#include <QDateTime>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

namespace {

struct File {
    const char* path;
    qint64 second; // after 10:00:00 on the test day
    QByteArray content = "x";
};

// The exit code of a program run to its end, its output dropped; -1 when it did not run.
int run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

class NotesColumnTest : public WindowTestSupport::WindowTest {
protected:
    // Searches `root` for namesakes of `target` and waits for the content check's end; the notes
    // by the found file's path relative to the root.
    std::map<QString, QString> notesAfterSearch(const QString& target, const QString& root) {
        open();
        EXPECT_TRUE(window->trvFolder->setPath(target));
        EXPECT_TRUE(window->trvFind->setPath(root));
        window->StartCommand();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->lsvFind->isCheckingContent(); }, 5000));
        QCoreApplication::processEvents(); // the check's last results
        std::map<QString, QString> notes;
        for (qsizetype i = 0; i < window->lsvFind->rowCount(); ++i)
            notes[window->lsvFind->rowKey(i).mid(root.size() + 1)] =
                window->lsvFind->subItemText(i, ResultModel::Notes);
        return notes;
    }

    static void make(const TempTree& tree, const QString& folder, const std::vector<File>& files) {
        for (const File& f : files)
            tree.file(folder + "/" + QString::fromUtf8(f.path), f.content,
                      TempTree::at(10, 0, 0).addSecs(f.second));
    }
};

} // namespace

TEST_F(NotesColumnTest, EachRowSaysWhatCopyingItWouldDo) {
    struct Case {
        const char* name;
        std::vector<File> target;
        std::vector<File> found;
        std::map<QString, QString> notes;
    };
    const qint64 future =
        QDateTime::currentSecsSinceEpoch() + 3600 - TempTree::at(10, 0, 0).toSecsSinceEpoch();
    const Case cases[] = {
        {"same bytes, later time",
         {{"a.txt", 0, "same"}},
         {{"a.txt", 50, "same"}},
         {{"a.txt", "内容が同じ"}}},
        {"other bytes of the same size",
         {{"a.txt", 0, "same"}},
         {{"a.txt", 50, "SAME"}},
         {{"a.txt", ""}}},
        {"three candidates",
         {{"a.txt", 0}},
         {{"x/a.txt", 20, "1"}, {"y/A.TXT", 30, "2"}, {"z/a.txt", 10, "3"}},
         {{"x/a.txt", "候補 2/3"}, {"y/A.TXT", "候補 1/3"}, {"z/a.txt", "候補 3/3"}}},
        {"hours",
         {{"a.txt", 0}, {"b.txt", 0}, {"c.txt", 0}, {"d.txt", 0}},
         {{"a.txt", 3600, "1"}, {"b.txt", 7200, "2"}, {"c.txt", 3601, "3"}, {"d.txt", 3603, "4"}},
         {{"a.txt", "1時間差"}, {"b.txt", "2時間差"}, {"c.txt", "1時間差"}, {"d.txt", ""}}},
        {"future", {{"a.txt", 0}}, {{"a.txt", future, "1"}}, {{"a.txt", "未来の日時"}}},
        {"README and readme",
         {{"README", 0}, {"readme", 0}},
         {{"ReadMe", 10, "1"}},
         {{"ReadMe", "同名の比較対象が複数"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree;
        make(tree, "target", c.target);
        make(tree, "root", c.found);
        EXPECT_EQ(notesAfterSearch(tree.dir("target"), tree.dir("root")), c.notes);
        window.reset();
    }
}

// A header click on the notes sorts the rows by the notes' texts.
TEST_F(NotesColumnTest, SortingByTheNotesSortsByTheirText) {
    TempTree tree;
    make(tree, "target", {{"a.txt", 0}, {"b.txt", 0}});
    make(tree, "root", {{"x/a.txt", 20, "1"}, {"y/a.txt", 30, "2"}, {"b.txt", 3600, "3"}});
    notesAfterSearch(tree.dir("target"), tree.dir("root"));
    window->lsvFind->ColumnClick(ResultModel::Notes); // ascending
    QStringList shown;
    for (qsizetype i = 0; i < window->lsvFind->rowCount(); ++i)
        shown.append(window->lsvFind->subItemText(i, ResultModel::Notes));
    EXPECT_EQ(shown, QStringList({"1時間差", "候補 1/2", "候補 2/2"}));
}

// Enter and a double click on a row open its comparison with the namesake the copy would write,
// letter case ignored; one window per row.
TEST_F(NotesColumnTest, EnterOrADoubleClickComparesARowWithItsNamesake) {
    TempTree tree;
    make(tree, "target", {{"Notes.txt", 0, "one\ntwo\n"}});
    make(tree, "root", {{"x/notes.TXT", 10, "one\n2\n"}});
    notesAfterSearch(tree.dir("target"), tree.dir("root"));
    ResultList* list = window->lsvFind;
    ASSERT_EQ(list->rowCount(), 1);
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    const QList<CompareWindow*> open = window->findChildren<CompareWindow*>();
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open[0]->windowTitle(), "比較 - notes.TXT");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open[0]->isComparing(); }, 5000));
    EXPECT_EQ(open[0]->fieldText(CompareWindow::Target, CompareWindow::NameField), "Notes.txt");
    EXPECT_EQ(open[0]->detailLines(),
              QStringList({"       1      1  one", "-      2         two", "+             2  2"}));

    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(window->findChildren<CompareWindow*>(), open) << "one window per row";

    open[0]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window->findChildren<CompareWindow*>().isEmpty());
    const QRect cell = list->visualRect(list->model()->index(0, 1));
    // As the window system delivers a double click: press, release, double click, release.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        sendMouse(list->viewport(), type, cell.center(),
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton);
    EXPECT_EQ(window->findChildren<CompareWindow*>().size(), 1);
}

// A FAT file system keeps times to two seconds: a found file a second or two newer there is noted.
TEST_F(NotesColumnTest, ASecondOrTwoOnAFatDiskIsRounding) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a FAT image through a loop device needs root";
    const QString mkfs = QStandardPaths::findExecutable("mkfs.vfat", {"/usr/sbin", "/sbin"});
    if (mkfs.isEmpty())
        GTEST_SKIP() << "mkfs.vfat (dosfstools) is not installed";
    TempTree tree;
    const QString image = tree.file("fat.img");
    ASSERT_TRUE(QFile(image).resize(8 << 20));
    ASSERT_EQ(run(mkfs, {image}), 0);
    const QString mountPoint = tree.dir("fat");
    if (run("mount", {"-o", "loop", image, mountPoint}) != 0)
        GTEST_SKIP() << "this machine does not allow a loop mount";
    struct Unmount {
        QString at;
        ~Unmount() { ::umount2(at.toLocal8Bit().constData(), MNT_DETACH); }
    } unmount{mountPoint};
    // FAT keeps even seconds: 2 and 4 stay as they are.
    make(tree, "target", {{"a.txt", 0}, {"b.txt", 0}});
    make(tree, "fat", {{"a.txt", 2, "1"}, {"b.txt", 4, "2"}});
    const std::map<QString, QString> notes = notesAfterSearch(tree.dir("target"), mountPoint);
    EXPECT_EQ(notes, (std::map<QString, QString>{{"a.txt", "2秒以内"}, {"b.txt", ""}}));
}
