#include "components/DirTreeView.h"

#include "components/DriveFilter.h"
#include "components/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <sys/stat.h>

namespace {

bool isFolder(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Hides the mount points the drive switches exclude, and entries whose names did not decode:
// the file system model turns invalid bytes into U+FFFD, and a path built from that text would
// point elsewhere, so such an entry is shown only when the encoded text really exists.
class FolderFilterModel final : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setHidden(const QStringList& mountPoints) {
        m_hidden = QSet<QString>(mountPoints.begin(), mountPoints.end());
        m_hiddenNames.clear();
        for (const QString& mountPoint : mountPoints)
            m_hiddenNames.insert(mountPoint.mid(mountPoint.lastIndexOf(u'/') + 1));
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override {
        const auto* fs = static_cast<const QFileSystemModel*>(sourceModel());
        const QModelIndex index = fs->index(sourceRow, 0, sourceParent);
        const QString name = fs->fileName(index);
        // Cheap tests on the name first: most rows need no path at all.
        const bool suspectName = name.contains(QChar::ReplacementCharacter);
        const bool maybeMountPoint = m_hiddenNames.contains(name);
        if (!suspectName && !maybeMountPoint)
            return true;
        const QString path = fs->filePath(index);
        if (maybeMountPoint && m_hidden.contains(path))
            return false;
        if (suspectName) {
            struct stat st {};
            return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        }
        return true;
    }

private:
    QSet<QString> m_hidden;
    QSet<QString> m_hiddenNames;
};

} // namespace

struct DirTreeView::Private {
    QFileSystemModel* fs = nullptr;
    FolderFilterModel* proxy = nullptr;
    QString path;
    QStringList hidden;
    QSet<QString> expanded;
    // Folders whose loading may still move the selected row; it is scrolled to again as each ends.
    QSet<QString> pendingScroll;
    bool updating = false;
    // Nothing read yet beyond what the model started with, so Refresh need not replace it.
    bool pristine = true;
};

DirTreeView::DirTreeView(QWidget* parent)
    : QTreeView(parent)
    , d(new Private) {
    d->proxy = new FolderFilterModel(this);
    d->hidden = hiddenMountPoints();
    d->proxy->setHidden(d->hidden);
    installModel();
    setModel(d->proxy);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setAnimated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int column = 1; column < d->proxy->columnCount(); ++column)
        hideColumn(column);
    expand(d->proxy->mapFromSource(d->fs->index(QStringLiteral("/"))));

    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (d->updating || !current.isValid())
                    return;
                d->pendingScroll.clear();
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
    connect(this, &QTreeView::expanded, this,
            [this](const QModelIndex& index) { d->expanded.insert(pathOf(index)); });
    connect(this, &QTreeView::collapsed, this,
            [this](const QModelIndex& index) { d->expanded.remove(pathOf(index)); });
}

DirTreeView::~DirTreeView() {
    delete d;
}

QString DirTreeView::path() const {
    return d->path;
}

bool DirTreeView::setPath(const QString& path) {
    if (!path.startsWith(u'/'))
        return false;
    const QString folder = QDir::cleanPath(path);
    if (!isFolder(folder) || DriveFilter::isHidden(folder, d->hidden))
        return false;
    return selectFolder(folder, true);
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
    d->hidden = hiddenMountPoints();
    d->updating = true;
    if (d->pristine) {
        d->proxy->setHidden(d->hidden);
        d->updating = false;
    } else {
        // The model does not watch the disk, so reading anew means a fresh model; the folders
        // that were open are opened again where they still exist.
        const QSet<QString> expanded = d->expanded;
        QFileSystemModel* old = d->fs;
        d->proxy->setHidden(d->hidden);
        installModel();
        delete old;
        for (int column = 1; column < d->proxy->columnCount(); ++column)
            hideColumn(column);
        d->updating = false;
        d->expanded.clear();
        expand(d->proxy->mapFromSource(d->fs->index(QStringLiteral("/"))));
        for (const QString& folder : expanded) {
            if (!isFolder(folder) || DriveFilter::isHidden(folder, d->hidden))
                continue;
            const QModelIndex index = d->proxy->mapFromSource(d->fs->index(folder));
            if (index.isValid())
                expand(index);
        }
    }
    reselect(previous);
}

QStringList DirTreeView::hiddenMountPoints() const {
    if (m_removable && m_cdrom)
        return {};
    return DriveFilter::hiddenMountPoints(DriveFilter::currentMounts(), m_removable, m_cdrom);
}

void DirTreeView::applyDriveSwitches() {
    // Read the table each time: a drive may have come or gone since the last look.
    const QStringList hidden = hiddenMountPoints();
    if (hidden == d->hidden)
        return;
    d->hidden = hidden;
    const QString previous = d->path;
    d->updating = true;
    d->proxy->setHidden(hidden);
    d->updating = false;
    reselect(previous);
}

void DirTreeView::installModel() {
    d->fs = new QFileSystemModel(this);
    // Watching would refresh folders behind the window's back; Refresh is the one way in.
    d->fs->setOption(QFileSystemModel::DontWatchForChanges, true);
    d->fs->setOption(QFileSystemModel::DontUseCustomDirectoryIcons, true);
    d->fs->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    d->fs->setReadOnly(true);
    d->fs->setRootPath(QStringLiteral("/"));
    d->proxy->setSourceModel(d->fs);
    d->pristine = true;
    connect(d->fs, &QFileSystemModel::directoryLoaded, this, [this](const QString& folder) {
        d->pristine = false;
        if (!d->pendingScroll.remove(folder))
            return;
        // After the model's own delayed sort of what just arrived.
        QTimer::singleShot(0, this, [this] {
            if (currentIndex().isValid())
                scrollTo(currentIndex());
        });
    });
}

bool DirTreeView::selectFolder(const QString& folder, bool expandFolder) {
    const QModelIndex source = d->fs->index(folder);
    const QModelIndex index = d->proxy->mapFromSource(source);
    if (!index.isValid())
        return false;
    d->pristine = false;
    d->pendingScroll.clear();
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) {
        expand(parent);
        d->pendingScroll.insert(pathOf(parent));
    }
    if (expandFolder)
        expand(index);
    d->updating = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    d->updating = false;
    scrollTo(index);
    const QString selected = d->fs->filePath(source);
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
           (!isFolder(target) || DriveFilter::isHidden(target, d->hidden)))
        target = FileNames::parentOf(target);
    if (!selectFolder(target, false) && target != QLatin1String("/"))
        selectFolder(QStringLiteral("/"), false);
}

QString DirTreeView::pathOf(const QModelIndex& index) const {
    return index.isValid() ? d->fs->filePath(d->proxy->mapToSource(index)) : QString();
}
