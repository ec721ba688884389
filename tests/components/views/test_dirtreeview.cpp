/*
 * Drives a folder tree view through its public calls and checks which path it reports, which
 * folders it shows and how often it raises Change. Both fixtures build a temporary folder and a
 * view, and collect the path seen at each Change; tests clear that list before the step they
 * measure. Helpers reach through the view's proxy model to the FolderTreeModel beneath, so that
 * rows loaded can be told from rows shown. Where rows may arrive late, tests wait for a condition
 * first. The drive tests replace the mount table reader for their duration.
 */
#include "components/views/DirTreeView.h"

#include "components/drives/mounts/DriveFilter.h"
#include "components/files/paths/FileNames.h"
#include "components/views/FolderTreeModel.h"

#include "support/TempTree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

// The tree may deliver rows after the call that asked for them.
constexpr int kWaitMs = 10000;

// The casts are unchecked: they hold only while the view's model is a QSortFilterProxyModel set
// directly on a FolderTreeModel. Another proxy in between would make them undefined behaviour.
FolderTreeModel* fileSystemOf(const DirTreeView& tree) {
    return static_cast<FolderTreeModel*>(
        static_cast<QSortFilterProxyModel*>(tree.model())->sourceModel());
}

// Names the tree shows under folder, once the model has read the folder.
QStringList shownChildren(const DirTreeView& tree, const QString& folder) {
    auto* proxy = static_cast<QSortFilterProxyModel*>(tree.model());
    // A folder the proxy hides maps to an invalid index, and the loop would then list the
    // top-level rows, so ask only about folders that are shown.
    const QModelIndex parent = proxy->mapFromSource(fileSystemOf(tree)->index(folder));
    QStringList names;
    for (int row = 0; row < proxy->rowCount(parent); ++row)
        names << proxy->index(row, 0, parent).data().toString();
    // Sorting makes the result independent of the row order, so callers check which names are
    // shown, not how they are ordered.
    names.sort();
    return names;
}

// The current index belongs to the proxy and must be mapped to the source before filePath can take
// it. This asks the selected row itself, as a check on what path() says.
QString pathOfCurrent(const DirTreeView& tree) {
    auto* proxy = static_cast<QSortFilterProxyModel*>(tree.model());
    return fileSystemOf(tree)->filePath(proxy->mapToSource(tree.currentIndex()));
}

// Counts rows before filtering, so a folder hidden by a drive switch still counts here though
// shownChildren leaves it out.
int loadedChildren(const DirTreeView& tree, const QString& folder) {
    FolderTreeModel* fs = fileSystemOf(tree);
    return fs->rowCount(fs->index(folder));
}

class DirTreeViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.dir("alpha/deep");
        tree.dir("beta");
        tree.file("file.txt");
        // Reading path() inside the handler also proves that the view already reports the new
        // folder when Change is raised.
        QObject::connect(&view, &DirTreeView::Change, &view, [this] { changes << view.path(); });
    }

    TempTree tree;
    DirTreeView view;
    QStringList changes;
};

TEST_F(DirTreeViewTest, PathRoundTripsAndRaisesChangeOnce) {
    EXPECT_TRUE(view.path().isEmpty());
    ASSERT_TRUE(view.setPath(tree.path("alpha/deep")));
    EXPECT_EQ(view.path(), tree.path("alpha/deep"));
    // One entry only: opening alpha on the way to deep must not be reported as a change.
    EXPECT_EQ(changes, QStringList({tree.path("alpha/deep")}));

    ASSERT_TRUE(view.setPath(tree.path("alpha/deep") + "/")); // same folder: no change
    EXPECT_EQ(changes.size(), 1);

    ASSERT_TRUE(view.setPath(tree.root() + "//beta/../alpha"));
    EXPECT_EQ(view.path(), tree.path("alpha"));
    ASSERT_TRUE(view.setPath("/"));
    EXPECT_EQ(view.path(), "/");
    EXPECT_EQ(changes, QStringList({tree.path("alpha/deep"), tree.path("alpha"), "/"}));
    const QModelIndex current = view.currentIndex();
    EXPECT_TRUE(view.selectionModel()->isSelected(current));
}

TEST_F(DirTreeViewTest, RefusedPathsChangeNothing) {
    ASSERT_TRUE(view.setPath(tree.path("beta")));
    changes.clear();
    // Covers a missing folder, a file, a null string, a relative path and a resource path. Qt's
    // own file classes give a leading ":" a special meaning, so the last needs its own refusal.
    for (const QString& path : {tree.path("missing"), tree.path("file.txt"), QString(),
                                QString("alpha"), QString(":/resource")}) {
        EXPECT_FALSE(view.setPath(path)) << path.toStdString();
    }
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(view.path(), tree.path("beta"));
}

