#pragma once

#include "search/walk/DirWalker.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

// How DirWalker opens its folders (see the rules there), and the descriptors that takes: a folder
// stays open for the folders listed in it while the walk's budget allows; past it, it is let go
// and opened anew from the root, a name at a time, when a folder below it is opened. Running out
// of descriptors is waited out, never taken for an unreadable folder.
namespace walk {

// A folder and the folders above it, by identity: the walk never enters one of its own ancestors.
struct Lineage {
    dev_t device = 0;
    ino_t inode = 0;
    std::shared_ptr<const Lineage> up;
};

// A folder opened by the walk. It is held open while folders listed in it still wait to be
// opened through it; the last of them to be opened lets it go, so the stack, depth first, keeps
// few descriptors open.
struct OpenFolder final {
    OpenFolder(int fd, const struct stat& st, bool listsInodes, bool marksEnd,
               std::shared_ptr<const Lineage> up);
    ~OpenFolder();
    Q_DISABLE_COPY_MOVE(OpenFolder)

    int fd; // -1 once let go
    const dev_t device;
    const bool listsInodes; // its listing's inode numbers are its entries' (listsInodeNumbers)
    const bool marksEnd;    // the offset of its listing's last entry tells the end (kListingEnd)
    const std::shared_ptr<const Lineage> lineage;
    std::string relative;                     // its path below the root, once let go
    std::shared_ptr<std::atomic<int>> keptIn; // the budget it is counted in while held
};

// A folder still to read: the root (no parent), or an entry of an open folder with the inode
// number its listing gave.
struct Folder {
    std::shared_ptr<OpenFolder> parent;
    std::string name;
    ino_t listedInode = 0;
    QString text; // its full path
};

// What opening the folders of one walk shares.
struct Opening {
    explicit Opening(const std::atomic<bool>& stopped)
        : stop(stopped) {}
    Q_DISABLE_COPY_MOVE(Opening)

    const std::atomic<bool>& stop; // waiting for descriptors ends with it
    QByteArray rootBytes;
    DirWalker::OpenHook beforeOpen;
    // The root lies inside a pseudo file system: the user asked for what it holds.
    std::atomic<bool> insidePseudo{false};
    // The statfs type of the root and of the mounts met below it (fileSystemType unless set).
    DirWalker::TypeOf typeOf;
    // The root, or a mount met below it, is on a file system read by round trips.
    std::atomic<bool> roundTrips{false};
    // The soft descriptor limit before the walk raised it; 0 while it has not.
    std::atomic<rlim_t> softLimit{0};
    // How many folders are held open for the folders listed in them, and how many may be.
    std::shared_ptr<std::atomic<int>> kept = std::make_shared<std::atomic<int>>(0);
    int keptBudget = 256;
    std::shared_ptr<OpenFolder> root; // held while the walk runs
};

// Where a worker notes that it waits for the system (an open or a listing), for the walk to
// tell slow storage; 0 while it does not.
// Each on a cache line of its own: a worker sets its clock around every call, and clocks side
// by side would have the workers take the line from each other at each.
struct alignas(64) ReadClock : std::atomic<qint64> {
    ReadClock()
        : std::atomic<qint64>(0) {}
};
qint64 nowNs();

// Opens the root; nothing when it cannot be read, with the open's error number in `error`.
std::shared_ptr<OpenFolder> openRoot(Opening& o, ReadClock& clock, int& error);
// Opens a folder below the root through its parent (DirWalker's rules); nothing when it is not
// to be walked, and then, when an open failed, its error number in `error` (else 0). The parent
// is let go once the folder is open.
std::shared_ptr<OpenFolder> openChild(Opening& o, Folder& folder, ReadClock& clock, int& error);
// After `open` was read, with folders listed in it waiting: keeps it open for them within the
// budget, else lets it go. `text` is its full path.
void holdForSubfolders(Opening& o, OpenFolder& open, const QString& text);

// The offset after the last entry of a complete listing, on ext4 (in the hash order every folder
// of a file system with directory indexes is listed in, by a 64-bit program): it is where a next
// read would start, and one there lists nothing, so no entry can follow it. A listing that ends
// with it needs no read more to tell its end. No entry has it as its own offset (the hash it
// stands for is given to none). Elsewhere, and on ext4 folders listed in the order of their
// blocks, the offsets are others, and the end is read as usual.
constexpr qint64 kListingEnd = 0x7fffffffffffffff;
// True for the file systems (by statfs type) whose listings may end with kListingEnd.
bool marksListingEnd(unsigned long type);

// The descriptors a walk may take: what the soft limit leaves beside those this process holds.
int descriptorsFree();

} // namespace walk
