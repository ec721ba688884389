// Folders dragged from a file manager onto the panes of the real main window: a folder or a
// file's folder is picked in that pane's tree with the events a pick raises; anything else, and
// every drop during a search, is refused before it is let go.
#include "app/frmZelvo.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "search/ResultList.h"
#include "search/walk/FileFind.h"
#include "support/TempTree.h"
#include "support/WindowTestSupport.h"

#include <QApplication>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// What one simulated drag left behind, read from the events after their delivery. dragOnto fills
// the fields in the order they are declared, so the two must change together.
struct Drag {
    bool entered = false; // the drop cursor shows
    bool moved = false;
    // Taken from the enter event, not from the drop: the action the pane chose as the pointer came
    // in.
    Qt::DropAction action = Qt::IgnoreAction;
    bool dropped = false;
};

// Drags the data over the middle of a control, as the window system delivers it to the control
// under the pointer, and lets go.
Drag dragOnto(QWidget* control, const QMimeData& data,
              Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) {
    const QPoint at = control->rect().center();
    // sendEvent returns only after the event was handled, so the events can live on the stack and
    // their answers be read at the end. Each holds just a pointer to the data, which the caller
    // must keep alive. All three are sent even if the enter was refused, so a refused drag also
    // reports on the move and the drop.
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &enter);
    QDragMoveEvent move(at + QPoint(2, 2), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &move);
    QDropEvent drop(QPointF(at + QPoint(2, 2)), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(control, &drop);
    return {enter.isAccepted(), move.isAccepted(), enter.dropAction(), drop.isAccepted()};
}

// Packs the addresses as a file manager does, as a list of URLs. The caller owns the result and
// must hold it for as long as dragOnto runs.
std::unique_ptr<QMimeData> urls(const QList<QUrl>& list) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(list);
    return data;
}

class DropTest : public WindowTestSupport::WindowTest {
protected:
    // The order counts: the folders must exist before they are stored, and be stored before the
    // window opens, so that it starts with target above and root below. Size, show and the event
    // pass give the panes their layout before a test takes the middle of a control.
    void SetUp() override {
        WindowTest::SetUp();
        tree.file("target/a.txt");
        tree.file("other/b.txt");
        tree.file("other/sub/c.txt");
        tree.file("root/d.txt");
        WindowTestSupport::storeFolders(tree.path("target"), tree.path("root"));
        open();
        window->resize(1000, 700);
        window->show();
        QApplication::processEvents();
    }

    TempTree tree;
};

