/*
 * Shows one folder's files as a flat table and fills in sizes, times and types only when a cell
 * asks for them. setPath and Refresh both go through read, which takes a listing made ahead or
 * scans the folder, hands names and rows to the model and drops the old row keys. Keys are built
 * again on the first question by key. Row numbers hold only until the next read, so Refresh
 * carries the selection over by name.
 */
#include "components/views/FileListView.h"

#include "components/views/FolderListing.h"

#include "components/files/CellText.h"
#include "components/files/FileIcons.h"
#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTypes.h"
#include "components/files/paths/TimeText.h"
#include "components/geometry/WidgetTwips.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QHeaderView>
#include <QItemSelection>
#include <QSet>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace {

// Names and rows are parallel lists: entry i of one belongs to entry i of the other. What a row
// lacks is looked up on first request and kept in the row, even from const methods.
class FileListModel final : public QAbstractTableModel {
public:
    // The delegate's cut rules and the starting widths in FileListView's constructor follow this
    // order, so a moved or added column must change there too.
    enum Column { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, ColumnCount };

    explicit FileListModel(QObject* parent)
        : QAbstractTableModel(parent) {}

    void setListing(const QString& folder, FolderListing listing) {
        beginResetModel();
        m_folder = folder;
        m_names = std::move(listing.names);
        m_rows = std::move(listing.rows);
        endResetModel();
    }

    const QStringList& names() const { return m_names; }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_names.size());
    }

    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_names.size())
            return {};
        const FileRow& row = m_rows[std::size_t(index.row())];
        switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
            case NameColumn:
                return FileNames::displayText(m_names.at(index.row()));
            case SizeColumn:
                // stated has to run before row.size is read: it fills the same FileRow that row
                // refers to.
                return stated(index.row()).gone ? QString() : QString::number(row.size);
            case TypeColumn:
                return FileTypes::type(typeIdOf(index.row())).comment;
            case ModifiedColumn:
                if (stated(index.row()).gone)
                    return QString();
                return timeText(QDateTime::fromSecsSinceEpoch(row.modifiedSecs));
            }
            break;
        case Qt::DecorationRole:
            if (index.column() == NameColumn)
                return FileIcons::icon(typeIdOf(index.row()));
            break;
        case Qt::ToolTipRole:
            return data(index, Qt::DisplayRole); // the whole text of a cell that may be cut
        case Qt::TextAlignmentRole:
            if (index.column() == SizeColumn)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            break;
        default:
            break;
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::TextAlignmentRole && section == SizeColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return {};
        switch (section) {
        case NameColumn:
            return QStringLiteral("名前");
        case SizeColumn:
            return QStringLiteral("サイズ");
        case TypeColumn:
            return QStringLiteral("種類");
        case ModifiedColumn:
            return QStringLiteral("更新日時");
        }
        return {};
    }

private:
    // Stats the file at most once per read and keeps the outcome, failure included, so a vanished
    // file stays blank until the folder is read anew. Rows the scan had to stat itself, such as
    // links, arrive already stated. Anything no longer a regular file counts as gone.
    const FileRow& stated(int row) const {
        const FileRow& fileRow = m_rows[std::size_t(row)];
        if (!fileRow.stated) {
            fileRow.stated = true;
            struct stat st {};
            const QByteArray path = FileNames::toBytes(FileNames::join(m_folder, m_names.at(row)));
            if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
                fileRow.size = qint64(st.st_size);
                fileRow.modifiedSecs = qint64(st.st_mtime);
            } else {
                fileRow.gone = true;
            }
        }
        return fileRow;
    }

    // A negative typeId means not looked up yet. Only the name is used, so a file that is gone
    // still shows its type.
    int typeIdOf(int row) const {
        const FileRow& fileRow = m_rows[std::size_t(row)];
        if (fileRow.typeId < 0)
            fileRow.typeId = FileTypes::typeIdForName(FileNames::displayText(m_names.at(row)));
        return fileRow.typeId;
    }

    QString m_folder;
    QStringList m_names;
    std::vector<FileRow> m_rows;
};

} // namespace

