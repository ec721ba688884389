#include "components/views/FileListView.h"

#include "components/files/FileInfo.h"
#include "components/files/paths/FileNames.h"

#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Records the list's events in the order they come, with the row count seen at each.
struct EventLog {
    explicit EventLog(FileListView& list) {
        QObject::connect(&list, &FileListView::ListBegin, &list,
                         [this, &list] { events << QString("begin %1").arg(list.rowCount()); });
        QObject::connect(&list, &FileListView::ListEnd, &list,
                         [this, &list] { events << QString("end %1").arg(list.rowCount()); });
    }
    QStringList events;
};

// Takes what a watch (opened without blocking) has reported so far.
void drain(int watch) {
    alignas(inotify_event) char buffer[4096];
    while (::read(watch, buffer, sizeof buffer) > 0) {
    }
}

// Waits until a folder watched for IN_CLOSE_NOWRITE has been read and closed again; false when
// nobody has read it within five seconds.
bool waitForReading(int watch) {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 5000) != 1)
            return false;
        const ssize_t got = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len == 0 && (event->mask & IN_CLOSE_NOWRITE) != 0)
                return true;
            at += ssize_t(sizeof(inotify_event)) + event->len;
        }
    }
}

// A folder with names that differ only in case, a subfolder, links and a name that is not UTF-8.
class FileListViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.file("b.txt", "bbb", TempTree::at(9, 0, 0));
        tree.file("a.txt", "a");
        tree.file("A.TXT", "AA");
        tree.file("c.DAT", "c");
        tree.file("sub/inside.txt", "i");
        ASSERT_TRUE(QFile::link(tree.path("b.txt"), tree.path("link.txt")));
        ASSERT_TRUE(QFile::link(tree.path("nowhere"), tree.path("dead")));
        ASSERT_TRUE(QFile::link(tree.path("sub"), tree.path("dirlink")));
        const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }

    TempTree tree;
    const QByteArray bad = QFile::encodeName(tree.root()) + "/bad\xff.txt";
    FileListView list;
};

TEST_F(FileListViewTest, ListsFilesOnlyInNameOrderFramedByBeginAndEnd) {
    EventLog log(list);
    ASSERT_TRUE(list.setPath(tree.root()));
    EXPECT_EQ(log.events, QStringList({"begin 0", "end 6"}));
    EXPECT_EQ(list.path(), tree.root());
    // Case ignored, ties by exact name; no folder, no broken link. The undecodable name is a row
    // under its own bytes, placed and shown by its text.
    const QString badName = FileNames::fromBytes("bad\xff.txt");
    const QStringList expected = {"A.TXT", "a.txt", "b.txt", badName, "c.DAT", "link.txt"};
    EXPECT_EQ(list.Files(), expected);
    ASSERT_EQ(list.rowCount(), 6);
    for (qsizetype row = 0; row < list.rowCount(); ++row) {
        EXPECT_EQ(list.rowText(row), expected.at(row));
        const QString upperName = row == 3 ? badName : expected.at(row).toUpper();
        EXPECT_EQ(list.rowKey(row), tree.root().toUpper() + "/" + upperName);
    }
    EXPECT_EQ(list.model()->index(3, 0).data().toString(), R"(bad\xFF.txt)");
    EXPECT_EQ(FileNames::toBytes(FileNames::join(list.path(), list.rowText(3))), bad);
}

