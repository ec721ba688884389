#include "components/views/DirTreeView.h"

#include "components/drives/mounts/DriveFilter.h"
#include "components/files/paths/FileNames.h"
#include "components/views/FolderTreeModel.h"

#include <QDir>
#include <QHeaderView>
#include <QSet>
#include <QSortFilterProxyModel>

#include <functional>

#include <sys/stat.h>

namespace {

bool isFolder(const QString& path) {
    struct stat st {};
    return ::stat(FileNames::toBytes(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Hides the mount points the drive switches exclude. The list is asked of the reader when a row
// is first filtered, so a tree whose switches are set before it shows anything reads the mount
// table only for the switches it ends up with, or not at all when they hide nothing.
class FolderFilterModel final : public QSortFilterProxyModel {
public:
    FolderFilterModel(std::function<QStringList()> read, QObject* parent)
        : QSortFilterProxyModel(parent)
        , m_read(std::move(read)) {}

    bool isKnown() const { return m_known; }

    const QStringList& hidden() const {
        if (!m_known)
            assign(m_read());
        return m_list;
    }

    void setHidden(const QStringList& mountPoints) {
        assign(mountPoints);
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override {
        // The top row is "/", which no switch hides.
        if (!sourceParent.isValid())
            return true;
        hidden();
        const auto* folders = static_cast<const FolderTreeModel*>(sourceModel());
        const QModelIndex index = folders->index(sourceRow, 0, sourceParent);
        // The name first: most rows need no path at all.
        if (!m_hiddenNames.contains(folders->fileName(index)))
            return true;
        return !m_hidden.contains(folders->filePath(index));
    }

private:
    void assign(const QStringList& mountPoints) const {
        m_known = true;
        m_list = mountPoints;
        m_hidden = QSet<QString>(mountPoints.begin(), mountPoints.end());
        m_hiddenNames.clear();
        for (const QString& mountPoint : mountPoints)
            m_hiddenNames.insert(mountPoint.mid(mountPoint.lastIndexOf(u'/') + 1));
    }

    std::function<QStringList()> m_read;
    mutable bool m_known = false;
    mutable QStringList m_list;
    mutable QSet<QString> m_hidden;
    mutable QSet<QString> m_hiddenNames;
};

} // namespace

struct DirTreeView::Private {
    FolderTreeModel* folders = nullptr;
    FolderFilterModel* proxy = nullptr;
    QString path;
    bool updating = false;
    // "/" is opened when the tree first shows or selects a folder, not at construction, so that
    // laying the tree out before then (a font change does) reads nothing.
    bool rootOpened = false;
};

DirTreeView::DirTreeView(QWidget* parent)
    : QTreeView(parent)
    , d(new Private) {
    d->folders = new FolderTreeModel(this);
    d->proxy = new FolderFilterModel([this] { return hiddenMountPoints(); }, this);
    d->proxy->setSourceModel(d->folders);
    setModel(d->proxy);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setAnimated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (d->updating || !current.isValid())
                    return;
                // The selection follows the caret, as a folder tree's does.
                if (!selectionModel()->isSelected(current)) {
                    d->updating = true;
                    selectionModel()->select(current, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
                    d->updating = false;
                }
                const QString folder = pathOf(current);
                if (!folder.isEmpty() && folder != d->path) {
                    d->path = folder;
                    emit Change();
                }
            });
}

DirTreeView::~DirTreeView() {
    delete d;
}

QString DirTreeView::path() const {
    return d->path;
}

bool DirTreeView::setPath(const QString& path) {
    return canSelect(path) && selectFolder(QDir::cleanPath(path), true);
}

bool DirTreeView::canSelect(const QString& path) const {
    if (!path.startsWith(u'/'))
        return false;
    const QString folder = QDir::cleanPath(path);
    return isFolder(folder) && !DriveFilter::isHidden(folder, d->proxy->hidden());
}

void DirTreeView::setRemovable(bool show) {
    if (m_removable == show)
        return;
    m_removable = show;
    applyDriveSwitches();
}

void DirTreeView::setCdrom(bool show) {
    if (m_cdrom == show)
        return;
    m_cdrom = show;
    applyDriveSwitches();
}

void DirTreeView::Refresh() {
    const QString previous = d->path;
    const QStringList hidden = hiddenMountPoints();
    // The rows that stay keep their places, so open folders stay open; where the selected one
    // went away, the view's own move of the caret is not the user's and raises nothing.
    d->updating = true;
    d->proxy->setHidden(hidden);
    d->folders->refresh();
    d->updating = false;
    reselect(previous);
}

void DirTreeView::showEvent(QShowEvent* event) {
    openRoot();
    QTreeView::showEvent(event);
}

void DirTreeView::openRoot() {
    if (d->rootOpened)
        return;
    d->rootOpened = true;
    expand(d->proxy->mapFromSource(d->folders->rootIndex()));
}

QStringList DirTreeView::hiddenMountPoints() const {
    if (m_removable && m_cdrom)
        return {};
    return DriveFilter::hiddenMountPoints(DriveFilter::currentMounts(), m_removable, m_cdrom);
}

void DirTreeView::applyDriveSwitches() {
    // Nothing filtered yet, so nothing selected: the first row filtered reads the table.
    if (!d->proxy->isKnown())
        return;
    // Read the table each time: a drive may have come or gone since the last look.
    const QStringList hidden = hiddenMountPoints();
    if (hidden == d->proxy->hidden())
        return;
    const QString previous = d->path;
    d->updating = true;
    d->proxy->setHidden(hidden);
    d->updating = false;
    reselect(previous);
}

bool DirTreeView::selectFolder(const QString& folder, bool expandFolder) {
    const QModelIndex source = d->folders->index(folder);
    const QModelIndex index = d->proxy->mapFromSource(source);
    if (!index.isValid())
        return false;
    openRoot();
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        expand(parent);
    if (expandFolder) {
        // Read now rather than at the next layout, which a hidden tree never does: the subfolders
        // are there as soon as the folder is.
        d->folders->fetchMore(source);
        expand(index);
    }
    d->updating = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    d->updating = false;
    // A hidden tree brings the current row into view as it is shown, at its size by then;
    // laying it out now would be wasted work.
    if (isVisible())
        scrollTo(index);
    const QString selected = d->folders->filePath(source);
    if (selected != d->path) {
        d->path = selected;
        emit Change();
    }
    return true;
}

void DirTreeView::reselect(const QString& folder) {
    if (folder.isEmpty())
        return;
    QString target = folder;
    while (target != QLatin1String("/") &&
           (!isFolder(target) || DriveFilter::isHidden(target, d->proxy->hidden())))
        target = FileNames::parentOf(target);
    if (!selectFolder(target, false) && target != QLatin1String("/"))
        selectFolder(QStringLiteral("/"), false);
}

QString DirTreeView::pathOf(const QModelIndex& index) const {
    return index.isValid() ? d->folders->filePath(d->proxy->mapToSource(index)) : QString();
}
