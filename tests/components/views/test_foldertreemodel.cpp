#include "components/views/FolderTreeModel.h"

#include "components/views/FileListView.h"
#include "components/views/FolderListing.h"

#include "components/files/paths/FileNames.h"

#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList childNames(const FolderTreeModel& model, const QModelIndex& parent) {
    QStringList names;
    for (int row = 0; row < model.rowCount(parent); ++row)
        names << model.index(row, 0, parent).data().toString();
    return names;
}

// Folders read so far, "/" and everything below it.
int loadedFolders(const FolderTreeModel& model, const QModelIndex& parent) {
    if (!model.isLoaded(parent))
        return 0;
    int count = 1;
    for (int row = 0; row < model.rowCount(parent); ++row)
        count += loadedFolders(model, model.index(row, 0, parent));
    return count;
}

TEST(FolderTreeModelTest, ReadsOnlyTheFoldersOnTheWayAndThoseOpened) {
    TempTree tree;
    for (int i = 0; i < 10000; ++i)
        tree.file(QStringLiteral("big/file%1.txt").arg(i, 5, 10, QLatin1Char('0')));
    for (const char* sub : {"sub3", "Sub2", "sub1"})
        tree.dir(QStringLiteral("big/") + sub + "/below");
    tree.dir("other/inner");

    FolderTreeModel model;
    QSignalSpy loaded(&model, &FolderTreeModel::directoryLoaded);
    EXPECT_EQ(model.readCount(), 0);
    const QString big = tree.path("big");
    const QModelIndex index = model.index(big);
    ASSERT_TRUE(index.isValid());
    EXPECT_EQ(model.filePath(index), big);
    // One read per folder above it, from "/" down; none of the folder itself or beside it.
    EXPECT_EQ(model.readCount(), big.count(u'/'));
    EXPECT_EQ(loaded.count(), big.count(u'/'));
    EXPECT_FALSE(model.isLoaded(index));
    EXPECT_TRUE(model.hasChildren(index));
    EXPECT_TRUE(model.canFetchMore(index));
    EXPECT_EQ(model.rowCount(index), 0);
    EXPECT_FALSE(model.isLoaded(model.index(tree.path("other"))));

    const int before = model.readCount();
    model.fetchMore(index);
    EXPECT_EQ(model.readCount(), before + 1);
    EXPECT_EQ(loaded.last().at(0).toString(), big);
    EXPECT_FALSE(model.canFetchMore(index));
    // The files are no rows; the subfolders are, letter case ignored in their order, unread.
    EXPECT_EQ(childNames(model, index), QStringList({"sub1", "Sub2", "sub3"}));
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(model.isLoaded(model.index(row, 0, index)));
    model.fetchMore(index);
    EXPECT_EQ(model.index(big), index);
    EXPECT_EQ(model.readCount(), before + 1);
}

// The folder read ahead at start (the target folder) is not read again for the tree: its rows,
// links marked, come from the same scan as the list's files, unless the folder has changed since.
TEST(FolderTreeModelTest, TakesTheSubfoldersOfTheFolderReadAhead) {
    TempTree tree;
    tree.file("target/file.txt");
    tree.dir("target/sub1");
    tree.dir("target/Sub2");
    tree.dir("elsewhere");
    const QString target = tree.path("target");
    ASSERT_TRUE(QFile::link(tree.path("elsewhere"), target + "/link"));
    ASSERT_TRUE(QFile::link(tree.path("missing"), target + "/broken"));
    ASSERT_TRUE(QFile::link(target + "/file.txt", target + "/file-link"));
    const int above = target.count(u'/');

    const struct {
        const char* name;
        bool readAhead;
        bool changedSince;
        QStringList rows;
        int reads;
    } cases[] = {
        {"read by the tree", false, false, {"link", "sub1", "Sub2"}, above + 1},
        {"read ahead", true, false, {"link", "sub1", "Sub2"}, above},
        {"read ahead, changed since", true, true, {"link", "new", "sub1", "Sub2"}, above + 1},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        if (row.readAhead)
            FileListView::readAhead(target);
        if (row.changedSince)
            tree.dir("target/new");
        FolderTreeModel model;
        const QModelIndex index = model.index(target);
        model.fetchMore(index);
        EXPECT_EQ(childNames(model, index), row.rows);
        EXPECT_EQ(model.readCount(), row.reads);
        for (int i = 0; i < model.rowCount(index); ++i)
            EXPECT_EQ(model.isLink(model.index(i, 0, index)), i == 0) << i;
        // The files stay for the list.
        FileListView list;
        ASSERT_TRUE(list.setPath(target));
        EXPECT_EQ(list.Files(), QStringList({"file-link", "file.txt"}));
    }
}

