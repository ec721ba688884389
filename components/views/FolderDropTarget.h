#pragma once

#include <QObject>

class DirTreeView;
class QDropEvent;
class QWidget;

// Lets a pane take a folder dragged onto it from a file manager: a text/uri-list naming one local
// folder selects that folder in the pane's tree, one local file selects the folder holding it, as
// if the user had picked it there. Anything else is refused, and so is every drop while the tree
// takes no pick (disabled, as during a search), so no drop cursor shows. Nothing is copied or
// moved: the drop only names a folder.
class FolderDropTarget final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderDropTarget)

public:
    FolderDropTarget(QWidget* pane, DirTreeView* tree);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The folder the drag names and the tree would select; empty when it is refused.
    QString folderOf(const QDropEvent* event) const;
    // Takes the drag as a link where the source allows it, else as a copy; false if neither.
    static bool take(QDropEvent* event);

    QWidget* m_pane = nullptr;
    DirTreeView* m_tree = nullptr;
};
