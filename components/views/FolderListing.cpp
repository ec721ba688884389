#include "components/views/FolderListing.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTypes.h"
#include "components/files/paths/SystemErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <numeric>
#include <string>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// About the rows a list shows on a screen, whose kinds it looks up as it first draws them; the
// listing waits for them, so no more than those.
constexpr qsizetype kFirstRows = 40;

// What the scan met, before it is sorted. Sorting is the dearest step of a large folder's read.
// An ASCII name's bytes, letters lowered, sort as FileNames::nameLess sorts the name, so such
// names are compared as bytes; an empty key marks a name that takes FileNames::nameLess itself.
struct Scan {
    QStringList names;
    std::vector<FileRow> rows;
    std::vector<std::string> asciiKeys;
    std::optional<std::vector<Subfolder>> subfolders; // collected when asked for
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
    if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0)
        return;
    if (scan.subfolders && entry->d_type != DT_REG) {
        if (std::optional<Subfolder> subfolder = subfolderOf(dirFd, entry))
            scan.subfolders->push_back(std::move(*subfolder));
    }
    if (entry->d_type == DT_DIR)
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

void sortInto(Scan& scan, FolderListing& listing) {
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
    if (scan.subfolders) {
        sortSubfolders(*scan.subfolders);
        listing.subfolders = std::move(scan.subfolders);
    }
}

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
    std::future<FolderListing> reading;
    std::optional<FolderListing> listing; // once read
};

std::unique_ptr<ReadAhead>& readAheadSlot() {
    static std::unique_ptr<ReadAhead> slot;
    return slot;
}

// The reading made ahead of the folder, when there is one and the folder has not changed since.
FolderListing* readAheadOf(const QString& folder) {
    std::unique_ptr<ReadAhead>& slot = readAheadSlot();
    if (!slot || slot->folder != folder)
        return nullptr;
    if (!slot->listing)
        slot->listing.emplace(slot->reading.get());
    if (stampOf(folder) != slot->before) {
        slot.reset();
        return nullptr;
    }
    return &*slot->listing;
}

} // namespace

std::optional<Subfolder> subfolderOf(int dirFd, const dirent* entry) {
    const char* raw = entry->d_name;
    bool link = entry->d_type == DT_LNK;
    bool folder = entry->d_type == DT_DIR;
    struct stat st {};
    // File systems that give no type in the listing.
    if (entry->d_type == DT_UNKNOWN && ::fstatat(dirFd, raw, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        link = S_ISLNK(st.st_mode);
        folder = S_ISDIR(st.st_mode);
    }
    if (link)
        folder = ::fstatat(dirFd, raw, &st, 0) == 0 && S_ISDIR(st.st_mode);
    if (!folder)
        return std::nullopt;
    return Subfolder{FileNames::fromBytes(QByteArrayView(raw, qsizetype(std::strlen(raw)))), link};
}

void sortSubfolders(std::vector<Subfolder>& subfolders) {
    std::sort(subfolders.begin(), subfolders.end(), [](const Subfolder& a, const Subfolder& b) {
        return FileNames::nameLess(a.name, b.name);
    });
}

FolderListing readFolder(const QString& folder, bool withSubfolders) {
    FolderListing listing;
    DIR* dir = ::opendir(FileNames::toBytes(folder).constData());
    if (!dir) {
        listing.error = SystemErrors::sentence(errno);
        return listing;
    }
    const int dirFd = ::dirfd(dir);
    Scan scan;
    if (withSubfolders)
        scan.subfolders.emplace();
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
                listing.error = SystemErrors::sentence(errno);
            break;
        }
        scanEntry(dirFd, entry, scan);
    }
    ::closedir(dir);
    sortInto(scan, listing);
    return listing;
}

void FolderReadAhead::start(const QString& folder) {
    std::unique_ptr<ReadAhead>& slot = readAheadSlot();
    const std::optional<FolderStamp> before = stampOf(folder);
    if (folder.isEmpty() || slot || !before)
        return;
    slot = std::make_unique<ReadAhead>();
    slot->folder = folder;
    slot->before = *before;
    slot->reading = std::async(std::launch::async, [folder] {
        FolderListing listing = readFolder(folder, true);
        // The kinds of the rows the list shows first, for the type column's first drawing.
        QStringList shown;
        for (const QString& name : listing.names.mid(0, kFirstRows))
            shown.append(FileNames::displayText(name));
        FileTypes::prepare(shown);
        return listing;
    });
}

std::optional<FolderListing> FolderReadAhead::takeListing(const QString& folder) {
    FolderListing* ahead = readAheadOf(folder);
    if (ahead == nullptr)
        return std::nullopt;
    std::optional<FolderListing> listing(std::move(*ahead));
    readAheadSlot().reset();
    return listing;
}

std::optional<std::vector<Subfolder>> FolderReadAhead::takeSubfolders(const QString& folder) {
    FolderListing* ahead = readAheadOf(folder);
    if (ahead == nullptr)
        return std::nullopt;
    return std::exchange(ahead->subfolders, std::nullopt);
}