// The folders on the trees' way to the folders they open at start are read once for both trees,
// ahead; a folder changed since, or any once the trees are done, is read by the tree itself.
TEST(FolderTreeModelTest, TakesTheFoldersOnTheWayReadAheadForTheTrees) {
    TempTree tree;
    tree.dir("a/b/target/inside");
    tree.dir("a/b/find/sub");
    tree.dir("a/other");
    const QString target = tree.path("a/b/target");
    const QString find = tree.path("a/b/find");
    // The folders above the temporary folder may keep whole seconds only, and are then not read
    // ahead; those made here are.
    const int outside = tree.root().count(u'/');
    const int onTheWay = find.count(u'/') + 1;

    const struct {
        const char* name;
        bool changeOnTheWay;
        bool finishFirst;
        QStringList rows; // of a/b
        int fewestReads;
        int mostReads;
    } cases[] = {
        {"read ahead", false, false, {"find", "target"}, 0, outside},
        {"changed since", true, false, {"find", "new", "target"}, 1, outside + 1},
        {"let go", false, true, {"find", "target"}, onTheWay, onTheWay},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        FolderReadAhead::startTreeFolders({target, find});
        // Waits for the reading, so that the change below comes after it.
        EXPECT_TRUE(FolderReadAhead::takeSubfolders(target).has_value());
        if (row.changeOnTheWay)
            tree.dir("a/b/new");
        if (row.finishFirst)
            FolderReadAhead::finishTreeFolders();
        // Both trees take the same readings.
        for (int view = 0; view < 2; ++view) {
            FolderTreeModel model;
            const QModelIndex index = model.index(find);
            model.fetchMore(index);
            EXPECT_EQ(childNames(model, model.index(tree.path("a/b"))), row.rows);
            EXPECT_EQ(childNames(model, index), QStringList({"sub"}));
            EXPECT_GE(model.readCount(), row.fewestReads);
            EXPECT_LE(model.readCount(), row.mostReads);
        }
        FolderReadAhead::finishTreeFolders();
        QDir(tree.path("a/b/new")).removeRecursively();
    }
}

TEST(FolderTreeModelTest, LinksToFoldersAreRowsMarkedAsLinksOtherEntriesAreNot) {
    TempTree tree;
    tree.dir("dir/inner");
    tree.dir("Beta");
    tree.dir("alpha");
    tree.file("file.txt");
    ASSERT_TRUE(QFile::link(tree.path("dir"), tree.path("dirlink")));
    ASSERT_TRUE(QFile::link(tree.path("dirlink"), tree.path("chain")));
    ASSERT_TRUE(QFile::link(tree.path("file.txt"), tree.path("filelink")));
    ASSERT_TRUE(QFile::link(tree.path("nowhere"), tree.path("dead")));
    const QByteArray bad = QFile::encodeName(tree.root()) + "/bad\xff";
    ASSERT_EQ(::mkdir(bad.constData(), 0755), 0);

    FolderTreeModel model;
    const QModelIndex root = model.index(tree.root());
    ASSERT_TRUE(root.isValid());
    model.fetchMore(root);
    const QStringList names = childNames(model, root);
    // A name that is not UTF-8 is a row too, shown as text; its path leads back to its bytes.
    EXPECT_EQ(names, QStringList({"alpha", R"(bad\xFF)", "Beta", "chain", "dir", "dirlink"}));
    EXPECT_EQ(FileNames::toBytes(model.filePath(model.index(1, 0, root))), bad);
    EXPECT_EQ(model.index(FileNames::fromBytes(bad)), model.index(1, 0, root));

    const QIcon folderIcon = model.index(tree.path("dir")).data(Qt::DecorationRole).value<QIcon>();
    for (int row = 0; row < names.size(); ++row) {
        const QString& name = names.at(row);
        const QModelIndex index = model.index(row, 0, root);
        const bool link = name == "chain" || name == "dirlink";
        EXPECT_EQ(model.isLink(index), link) << name.toStdString();
        EXPECT_FALSE(index.data(Qt::DecorationRole).value<QIcon>().isNull());
        EXPECT_EQ(index.data(Qt::DecorationRole).value<QIcon>().cacheKey() == folderIcon.cacheKey(),
                  !link)
            << name.toStdString();
        EXPECT_EQ(index.data(Qt::ToolTipRole).isValid(), link) << name.toStdString();
    }
    EXPECT_TRUE(model.index(tree.path("dirlink"))
                    .data(Qt::ToolTipRole)
                    .toString()
                    .contains(tree.path("dir")));

    // A link leads on, and its rows keep the path through it.
    const QModelIndex inner = model.index(tree.path("chain/inner"));
    ASSERT_TRUE(inner.isValid());
    EXPECT_EQ(model.filePath(inner), tree.path("chain/inner"));
    EXPECT_FALSE(model.isLink(inner));
    EXPECT_EQ(model.filePath(model.parent(inner)), tree.path("chain"));
}