// A reading of the folder made ahead, on a thread of its own, serves the list's next read of that
// folder only while the folder is as it was; once an entry has come, gone or been renamed the
// list reads it anew. Either way the read is framed by one ListBegin and one ListEnd.
TEST_F(FileListViewTest, AReadingAheadServesAnUnchangedFolderOnly) {
    const QString bad = FileNames::fromBytes("bad\xff.txt");
    const struct {
        const char* name;
        std::function<void()> change;
        QStringList listed;
    } rows[] = {
        {"unchanged", [] {}, {"A.TXT", "a.txt", "b.txt", bad, "c.DAT", "link.txt"}},
        {"a file made",
         [this] { tree.file("d.txt"); },
         {"A.TXT", "a.txt", "b.txt", bad, "c.DAT", "d.txt", "link.txt"}},
        {"a file removed",
         [this] { ASSERT_TRUE(QFile::remove(tree.path("a.txt"))); },
         {"A.TXT", "b.txt", bad, "c.DAT", "d.txt", "link.txt"}},
        {"a file renamed",
         [this] { ASSERT_TRUE(QFile::rename(tree.path("c.DAT"), tree.path("e.dat"))); },
         {"A.TXT", "b.txt", bad, "d.txt", "e.dat", "link.txt"}},
    };
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(tree.root()).constData(),
                                  IN_CLOSE_NOWRITE | IN_ONLYDIR),
              0);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        drain(watch);
        FileListView::readAhead(tree.root());
        // The change comes once the reading ahead has read the folder, so that it is out of date.
        ASSERT_TRUE(waitForReading(watch));
        FileListView later;
        row.change();
        EventLog log(later);
        ASSERT_TRUE(later.setPath(tree.root()));
        EXPECT_EQ(later.Files(), row.listed);
        EXPECT_EQ(log.events, QStringList({"begin 0", QString("end %1").arg(row.listed.size())}));
    }
    ::close(watch);
}

TEST_F(FileListViewTest, RowsAreFoundByKey) {
    ASSERT_TRUE(list.setPath(tree.root()));
    // a.txt and A.TXT share a key: the first of their rows answers.
    EXPECT_EQ(list.findRow(FileListView::keyFor(tree.root(), "a.txt")), 0);
    EXPECT_EQ(list.findRow(FileListView::keyFor(tree.root(), "B.txt")), 2);
    EXPECT_EQ(list.findRow(FileListView::keyFor(tree.root(), "link.txt")), 5);
    EXPECT_EQ(list.findRow(FileListView::keyFor(tree.root(), "sub")), -1);
    EXPECT_EQ(list.findRow(FileListView::keyFor(tree.root(), "inside.txt")), -1);
    EXPECT_EQ(list.findRow("b.txt"), -1);
    EXPECT_EQ(FileListView::keyFor("/", "x.txt"), "/X.TXT");
    EXPECT_EQ(FileListView::keyFor("/data/Work", "Ab.c"), "/DATA/WORK/AB.C");
}

TEST_F(FileListViewTest, RefusedPathsChangeNothing) {
    ASSERT_TRUE(list.setPath(tree.root()));
    EventLog log(list);
    for (const QString& path : {tree.path("b.txt"), tree.path("missing"), QString(),
                                QString("relative/sub"), tree.path("dead")}) {
        EXPECT_FALSE(list.setPath(path)) << path.toStdString();
    }
    EXPECT_TRUE(log.events.isEmpty());
    EXPECT_EQ(list.path(), tree.root());
    EXPECT_EQ(list.rowCount(), 6);
}

TEST_F(FileListViewTest, PathIsCleaned) {
    ASSERT_TRUE(list.setPath(tree.root() + "/sub/"));
    EXPECT_EQ(list.path(), tree.path("sub"));
    EXPECT_EQ(list.Files(), QStringList({"inside.txt"}));
    ASSERT_TRUE(list.setPath(tree.path("dirlink")));
    EXPECT_EQ(list.path(), tree.path("dirlink"));
    EXPECT_EQ(list.rowKey(0), (tree.path("dirlink") + "/inside.txt").toUpper());
}