TEST_F(DropTest, AFolderOrAFilesFolderIsPickedInThatPanesTree) {
    frmZelvo& w = *window;
    // onto is the control that gets the drop, tree the one whose pick must change; for the lists
    // these differ. The rows build on each other: the upper tree goes from target to other to
    // other/sub, the lower from root to other/sub to target. Each drop thus names a new folder,
    // which is why exactly one Change is expected each time.
    const struct {
        const char* name;
        QWidget* onto;
        QString dropped;
        DirTreeView* tree;
        Panel panel;
        QString picked;
    } rows[] = {
        {"a folder on the upper tree", w.trvFolder->viewport(), tree.path("other"), w.trvFolder,
         Panel::Folder, tree.path("other")},
        {"a file on the target list", w.lsvFolder->viewport(), tree.path("other/sub/c.txt"),
         w.trvFolder, Panel::Folder, tree.path("other/sub")},
        {"a folder on the lower tree", w.trvFind->viewport(), tree.path("other/sub"), w.trvFind,
         Panel::Find, tree.path("other/sub")},
        {"a file on the result list", w.lsvFind->viewport(), tree.path("target/a.txt"), w.trvFind,
         Panel::Find, tree.path("target")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so the counts start at zero and hold that row's signals alone.
        QSignalSpy changes(row.tree, &DirTreeView::Change);
        QSignalSpy listed(w.lsvFolder, &FileListView::ListEnd);
        const std::unique_ptr<QMimeData> data = urls({QUrl::fromLocalFile(row.dropped)});
        const Drag drag = dragOnto(row.onto, *data);
        EXPECT_TRUE(drag.entered);
        EXPECT_TRUE(drag.moved);
        EXPECT_EQ(drag.action, Qt::LinkAction) << "it names the folder; nothing is moved";
        EXPECT_TRUE(drag.dropped);
        EXPECT_EQ(row.tree->path(), row.picked);
        EXPECT_EQ(changes.count(), 1);
        EXPECT_EQ(text(row.panel), row.picked);
        // The upper pane's pick lists the folder, as a pick in its tree does.
        EXPECT_EQ(listed.count(), row.tree == w.trvFolder ? 1 : 0);
        if (row.tree == w.trvFolder) {
            EXPECT_EQ(w.lsvFolder->path(), row.picked);
            EXPECT_EQ(text(Panel::Info), "ファイル検索終了");
        }
    }
    // A source that offers only a move is taken as a copy where it can, else refused.
    const std::unique_ptr<QMimeData> data = urls({QUrl::fromLocalFile(tree.path("root"))});
    // Without a link on offer the pane settles for the copy, and the folder is still picked.
    const Drag copy = dragOnto(w.trvFind->viewport(), *data, Qt::CopyAction | Qt::MoveAction);
    EXPECT_EQ(copy.action, Qt::CopyAction);
    EXPECT_EQ(w.trvFind->path(), tree.path("root"));
    // With nothing but a move on offer even the enter is refused, though the same data was taken a
    // moment ago.
    EXPECT_FALSE(dragOnto(w.trvFind->viewport(), *data, Qt::MoveAction).entered);
}

TEST_F(DropTest, AnythingElseIsRefusedBeforeItIsLetGo) {
    frmZelvo& w = *window;
    auto text = std::make_unique<QMimeData>();
    text->setText(tree.path("other"));
    // The data is held by unique_ptr and cannot be copied, so the rows own it and the loop below
    // goes through them by reference.
    const struct {
        const char* name;
        std::unique_ptr<QMimeData> data;
    } rows[] = {
        {"a web address", urls({QUrl("https://example.com/x")})},
        {"two folders",
         urls({QUrl::fromLocalFile(tree.path("other")), QUrl::fromLocalFile(tree.path("root"))})},
        {"a folder that is gone", urls({QUrl::fromLocalFile(tree.path("gone"))})},
        {"a path as plain text", std::move(text)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A tree from the upper pane and a list from the lower: two drops cover both panes and
        // both kinds of control.
        for (QWidget* onto : {w.trvFolder->viewport(), w.lsvFind->viewport()}) {
            // Both trees are watched whichever control gets the drop, so a pick in the wrong pane
            // would show as well.
            QSignalSpy folderChanges(w.trvFolder, &DirTreeView::Change);
            QSignalSpy findChanges(w.trvFind, &DirTreeView::Change);
            const Drag drag = dragOnto(onto, *row.data);
            EXPECT_FALSE(drag.entered);
            EXPECT_FALSE(drag.moved);
            EXPECT_FALSE(drag.dropped);
            EXPECT_EQ(folderChanges.count() + findChanges.count(), 0);
        }
    }
    // Still the folders SetUp stored, after eight refused drops.
    EXPECT_EQ(w.trvFolder->path(), tree.path("target"));
    EXPECT_EQ(w.trvFind->path(), tree.path("root"));
}

TEST_F(DropTest, DuringASearchBothPanesRefuseDrops) {
    frmZelvo& w = *window;
    // The same data is dropped during the search and after it, so the search alone accounts for
    // the refusals.
    const std::unique_ptr<QMimeData> data = urls({QUrl::fromLocalFile(tree.path("other"))});
    atFirstReport(
        &FileFind::Walked, [] { return true; },
        [&] {
            // All four controls are tried while the search is still under way. Looking only at the
            // enter is enough here, as it decides whether the drop cursor shows.
            for (QWidget* onto : {w.trvFolder->viewport(), w.lsvFolder->viewport(),
                                  w.trvFind->viewport(), w.lsvFind->viewport()})
                EXPECT_FALSE(dragOnto(onto, *data).entered);
        },
        "the search reported no entry");
    EXPECT_EQ(w.trvFolder->path(), tree.path("target"));
    EXPECT_EQ(w.trvFind->path(), tree.path("root"));
    // Once it has ended, they take drops again.
    EXPECT_TRUE(dragOnto(w.trvFind->viewport(), *data).dropped);
    // The lower tree now follows the drop, so the refusals ended with the search and left nothing
    // switched off.
    EXPECT_EQ(w.trvFind->path(), tree.path("other"));
}

} // namespace