TEST(FolderTreeModelTest, PathsThatDoNotLeadToAFolderHaveNoRow) {
    TempTree tree;
    tree.dir("a/b");
    tree.file("a/file.txt");
    FolderTreeModel model;
    for (const QString& path :
         {tree.path("a/file.txt"), tree.path("a/missing"), tree.path("a/missing/b"),
          tree.path("a/b/../b"), tree.path("a/./b"), QString("a/b"), QString(), QString(":/x")}) {
        EXPECT_FALSE(model.index(path).isValid()) << path.toStdString();
    }
    const QModelIndex top = model.index(QStringLiteral("/"));
    EXPECT_EQ(top, model.rootIndex());
    EXPECT_EQ(model.filePath(top), "/");
    EXPECT_EQ(top.data().toString(), "/");
    EXPECT_FALSE(model.parent(top).isValid());
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.columnCount(top), 1);
}

TEST(FolderTreeModelTest, RefreshRereadsTheReadFoldersKeepingTheRowsThatStay) {
    TempTree tree;
    tree.dir("a/deep");
    tree.dir("b");
    tree.dir("c/x/y");
    tree.dir("d/unread");

    FolderTreeModel model;
    const QPersistentModelIndex root = model.index(tree.root());
    for (const QString& folder :
         {tree.root(), tree.path("a"), tree.path("a/deep"), tree.path("c"), tree.path("c/x")})
        model.fetchMore(model.index(folder));
    const QPersistentModelIndex a = model.index(tree.path("a"));
    const QPersistentModelIndex deep = model.index(tree.path("a/deep"));
    const QPersistentModelIndex b = model.index(tree.path("b"));
    const QPersistentModelIndex c = model.index(tree.path("c"));
    const QPersistentModelIndex x = model.index(tree.path("c/x"));
    const QPersistentModelIndex d = model.index(tree.path("d"));
    const int loaded = loadedFolders(model, model.rootIndex());

    tree.dir("a/deep2");
    tree.dir("bb");
    tree.dir("0first");
    ASSERT_TRUE(QDir(tree.path("c")).removeRecursively());
    ASSERT_TRUE(QDir(tree.path("b")).removeRecursively());
    ASSERT_TRUE(QFile::link(tree.path("a"), tree.path("b")));

    const int reads = model.readCount();
    model.refresh();
    // Every folder read before, except the two that went away with c.
    EXPECT_EQ(model.readCount(), reads + loaded - 2);

    EXPECT_EQ(childNames(model, root), QStringList({"0first", "a", "b", "bb", "d"}));
    EXPECT_EQ(childNames(model, a), QStringList({"deep", "deep2"}));
    ASSERT_TRUE(a.isValid() && deep.isValid() && b.isValid() && d.isValid());
    EXPECT_EQ(model.filePath(a), tree.path("a"));
    EXPECT_EQ(model.filePath(deep), tree.path("a/deep"));
    EXPECT_EQ(a.row(), 1);
    EXPECT_TRUE(model.isLink(b)); // a folder that became a link is shown as one
    EXPECT_FALSE(c.isValid());
    EXPECT_FALSE(x.isValid());
    EXPECT_FALSE(model.isLoaded(d)); // refreshing reads nothing new
    EXPECT_EQ(model.index(tree.path("a/deep2")).parent(), QModelIndex(a));
}

} // namespace
