#include "search/walk/WalkOpen.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/LongPaths.h"
#include "search/walk/FileSystems.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace walk {

namespace {

constexpr int kOpenFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// The longest wait between two tries when the descriptors have run out.
constexpr int kLongestRetryMs = 50;

bool isOwnAncestor(const Lineage* lineage, const struct stat& st) {
    for (; lineage != nullptr; lineage = lineage->up.get()) {
        if (lineage->device == st.st_dev && lineage->inode == st.st_ino)
            return true;
    }
    return false;
}

// Marks one call into the system on the worker's clock.
class Waiting final {
public:
    explicit Waiting(ReadClock& clock)
        : m_clock(clock) {
        m_clock.store(nowNs(), std::memory_order_relaxed);
    }
    ~Waiting() { m_clock.store(0, std::memory_order_relaxed); }
    Q_DISABLE_COPY_MOVE(Waiting)

private:
    ReadClock& m_clock;
};

// A descriptor closed with the object.
class Descriptor final {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(Descriptor)
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Runs `open` until it gives a descriptor or fails for another reason than the descriptors
// having run out. Then the soft limit is raised to the hard one (set back when the walk ends),
// and past that the walk waits for descriptors to be given back (by its own workers, or by other
// parts of the process) until it is stopped: a folder is never skipped for want of them.
template <typename Open> int openWaiting(Opening& o, ReadClock& clock, const Open& open) {
    int delayMs = 1;
    bool raised = false;
    for (;;) {
        int fd = -1;
        {
            const Waiting waiting(clock);
            fd = open();
        }
        const int error = errno;
        if (fd >= 0 || (error != EMFILE && error != ENFILE))
            return fd;
        if (!raised && error == EMFILE) {
            raised = true;
            if (const rlim_t soft = raiseDescriptorLimit()) {
                rlim_t none = 0;
                o.softLimit.compare_exchange_strong(none, soft);
            }
            continue;
        }
        if (o.stop.load()) {
            errno = error;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        delayMs = std::min(delayMs * 2, kLongestRetryMs);
    }
}

int openBelow(Opening& o, int parentFd, const char* name, ReadClock& clock) {
    return openWaiting(o, clock, [&] { return ::openat(parentFd, name, kOpenFlags); });
}

// A folder let go, opened anew from the root a name at a time, none of them followed if it has
// become a link, and checked to be the same folder. -1 when it is not (or is gone).
int reopen(Opening& o, const OpenFolder& folder, ReadClock& clock) {
    std::string_view rest(folder.relative);
    int dir = -1;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string name(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        const int next = openBelow(o, dir >= 0 ? dir : o.root->fd, name.c_str(), clock);
        if (dir >= 0)
            ::close(dir);
        if (next < 0)
            return -1;
        dir = next;
    }
    struct stat st {};
    if (dir >= 0 && (identityOf(dir, "", AT_EMPTY_PATH, st) != 0 ||
                     st.st_dev != folder.lineage->device || st.st_ino != folder.lineage->inode)) {
        ::close(dir);
        return -1;
    }
    return dir;
}

// Where the listing cannot name the folder: opens it and checks it against the parent's entry as
// looked up just before. -1 when it is not that folder (or no folder).
int openAsLookedUp(Opening& o, int parentFd, const Folder& folder, struct stat& st,
                   ReadClock& clock) {
    const char* name = folder.name.c_str();
    struct stat looked {};
    if (identityOf(parentFd, name, AT_SYMLINK_NOFOLLOW, looked) != 0 || !S_ISDIR(looked.st_mode))
        return -1;
    if (o.beforeOpen)
        o.beforeOpen(DirWalker::OpenStep::LookedUp, folder.text);
    const int fd = openBelow(o, parentFd, name, clock);
    if (fd >= 0 && (identityOf(fd, "", AT_EMPTY_PATH, st) != 0 || st.st_dev != looked.st_dev ||
                    st.st_ino != looked.st_ino)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Opens `folder` through the open parent and checks that it is the folder the parent listed: by
// the listing's inode number where the file system gives true ones; else, and at mount points
// (where the listing names the folder the mount covers), against the parent's entry looked up
// just before the open. -1 when it is not.
int openListed(Opening& o, const OpenFolder& parent, int parentFd, const Folder& folder,
               struct stat& st, ReadClock& clock) {
    if (!parent.listsInodes)
        return openAsLookedUp(o, parentFd, folder, st, clock);
    const int fd = openBelow(o, parentFd, folder.name.c_str(), clock);
    if (fd < 0)
        return -1;
    if (identityOf(fd, "", AT_EMPTY_PATH, st) == 0 && st.st_dev == parent.device &&
        st.st_ino == folder.listedInode)
        return fd;
    // Another device, or a bind mount of the same, is a mount point; any other folder of another
    // inode is not the one listed.
    const bool mountPoint = st.st_dev != parent.device || isMountRoot(fd);
    ::close(fd);
    return mountPoint ? openAsLookedUp(o, parentFd, folder, st, clock) : -1;
}

// `type`: the file system's own, which the walk's seam may tell otherwise for this.
void noteRoundTrips(Opening& o, int fd, unsigned long type) {
    if (!o.roundTrips.load(std::memory_order_relaxed) &&
        answersByRoundTrip(o.typeOf ? o.typeOf(fd) : type))
        o.roundTrips.store(true);
}

} // namespace

OpenFolder::OpenFolder(int fd, const struct stat& st, bool listsInodes, bool marksEnd,
                       std::shared_ptr<const Lineage> up)
    : fd(fd)
    , device(st.st_dev)
    , listsInodes(listsInodes)
    , marksEnd(marksEnd)
    , lineage(std::make_shared<const Lineage>(Lineage{st.st_dev, st.st_ino, std::move(up)})) {}

OpenFolder::~OpenFolder() {
    if (fd >= 0)
        ::close(fd);
    if (keptIn)
        keptIn->fetch_sub(1);
}

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<OpenFolder> openRoot(Opening& o, ReadClock& clock, int& error) {
    error = 0;
    const int fd =
        openWaiting(o, clock, [&] { return LongPaths::openFolder(o.rootBytes, O_RDONLY); });
    if (fd < 0) {
        error = errno;
        return {};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return {};
    }
    const unsigned long type = fileSystemType(fd);
    o.insidePseudo = isPseudoFileSystem(type, st.st_dev);
    noteRoundTrips(o, fd, type);
    o.root = std::make_shared<OpenFolder>(fd, st, listsInodeNumbers(type), marksListingEnd(type),
                                          nullptr);
    return o.root;
}

std::shared_ptr<OpenFolder> openChild(Opening& o, Folder& folder, ReadClock& clock, int& error) {
    error = 0;
    const OpenFolder& parent = *folder.parent;
    if (o.beforeOpen) {
        const Waiting waiting(clock); // a test's hook stands for the storage
        o.beforeOpen(DirWalker::OpenStep::Listed, folder.text);
    }
    const Descriptor reopened(parent.fd < 0 ? reopen(o, parent, clock) : -1);
    const int parentFd = parent.fd >= 0 ? parent.fd : reopened.get();
    if (parentFd < 0)
        return {};
    struct stat st {};
    // A folder found to be another than the one listed fails without an error of its own.
    errno = 0;
    const int fd = openListed(o, parent, parentFd, folder, st, clock);
    if (fd < 0) {
        error = errno;
        return {};
    }
    const bool sameDevice = st.st_dev == parent.device;
    const unsigned long type = sameDevice ? 0 : fileSystemType(fd);
    if (isOwnAncestor(parent.lineage.get(), st) ||
        (!sameDevice && !o.insidePseudo && isPseudoFileSystem(type, st.st_dev))) {
        ::close(fd);
        return {};
    }
    if (!sameDevice)
        noteRoundTrips(o, fd, type);
    auto opened = sameDevice ? std::make_shared<OpenFolder>(fd, st, parent.listsInodes,
                                                            parent.marksEnd, parent.lineage)
                             : std::make_shared<OpenFolder>(fd, st, listsInodeNumbers(type),
                                                            marksListingEnd(type), parent.lineage);
    folder.parent.reset();
    return opened;
}

void holdForSubfolders(Opening& o, OpenFolder& open, const QString& text) {
    if (&open == o.root.get() || open.fd < 0 || open.keptIn)
        return;
    if (o.kept->fetch_add(1) < o.keptBudget) {
        open.keptIn = o.kept;
        return;
    }
    o.kept->fetch_sub(1);
    const QByteArray bytes = FileNames::toBytes(text);
    const qsizetype below = o.rootBytes.size() + (o.rootBytes.endsWith('/') ? 0 : 1);
    if (bytes.size() <= below)
        return;
    open.relative.assign(bytes.constData() + below, size_t(bytes.size() - below));
    ::close(open.fd);
    open.fd = -1;
}

bool marksListingEnd(unsigned long type) {
    constexpr unsigned long kExt4 = 0xef53;    // also ext2 and ext3, read by the ext4 driver
    return sizeof(long) == 8 && type == kExt4; // a 32-bit program gets 32-bit offsets
}

int descriptorsFree() {
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 256;
    const rlim_t soft = std::min<rlim_t>(limit.rlim_cur, 1 << 20);
    int open = 0;
    if (DIR* fds = ::opendir("/proc/self/fd")) {
        while (::readdir(fds) != nullptr)
            ++open;
        ::closedir(fds);
    } else {
        open = 64;
    }
    return int(std::max<rlim_t>(soft > rlim_t(open) ? soft - rlim_t(open) : 0, 16));
}

} // namespace walk
