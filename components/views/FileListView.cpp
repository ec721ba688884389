#include "components/views/FileListView.h"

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

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Size and time of a plain file are read when its row is first drawn; a link's come with the
// scan, which has to follow it to know whether it leads to a file.
struct FileRow {
    mutable qint64 size = 0;
    mutable qint64 modifiedSecs = 0;
    mutable int typeId = -1; // looked up when the row is first drawn
    mutable bool stated = false;
    mutable bool gone = false; // no longer a file when its row was first drawn
};

struct Listing {
    QStringList names;
    std::vector<FileRow> rows;
    QString error;
};

// What the scan met, before it is sorted. Sorting is the dearest step of a large folder's read.
// An ASCII name's bytes, letters lowered, sort as FileNames::nameLess sorts the name, so such
// names are compared as bytes; an empty key marks a name that takes FileNames::nameLess itself.
struct Scan {
    QStringList names;
    std::vector<FileRow> rows;
    std::vector<std::string> asciiKeys;
};

std::string asciiKey(const char* raw, std::size_t length) {
    std::string key(raw, length);
    for (char& c : key) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return {};
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return key;
}

// Takes one entry when it is a regular file or a symbolic link that leads to one (a broken link or
// a link to a folder is not a file). Every name is taken, in the lossless form of FileNames.
void scanEntry(int dirFd, const dirent* entry, Scan& scan) {
    const char* raw = entry->d_name;
    if (entry->d_type == DT_DIR || std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
        return;
    FileRow row;
    // The scan's type is the entry's own; only other kinds need a look at what they are.
    if (entry->d_type != DT_REG) {
        struct stat st {};
        if (::fstatat(dirFd, raw, &st, 0) != 0 || !S_ISREG(st.st_mode))
            return;
        row.size = qint64(st.st_size);
        row.modifiedSecs = qint64(st.st_mtime);
        row.stated = true;
    }
    const std::size_t length = std::strlen(raw);
    scan.names.append(FileNames::fromBytes(QByteArrayView(raw, qsizetype(length))));
    scan.rows.push_back(row);
    scan.asciiKeys.push_back(asciiKey(raw, length));
}

void sortInto(Scan& scan, Listing& listing) {
    std::vector<qsizetype> order(std::size_t(scan.names.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    const QStringList& names = scan.names;
    const std::vector<std::string>& asciiKeys = scan.asciiKeys;
    std::sort(order.begin(), order.end(), [&names, &asciiKeys](qsizetype a, qsizetype b) {
        const std::string& keyA = asciiKeys[std::size_t(a)];
        const std::string& keyB = asciiKeys[std::size_t(b)];
        if (!keyA.empty() && !keyB.empty()) {
            const int folded = keyA.compare(keyB);
            if (folded != 0)
                return folded < 0;
        }
        return FileNames::nameLess(names.at(a), names.at(b));
    });
    listing.names.reserve(scan.names.size());
    listing.rows.reserve(scan.rows.size());
    for (const qsizetype i : order) {
        listing.names.append(std::move(scan.names[i]));
        listing.rows.push_back(scan.rows[std::size_t(i)]);
    }
}

// One scan of the folder, sorted by name.
Listing readFolder(const QString& folder) {
    Listing listing;
    DIR* dir = ::opendir(FileNames::toBytes(folder).constData());
    if (!dir) {
        listing.error = QString::fromLocal8Bit(std::strerror(errno));
        return listing;
    }
    const int dirFd = ::dirfd(dir);
    Scan scan;
    // A folder's own size grows with its entries on the common file systems: a fair first guess
    // of how many there are, which spares the lists most of their regrowing.
    struct stat folderStat {};
    if (::fstat(dirFd, &folderStat) == 0) {
        const auto guess = qsizetype(std::min<qint64>(qint64(folderStat.st_size) / 32, 1 << 16));
        scan.names.reserve(guess);
        scan.rows.reserve(std::size_t(guess));
        scan.asciiKeys.reserve(std::size_t(guess));
    }
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                listing.error = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        scanEntry(dirFd, entry, scan);
    }
    ::closedir(dir);
    sortInto(scan, listing);
    return listing;
}

class FileListModel final : public QAbstractTableModel {
public:
    enum Column { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, ColumnCount };

    explicit FileListModel(QObject* parent)
        : QAbstractTableModel(parent) {}

    void setListing(const QString& folder, Listing listing) {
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

// What tells whether a folder's entries are still those read: making, removing or renaming an
// entry moves the folder's modification time. None where the file system keeps whole seconds
// only, since a change within the second would not show.
struct FolderStamp {
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const FolderStamp& o) const {
        return device == o.device && inode == o.inode && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
               changed.tv_nsec == o.changed.tv_nsec;
    }
};

std::optional<FolderStamp> stampOf(const QString& folder) {
    struct stat st {};
    if (::stat(FileNames::toBytes(folder).constData(), &st) != 0 || st.st_mtim.tv_nsec == 0)
        return std::nullopt;
    return FolderStamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
}

// A reading of a folder made on a thread of its own before it is needed; the folder's stamp is
// taken before the reading starts, so that any change from then on shows.
struct ReadAhead {
    QString folder;
    FolderStamp before;
    std::future<Listing> listing;
};

std::unique_ptr<ReadAhead>& readAheadSlot() {
    static std::unique_ptr<ReadAhead> slot;
    return slot;
}

// The reading made ahead of the folder, when there is one and the folder has not changed since.
std::optional<Listing> takeReadAhead(const QString& folder) {
    std::unique_ptr<ReadAhead>& slot = readAheadSlot();
    if (!slot || slot->folder != folder)
        return std::nullopt;
    const std::unique_ptr<ReadAhead> ahead = std::move(slot);
    Listing listing = ahead->listing.get();
    if (stampOf(folder) != ahead->before)
        return std::nullopt;
    return listing;
}

} // namespace

struct FileListView::Private {
    FileListModel* model = nullptr;
    QString path;
    // Made on the first question by key, not with every read: most reads are never asked.
    QStringList keys;
    QHash<QString, qsizetype> rowByKey;
    bool keysMade = false;
    QString readError;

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

bool FileListView::setPath(const QString& path) {
    const QString folder = folderFor(path);
    if (folder.isEmpty())
        return false;
    read(folder);
    return true;
}

QString FileListView::folderFor(const QString& path) {
    if (!path.startsWith(u'/'))
        return {};
    const QString folder = QDir::cleanPath(path);
    struct stat st {};
    if (::stat(FileNames::toBytes(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return folder;
}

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
    if (!currentName.isEmpty()) {
        const qsizetype row = rowOf(currentName);
        if (row >= 0)
            selectionModel()->setCurrentIndex(d->model->index(int(row), 0),
                                              QItemSelectionModel::NoUpdate);
    }
    selectionModel()->select(selection, QItemSelectionModel::Select);
}

void FileListView::readAhead(const QString& path) {
    const QString folder = folderFor(path);
    std::unique_ptr<ReadAhead>& slot = readAheadSlot();
    const std::optional<FolderStamp> before = stampOf(folder);
    if (folder.isEmpty() || slot || !before)
        return;
    slot = std::make_unique<ReadAhead>();
    slot->folder = folder;
    slot->before = *before;
    slot->listing = std::async(std::launch::async, [folder] { return readFolder(folder); });
}

void FileListView::read(const QString& folder) {
    emit ListBegin();
    d->path = folder;
    std::optional<Listing> ahead = takeReadAhead(folder);
    Listing listing = ahead ? std::move(*ahead) : folder.isEmpty() ? Listing() : readFolder(folder);
    d->readError = listing.error;
    d->keys.clear();
    d->rowByKey.clear();
    d->keysMade = false;
    d->model->setListing(folder, std::move(listing));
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

QString FileListView::keyFor(const QString& folder, const QString& name) {
    return FileNames::upperKey(FileNames::join(folder, name));
}
