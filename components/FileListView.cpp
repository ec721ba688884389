/*
 * Shows the regular files of one folder as a flat four-column list, with selection and lookup by
 * row or key. Setting a path or refreshing leads to read, which scans and sorts on the calling
 * thread, rebuilds the keys and then hands the listing to the model. Names, file rows and keys run
 * in parallel, so one row number serves them all. Rows stay in nameLess order, which Refresh
 * relies on to find names again.
 */
#include "components/FileListView.h"

#include "components/FileNames.h"
#include "components/FileTypes.h"
#include "components/Twips.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QHeaderView>
#include <QItemSelection>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <numeric>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

struct FileRow {
    qint64 size = 0;
    qint64 modifiedSecs = 0;
    // -1 means not looked up yet. Mutable because data() is const and still fills it in; the scan
    // itself costs no type lookups.
    mutable int typeId = -1; // looked up when the row is first drawn
};

// names[i] and rows[i] describe the same file. A failure part-way through a scan keeps what was
// read so far, with error set.
struct Listing {
    QStringList names;
    std::vector<FileRow> rows;
    QString error;
};

// One scan of the folder: regular files, and symbolic links that lead to one (a broken link or a
// link to a folder is not a file). Names that are not valid UTF-8 are left out: their text would
// name another file.
Listing readFolder(const QString& folder) {
    Listing listing;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        listing.error = QString::fromLocal8Bit(std::strerror(errno));
        return listing;
    }
    const int dirFd = ::dirfd(dir);
    QStringList names;
    std::vector<FileRow> rows;
    for (;;) {
        // readdir returns null both at the end and on failure, and only errno tells them apart. It
        // is cleared each time round because fstatat may have left a value in it.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                listing.error = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        const char* raw = entry->d_name;
        // d_type spares a stat for plain folders. Symbolic links, and entries a file system
        // reports as DT_UNKNOWN, go on to fstatat, which decides.
        if (entry->d_type == DT_DIR || std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
            continue;
        const std::optional<QString> name = FileNames::decoded(raw, qsizetype(std::strlen(raw)));
        if (!name)
            continue;
        struct stat st {};
        // Uses the raw bytes, relative to the open folder. Flag 0 follows links, so a link gives
        // its target's size and time. An entry deleted since readdir fails here and is left out.
        if (::fstatat(dirFd, raw, &st, 0) != 0 || !S_ISREG(st.st_mode))
            continue;
        names.append(*name);
        rows.push_back({qint64(st.st_size), qint64(st.st_mtime)});
    }
    ::closedir(dir);

    // Sorts row numbers instead of names, so that both lists can be rebuilt in the same order: for
    // names b, A the order is 1, 0.
    std::vector<qsizetype> order(std::size_t(names.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(), [&names](qsizetype a, qsizetype b) {
        return FileListView::nameLess(names.at(a), names.at(b));
    });
    listing.names.reserve(names.size());
    listing.rows.reserve(rows.size());
    for (const qsizetype i : order) {
        listing.names.append(names.at(i));
        listing.rows.push_back(rows[std::size_t(i)]);
    }
    return listing;
}

class FileListModel final : public QAbstractTableModel {
public:
    enum Column { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, ColumnCount };

    explicit FileListModel(QObject* parent)
        : QAbstractTableModel(parent) {}

    // The reset makes the view drop its selection and current index, which is why Refresh saves
    // them by name first.
    void setListing(Listing listing) {
        beginResetModel();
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
                return m_names.at(index.row());
            case SizeColumn:
                return QString::number(row.size);
            case TypeColumn:
                return FileTypes::type(typeIdOf(index.row())).comment;
            case ModifiedColumn:
                return QDateTime::fromSecsSinceEpoch(row.modifiedSecs)
                    .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
            }
            break;
        case Qt::DecorationRole:
            if (index.column() == NameColumn)
                return FileTypes::type(typeIdOf(index.row())).icon;
            break;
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
    // Fills the row's cache on first use, so the text and the icon of a row share one lookup.
    int typeIdOf(int row) const {
        const FileRow& fileRow = m_rows[std::size_t(row)];
        if (fileRow.typeId < 0)
            fileRow.typeId = FileTypes::typeIdForName(m_names.at(row));
        return fileRow.typeId;
    }

    QStringList m_names;
    std::vector<FileRow> m_rows;
};

} // namespace

struct FileListView::Private {
    FileListModel* model = nullptr;
    QString path;
    QStringList keys;
    QHash<QString, qsizetype> rowByKey;
    QString readError;
};