TEST_F(DirTreeViewTest, UserSelectionRaisesChange) {
    ASSERT_TRUE(view.setPath(tree.root()));
    // The key press needs a row to move to, so wait for both folders, alpha and beta; file.txt is
    // never a row.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return shownChildren(view, tree.root()).size() == 2; }, kWaitMs));
    changes.clear();
    view.setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // sendEvent delivers before it returns, so the Change can be counted at once. Down reaches
    // alpha only if setPath has also opened the root folder's row.
    QCoreApplication::sendEvent(&view, &down);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0), tree.path("alpha")); // folders only, in name order
    EXPECT_EQ(view.path(), tree.path("alpha"));
}

TEST_F(DirTreeViewTest, NamesThatAreNotUtf8AreShownAsTextAndCanBePicked) {
    // The name is built as bytes and the folder made with mkdir, because 0xff cannot be part of a
    // UTF-8 name.
    const QByteArray bad = QFile::encodeName(tree.root()) + "/bad\xff";
    ASSERT_EQ(::mkdir(bad.constData(), 0755), 0);
    bool loaded = false;
    // Connected before setPath, since the folder may be read during that call. Once set, the flag
    // stays true when other folders are reported later.
    QObject::connect(fileSystemOf(view), &FolderTreeModel::directoryLoaded, &view,
                     [&](const QString& folder) { loaded = loaded || folder == tree.root(); });
    ASSERT_TRUE(view.setPath(tree.root()));
    const bool done = QTest::qWaitFor([&] { return loaded; }, kWaitMs);
    const QStringList shown = shownChildren(view, tree.root());
    const bool picked = view.setPath(FileNames::fromBytes(bad));
    const QByteArray pickedPath = FileNames::toBytes(view.path());
    ASSERT_TRUE(done);
    EXPECT_EQ(shown, QStringList({"alpha", R"(bad\xFF)", "beta"}));
    EXPECT_TRUE(picked);
    EXPECT_EQ(pickedPath, bad);
}

TEST_F(DirTreeViewTest, RefreshReadsFoldersAnewAndKeepsTheSelection) {
    ASSERT_TRUE(view.setPath(tree.root()));
    // Both folders must be loaded before gamma is made; otherwise a first, late read could find
    // gamma and Refresh would prove nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedChildren(view, tree.root()) == 2; }, kWaitMs));
    tree.dir("gamma");
    changes.clear();
    view.Refresh();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(view.path(), tree.root());
    EXPECT_TRUE(view.selectionModel()->isSelected(view.currentIndex()));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return shownChildren(view, tree.root()).size() == 3; }, kWaitMs));
    EXPECT_EQ(shownChildren(view, tree.root()), QStringList({"alpha", "beta", "gamma"}));
}

TEST_F(DirTreeViewTest, RefreshAfterTheFolderVanishedSelectsTheNearestFolderAbove) {
    ASSERT_TRUE(view.setPath(tree.path("alpha/deep")));
    ASSERT_TRUE(QDir(tree.path("alpha")).removeRecursively());
    changes.clear();
    view.Refresh();
    // Both deep and alpha are gone, so the nearest folder left is the root, reached with a single
    // Change.
    EXPECT_EQ(changes, QStringList({tree.root()}));
    EXPECT_EQ(view.path(), tree.root());
}

TEST_F(DirTreeViewTest, RefreshKeepsOpenFoldersOpenAndShowsWhatCame) {
    ASSERT_TRUE(view.setPath(tree.path("alpha/deep")));
    auto* proxy = static_cast<QSortFilterProxyModel*>(view.model());
    // A persistent index follows its row through insertions and removals but turns invalid on a
    // model reset. Its staying valid shows that Refresh updates the rows in place.
    const QPersistentModelIndex alpha =
        proxy->mapFromSource(fileSystemOf(view)->index(tree.path("alpha")));
    ASSERT_TRUE(view.isExpanded(alpha));
    tree.dir("alpha/epsilon");
    ASSERT_TRUE(QDir(tree.path("beta")).removeRecursively());
    view.Refresh();
    EXPECT_TRUE(alpha.isValid());
    EXPECT_TRUE(view.isExpanded(alpha));
    // Nothing is waited for here, so folders already read must be up to date when Refresh returns.
    EXPECT_EQ(shownChildren(view, tree.path("alpha")), QStringList({"deep", "epsilon"}));
    EXPECT_EQ(shownChildren(view, tree.root()), QStringList({"alpha"}));
    EXPECT_EQ(view.path(), tree.path("alpha/deep"));
    EXPECT_EQ(pathOfCurrent(view), tree.path("alpha/deep"));
}

TEST_F(DirTreeViewTest, FolderLinksAreShownAndLeadOnUnderTheirOwnPath) {
    ASSERT_TRUE(QFile::link(tree.path("alpha"), tree.path("link")));
    ASSERT_TRUE(view.setPath(tree.path("link/deep")));
    // The path keeps the link's name and is not resolved to alpha/deep.
    EXPECT_EQ(view.path(), tree.path("link/deep"));
    EXPECT_EQ(shownChildren(view, tree.root()), QStringList({"alpha", "beta", "link"}));
}