TEST_F(FileListViewTest, RefreshReadsAnewAndKeepsTheSelection) {
    ASSERT_TRUE(list.setPath(tree.root()));
    list.selectRow(4); // c.DAT
    list.selectRow(2); // b.txt, alone
    EXPECT_TRUE(list.isRowSelected(2));
    EXPECT_FALSE(list.isRowSelected(4));
    EXPECT_EQ(list.currentIndex().row(), 2);
    list.selectionModel()->select(list.model()->index(4, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_TRUE(list.isRowSelected(4));
    tree.file("0new.txt", "n");
    ASSERT_TRUE(QFile::remove(tree.path("c.DAT")));

    EventLog log(list);
    list.Refresh();
    EXPECT_EQ(log.events, QStringList({"begin 6", "end 6"}));
    EXPECT_EQ(list.Files(), QStringList({"0new.txt", "A.TXT", "a.txt", "b.txt",
                                         FileNames::fromBytes("bad\xff.txt"), "link.txt"}));
    EXPECT_EQ(list.findRow(FileListView::keyFor(tree.root(), "0new.txt")), 0);
    EXPECT_EQ(list.findRow(FileListView::keyFor(tree.root(), "c.DAT")), -1);
    for (qsizetype row = 0; row < list.rowCount(); ++row)
        EXPECT_EQ(list.isRowSelected(row), list.rowText(row) == "b.txt") << row;
    EXPECT_TRUE(list.readError().isEmpty());
}

TEST_F(FileListViewTest, FolderThatWentAwayReadsEmptyWithAReason) {
    TempTree other;
    other.file("x.txt");
    ASSERT_TRUE(list.setPath(other.root()));
    ASSERT_TRUE(QDir(other.root()).removeRecursively());
    EventLog log(list);
    list.Refresh();
    EXPECT_EQ(log.events, QStringList({"begin 1", "end 0"}));
    EXPECT_EQ(list.path(), other.root());
    EXPECT_FALSE(list.readError().isEmpty());
    EXPECT_EQ(list.findRow(FileListView::keyFor(other.root(), "x.txt")), -1);
}

TEST_F(FileListViewTest, RowsShowSizeTypeAndTime) {
    ASSERT_TRUE(list.setPath(tree.root()));
    const QAbstractItemModel* model = list.model();
    ASSERT_EQ(model->columnCount(), 4);
    const int row = int(list.findRow(FileListView::keyFor(tree.root(), "b.txt")));
    FileInfo info;
    ASSERT_TRUE(info.SetFile(tree.path("b.txt")));
    EXPECT_EQ(model->index(row, 0).data().toString(), "b.txt");
    EXPECT_EQ(model->index(row, 1).data().toString(), "3");
    EXPECT_EQ(model->index(row, 2).data().toString(), info.TypeText());
    EXPECT_EQ(model->index(row, 3).data().toString(), "2024/05/01 09:00:00");
    EXPECT_FALSE(model->index(row, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(list.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
}

// The row order against its definition, QString's case-insensitive comparison with ties by exact
// name, over names that meet the byte-wise shortcut for ASCII and the way out of it.
TEST(FileListViewOrderTest, NameOrderIsCaseInsensitiveWithTiesByExactName) {
    const QStringList names = {
        "a",      "A",      "_a",    "[x",    "Z",       "b",          "B.txt",      "b.txt", "ab",
        "aB",     "a b",    "a0",    "é.txt", "E.txt",   "e.txt",      "Ä",          "ä",     "äb",
        "Äa",     "file10", "file9", "FILE9", "日本",    "日本語",     "ß",          "ss",    "SS",
        "\u2126", "\u03c9", "~",     "a~",    "a\u00e0", "\U0001F600", "a\U0001F600"};
    const auto reference = [](const QString& a, const QString& b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    };
    for (const QString& a : names) {
        for (const QString& b : names) {
            EXPECT_EQ(FileNames::nameLess(a, b), reference(a, b))
                << a.toStdString() << " < " << b.toStdString();
        }
    }

    TempTree tree;
    for (const QString& name : names)
        tree.file(name);
    QStringList expected = names;
    std::sort(expected.begin(), expected.end(), reference);
    FileListView list;
    ASSERT_TRUE(list.setPath(tree.root()));
    EXPECT_EQ(list.Files(), expected);
}

TEST_F(FileListViewTest, FileGoneBeforeItsRowIsDrawnShowsNoSizeOrTime) {
    ASSERT_TRUE(list.setPath(tree.root()));
    const int row = int(list.findRow(FileListView::keyFor(tree.root(), "b.txt")));
    ASSERT_TRUE(QFile::remove(tree.path("b.txt")));
    const QAbstractItemModel* model = list.model();
    EXPECT_EQ(model->index(row, 0).data().toString(), "b.txt");
    EXPECT_EQ(model->index(row, 1).data().toString(), "");
    EXPECT_EQ(model->index(row, 3).data().toString(), "");
    // The link to it was looked at by the read itself and keeps what it showed then.
    const int link = int(list.findRow(FileListView::keyFor(tree.root(), "link.txt")));
    EXPECT_EQ(model->index(link, 1).data().toString(), "3");
}

} // namespace