FileListView::FileListView(QWidget* parent)
    : QTreeView(parent)
    , d(new Private) {
    d->model = new FileListModel(this);
    // The model must be set before the header sections are sized, since the sections come from its
    // columns.
    setModel(d->model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false);
    header()->setSectionsMovable(false);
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

// False leaves the current list untouched. True means that the path is a folder, not that it could
// be read: if opening it fails, the list is empty and readError holds the reason.
bool FileListView::setPath(const QString& path) {
    if (!path.startsWith(u'/'))
        return false;
    const QString folder = QDir::cleanPath(path);
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    read(folder);
    return true;
}

void FileListView::Refresh() {
    // A reference to the model's own list, so after read it shows the new names. The selected
    // names must therefore be copied out before read.
    const QStringList& names = d->model->names();
    QStringList selectedNames;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        selectedNames.append(names.at(index.row()));
    const QModelIndex current = currentIndex();
    const QString currentName = current.isValid() ? names.at(current.row()) : QString();

    // A folder that went away reads as empty, with the reason in readError; the list keeps its
    // folder, so the window never pairs rows of one folder with the path of another.
    read(d->path);

    // Binary search, valid because the names are sorted by nameLess. The equality test rejects the
    // neighbour that lower_bound gives for a name that is gone.
    const auto rowOf = [&names](const QString& name) -> qsizetype {
        const auto it = std::lower_bound(names.begin(), names.end(), name, nameLess);
        return it != names.end() && *it == name ? qsizetype(it - names.begin()) : -1;
    };
    // One range per surviving row, applied in a single call at the end. ListEnd has already been
    // emitted by then, so its direct listeners run before the selection is restored.
    QItemSelection selection;
    for (const QString& name : std::as_const(selectedNames)) {
        const qsizetype row = rowOf(name);
        if (row >= 0)
            selection.select(d->model->index(int(row), 0),
                             d->model->index(int(row), FileListModel::ColumnCount - 1));
    }
    // NoUpdate moves the current index without selecting its row.
    if (!currentName.isEmpty()) {
        const qsizetype row = rowOf(currentName);
        if (row >= 0)
            selectionModel()->setCurrentIndex(d->model->index(int(row), 0),
                                              QItemSelectionModel::NoUpdate);
    }
    selectionModel()->select(selection, QItemSelectionModel::Select);
}

// ListBegin finds the old path and rows still in place, ListEnd the new ones. An empty folder
// text, as before the first setPath, gives an empty list without an error.
void FileListView::read(const QString& folder) {
    emit ListBegin();
    d->path = folder;
    Listing listing = folder.isEmpty() ? Listing() : readFolder(folder);
    d->readError = listing.error;
    d->keys.clear();
    d->rowByKey.clear();
    d->keys.reserve(listing.names.size());
    d->rowByKey.reserve(listing.names.size());
    // Must run before the listing is moved into the model. With A.txt in row 0 and a.txt in row 1,
    // both rows get the same key and the map keeps row 0.
    for (qsizetype row = 0; row < listing.names.size(); ++row) {
        QString key = keyFor(folder, listing.names.at(row));
        if (!d->rowByKey.contains(key))
            d->rowByKey.insert(key, row);
        d->keys.append(std::move(key));
    }
    d->model->setListing(std::move(listing));
    emit ListEnd();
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

QString FileListView::rowKey(qsizetype row) const {
    return row >= 0 && row < d->keys.size() ? d->keys.at(row) : QString();
}

// The match is exact, so the key must have the form keyFor gives; -1 when no row has it.
qsizetype FileListView::findRow(const QString& key) const {
    return d->rowByKey.value(key, -1);
}

bool FileListView::isRowSelected(qsizetype row) const {
    if (row < 0 || row >= rowCount())
        return false;
    return selectionModel()->isRowSelected(int(row), QModelIndex());
}

// Adds the row to the selection instead of replacing it; a row out of range is ignored.
void FileListView::selectRow(qsizetype row) {
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex index = d->model->index(int(row), 0);
    selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    scrollTo(index);
}

void FileListView::ensureRowVisible(qsizetype row) {
    if (row >= 0 && row < rowCount())
        scrollTo(d->model->index(int(row), 0));
}

// Upper case makes lookups ignore case: /tmp and a.txt give /TMP/A.TXT. The key is for comparing,
// not for opening the file.
QString FileListView::keyFor(const QString& folder, const QString& name) {
    return FileNames::join(folder, name).toUpper();
}

// The second comparison orders names that are equal but for case, A.txt before a.txt, so only
// identical names tie and Refresh can find the exact one.
bool FileListView::nameLess(const QString& a, const QString& b) {
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}
