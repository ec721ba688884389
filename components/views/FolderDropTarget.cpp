/*
 * Filters the pane's drag events and turns a dropped folder into a selection in the tree. Enter,
 * move and drop each work out the folder afresh, so a tree disabled in mid-drag refuses at once.
 * These events end here even when refused; the pane's own handlers do not see them.
 */
#include "components/views/FolderDropTarget.h"

#include "components/files/paths/DroppedFolder.h"
#include "components/views/DirTreeView.h"

#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

FolderDropTarget::FolderDropTarget(QWidget* pane, DirTreeView* tree)
    : QObject(pane)
    , m_pane(pane)
    , m_tree(tree) {
    pane->setAcceptDrops(true);
    pane->installEventFilter(this);
}

bool FolderDropTarget::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_pane)
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(event);
        if (folderOf(drag).isEmpty() || !take(drag))
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString folder = folderOf(drop);
        // take has already accepted the event when setPath runs, so ignore has to withdraw that if
        // the folder vanished since canSelect.
        if (folder.isEmpty() || !take(drop) || !m_tree->setPath(folder))
            drop->ignore();
        return true;
    }
    default:
        return false;
    }
}

QString FolderDropTarget::folderOf(const QDropEvent* event) const {
    if (!m_tree->isEnabled() || event->mimeData() == nullptr || !event->mimeData()->hasUrls())
        return {};
    const std::optional<QString> folder = DroppedFolder::folderOf(event->mimeData()->urls());
    return folder && m_tree->canSelect(*folder) ? *folder : QString();
}

bool FolderDropTarget::take(QDropEvent* event) {
    // A move is never accepted, since the source may delete its files after one.
    for (const Qt::DropAction action : {Qt::LinkAction, Qt::CopyAction}) {
        if (event->possibleActions().testFlag(action)) {
            event->setDropAction(action);
            event->accept();
            return true;
        }
    }
    return false;
}