struct FileListView::Private {
    FileListModel* model = nullptr;
    QString path;
    // Made on the first question by key, not with every read: most reads are never asked.
    QStringList keys;
    QHash<QString, qsizetype> rowByKey;
    bool keysMade = false;
    QString readError;
    bool fitPending = false; // the size column is yet to fit the rows of the last read

    // Where two names share a key, say "A.txt" and "a.txt" in rows 0 and 1, both rows keep it in
    // keys, but rowByKey holds row 0.
    void makeKeys() {
        if (keysMade)
            return;
        keysMade = true;
        const QStringList& names = model->names();
        keys.reserve(names.size());
        rowByKey.reserve(names.size());
        for (qsizetype row = 0; row < names.size(); ++row) {
            QString key = keyFor(path, names.at(row));
            if (!rowByKey.contains(key))
                rowByKey.insert(key, row);
            keys.append(std::move(key));
        }
    }
};

FileListView::FileListView(QWidget* parent)
    : QTreeView(parent)
    , d(new Private) {
    d->model = new FileListModel(this);
    setModel(d->model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    // One height serves all rows; measuring them singly would ask for their cells and so stat
    // files that are not on screen.
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Rows must keep the listing's order: Refresh finds names by binary search.
    setSortingEnabled(false);
    using Cut = CellTextDelegate::Cut;
    setItemDelegate(new CellTextDelegate({Cut::End, Cut::Never, Cut::End, Cut::End}, this));
    header()->setSectionsMovable(false);
    // In twips, 1440 to the inch: at 96 dots per inch the first column starts at 3000 / 1440 * 96
    // = 200 pixels.
    const int widths[] = {3000, 1440, 2000, 2400};
    for (int column = 0; column < FileListModel::ColumnCount; ++column)
        header()->resizeSection(column, Twips::toPixels(widths[column], this));
}

FileListView::~FileListView() {
    delete d;
}

QString FileListView::path() const {
    return d->path;
}

bool FileListView::setPath(const QString& path) {
    const QString folder = folderFor(path);
    if (folder.isEmpty())
        return false;
    read(folder);
    return true;
}

// cleanPath works on the text alone: "/data//a/../b/" becomes "/data/b" even if a is a link. Keys
// and the read-ahead comparison rely on this one spelling. stat follows links, so a link to a
// folder is accepted.
QString FileListView::folderFor(const QString& path) {
    if (!path.startsWith(u'/'))
        return {};
    const QString folder = QDir::cleanPath(path);
    struct stat st {};
    if (::stat(FileNames::toBytes(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return folder;
}

// The selected names are copied out before read, because the model reset clears the selection. The
// names reference stays good: setListing assigns into the same list, so rowOf searches the new
// names. The selection comes back only after ListEnd has been raised.
void FileListView::Refresh() {
    const QStringList& names = d->model->names();
    QStringList selectedNames;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        selectedNames.append(names.at(index.row()));
    const QModelIndex current = currentIndex();
    const QString currentName = current.isValid() ? names.at(current.row()) : QString();

    // A folder that went away reads as empty, with the reason in readError; the list keeps its
    // folder, so the window never pairs rows of one folder with the path of another.
    read(d->path);

    const auto rowOf = [&names](const QString& name) -> qsizetype {
        // Needs the list sorted by nameLess. lower_bound gives the place where the name would
        // stand: "b" in {"a", "c"} lands on "c", and the equality test turns that into -1.
        const auto it = std::lower_bound(names.begin(), names.end(), name, FileNames::nameLess);
        return it != names.end() && *it == name ? qsizetype(it - names.begin()) : -1;
    };
    QItemSelection selection;
    for (const QString& name : std::as_const(selectedNames)) {
        const qsizetype row = rowOf(name);
        if (row >= 0)
            selection.select(d->model->index(int(row), 0),
                             d->model->index(int(row), FileListModel::ColumnCount - 1));
    }
    // The current row need not be selected, so NoUpdate moves it without touching the selection.
    if (!currentName.isEmpty()) {
        const qsizetype row = rowOf(currentName);
        if (row >= 0)
            selectionModel()->setCurrentIndex(d->model->index(int(row), 0),
                                              QItemSelectionModel::NoUpdate);
    }
    selectionModel()->select(selection, QItemSelectionModel::Select);
}

// Uses folderFor as setPath does, so the folder strings match when read asks for the reading; an
// empty result starts nothing.
void FileListView::readAhead(const QString& path) {
    FolderReadAhead::start(folderFor(path));
}

void FileListView::read(const QString& folder) {
    emit ListBegin();
    d->path = folder;
    // Waits for a reading of this folder still under way. An empty folder, as when Refresh runs
    // before any setPath, gives no rows and no error.
    std::optional<FolderListing> ahead = FolderReadAhead::takeListing(folder);
    FolderListing listing = ahead              ? std::move(*ahead)
                            : folder.isEmpty() ? FolderListing()
                                               : readFolder(folder);
    // Copied before the listing is moved into the model. The keys go too, as they were made from
    // the old path and names.
    d->readError = listing.error;
    d->keys.clear();
    d->rowByKey.clear();
    d->keysMade = false;
    d->model->setListing(folder, std::move(listing));
    d->fitPending = true;
    emit ListEnd();
}

void FileListView::paintEvent(QPaintEvent* event) {
    // The sizes are read as their rows are first drawn: the first drawing after a read measures
    // them, for the rows of the first screen only.
    if (d->fitPending) {
        // Cleared first, so a repaint brought on by the widening does not measure again.
        d->fitPending = false;
        fitSizeColumn();
    }
    QTreeView::paintEvent(event);
}

// Text height stands in for row height: a viewport of 400 pixels with 16-pixel text gives 400 / 16
// + 1 = 26 rows, the extra one for a row cut at the bottom. Taller rows only make the count too
// large. max keeps the divisor above 0.
void FileListView::fitSizeColumn() {
    const int rowHeight = std::max(1, fontMetrics().height());
    const int rows = std::min<int>(int(rowCount()), viewport()->height() / rowHeight + 1);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = 0; row < rows; ++row)
        CellText::widenToFit(this, header(), option,
                             d->model->index(row, FileListModel::SizeColumn));
}

QString FileListView::readError() const {
    return d->readError;
}

const QStringList& FileListView::Files() const {
    return d->model->names();
}

qsizetype FileListView::rowCount() const {
    return d->model->names().size();
}

QString FileListView::rowText(qsizetype row) const {
    return row >= 0 && row < rowCount() ? d->model->names().at(row) : QString();
}

// makeKeys comes before the range check: until it has run, keys is empty and no row would be in
// range.
QString FileListView::rowKey(qsizetype row) const {
    d->makeKeys();
    return row >= 0 && row < d->keys.size() ? d->keys.at(row) : QString();
}

qsizetype FileListView::findRow(const QString& key) const {
    d->makeKeys();
    return d->rowByKey.value(key, -1);
}

bool FileListView::isRowSelected(qsizetype row) const {
    if (row < 0 || row >= rowCount())
        return false;
    return selectionModel()->isRowSelected(int(row), QModelIndex());
}

void FileListView::selectRow(qsizetype row) {
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex index = d->model->index(int(row), 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(index);
}

void FileListView::ensureRowVisible(qsizetype row) {
    if (row >= 0 && row < rowCount())
        scrollTo(d->model->index(int(row), 0));
}

// makeKeys uses this too, so a caller's key matches the row's: "/data" and "a.txt" give
// "/DATA/A.TXT".
QString FileListView::keyFor(const QString& folder, const QString& name) {
    return FileNames::upperKey(FileNames::join(folder, name));
}