TEST(DirTreeViewShownTest, SelectedFolderIsInViewOnceShown) {
    TempTree tree;
    for (int i = 0; i < 200; ++i)
        tree.dir(QStringLiteral("many/f%1").arg(i, 3, 10, QLatin1Char('0')));
    // Set while hidden, inside a window laid out later, as the main window does at start-up.
    QWidget window;
    auto* view = new DirTreeView(&window);
    // The view has no final size yet, so a scroll position worked out now may not hold. With 200
    // zero-padded names, f199 sorts last and lies far below a 150-pixel view.
    ASSERT_TRUE(view->setPath(tree.path("many/f199")));
    view->setGeometry(0, 0, 200, 150);
    window.resize(200, 150);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect row = view->visualRect(view->currentIndex());
    // Partial overlap is enough, but an empty rectangle, as for a row in a closed folder, does not
    // intersect and fails.
    EXPECT_TRUE(view->viewport()->rect().intersects(row))
        << row.y() << " outside " << view->viewport()->height();
}

// Drive switches against a fabricated mount table: a removable drive and a CD mounted inside the
// temporary folder.
class DirTreeDrivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.dir("usb/photos");
        tree.dir("cd");
        tree.dir("disk");
        const QString usb = tree.path("usb");
        const QString cd = tree.path("cd");
        const QString disk = tree.path("disk");
        // The paths are captured by value because the reader is called after SetUp has returned.
        // The fixed drive at disk shows that being a mount point is not enough to be hidden.
        DriveFilter::SetMountTableReader([usb, cd, disk] {
            return QList<DriveFilter::DriveMount>{{"/", DriveFilter::DriveKind::Fixed},
                                                  {usb, DriveFilter::DriveKind::Removable},
                                                  {cd, DriveFilter::DriveKind::Optical},
                                                  {disk, DriveFilter::DriveKind::Fixed}};
        });
        view = std::make_unique<DirTreeView>();
        QObject::connect(view.get(), &DirTreeView::Change, view.get(),
                         [this] { changes << view->path(); });
    }
    // The reader belongs to no single view, so one left in place would reach later tests.
    void TearDown() override { DriveFilter::SetMountTableReader({}); }

    TempTree tree;
    std::unique_ptr<DirTreeView> view;
    QStringList changes;
};

TEST_F(DirTreeDrivesTest, SwitchesShowAndHideMountPointsAtOnce) {
    EXPECT_FALSE(view->removable());
    EXPECT_FALSE(view->cdrom());
    ASSERT_TRUE(view->setPath(tree.root()));
    // Three rows are loaded but only disk is shown: the drives are filtered out, not left unread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedChildren(*view, tree.root()) == 3; }, kWaitMs));
    EXPECT_EQ(shownChildren(*view, tree.root()), QStringList({"disk"}));
    // The folder exists, but it lies on a hidden drive and so cannot be selected.
    EXPECT_FALSE(view->setPath(tree.path("usb/photos")));

    view->setRemovable(true);
    // Checked without waiting, as the switch only has to filter rows that are already loaded.
    EXPECT_EQ(shownChildren(*view, tree.root()), QStringList({"disk", "usb"}));
    view->setCdrom(true);
    EXPECT_EQ(shownChildren(*view, tree.root()), QStringList({"cd", "disk", "usb"}));
    ASSERT_TRUE(view->setPath(tree.path("usb/photos")));

    // Hiding the drive of the selected folder moves the selection out of it, with one Change.
    changes.clear();
    view->setRemovable(false);
    EXPECT_EQ(shownChildren(*view, tree.root()), QStringList({"cd", "disk"}));
    EXPECT_EQ(changes, QStringList({tree.root()}));
    EXPECT_EQ(view->path(), tree.root());

    // A switch that hides nothing new raises nothing.
    changes.clear();
    view->setCdrom(true);
    view->setRemovable(false);
    EXPECT_TRUE(changes.isEmpty());
}

TEST_F(DirTreeDrivesTest, SwitchesThatHideNothingNeedNoMountTable) {
    int reads = 0;
    DriveFilter::SetMountTableReader([&reads] {
        ++reads;
        return QList<DriveFilter::DriveMount>{{"/", DriveFilter::DriveKind::Fixed}};
    });
    // Built after the counting reader is set, so a read in the constructor would count too, even
    // though both switches start off.
    DirTreeView fresh;
    fresh.setRemovable(true);
    fresh.setCdrom(true);
    fresh.Refresh();
    ASSERT_TRUE(fresh.setPath(tree.path("usb/photos")));
    EXPECT_EQ(reads, 0);
    fresh.setCdrom(false); // now something may be hidden: the table is read
    EXPECT_EQ(reads, 1);
}

TEST_F(DirTreeDrivesTest, RefreshKeepsTheSwitches) {
    ASSERT_TRUE(view->setPath(tree.root()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedChildren(*view, tree.root()) == 3; }, kWaitMs));
    view->Refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadedChildren(*view, tree.root()) == 3; }, kWaitMs));
    // The drives were read again, so the filter must still apply to the refreshed rows.
    EXPECT_EQ(shownChildren(*view, tree.root()), QStringList({"disk"}));
}

} // namespace
