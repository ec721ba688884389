#include "search/walk/FileSystems.h"

#include "components/drives/mounts/DriveFilter.h"
#include "components/files/paths/LongPaths.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <mutex>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace walk {

namespace {

// The kernel's magic numbers (linux/magic.h; the last three are not in every copy of it).
constexpr unsigned long kPseudoTypes[] = {
    0x9fa0,     // proc
    0x62656572, // sysfs
    0x1cd1,     // devpts
    0x27e0eb,   // cgroup
    0x63677270, // cgroup2
    0x73636673, // securityfs
    0x64626720, // debugfs
    0x74726163, // tracefs
    0xcafe4a11, // bpf
    0x6165676c, // pstore
    0x42494e4d, // binfmt_misc
    0x958458f6, // hugetlbfs
    0x62656570, // configfs
    0x65735543, // fusectl
    0x19800202, // mqueue
};
constexpr unsigned long kTmpfsType = 0x01021994;
constexpr unsigned long kRamfsType = 0x858458f6;
constexpr unsigned long kInodeListingTypes[] = {
    0xef53,     // ext2, ext3, ext4
    0x58465342, // xfs
    0x9123683e, // btrfs
    0xf2f52010, // f2fs
    kTmpfsType,
};
constexpr unsigned long kCoarseTimeTypes[] = {
    0x4d44,     // vfat, msdos
    0x2011bab0, // exfat
    0xff534d42, // cifs
    0xfe534d42, // smb3
};
constexpr unsigned long kRoundTripTypes[] = {
    0x6969,     // nfs, nfs4
    0xff534d42, // cifs
    0xfe534d42, // smb3
    0x517b,     // smbfs
    0x564c,     // ncpfs
    0x01021997, // 9p (v9fs)
    0x00c36400, // ceph
    0x5346414f, // afs (kAFS)
    0x6b414653, // afs (OpenAFS)
    0x0bd00bd0, // lustre
    0x01161970, // gfs2
    0x7461636f, // ocfs2
    0x73757245, // coda
    0x20030528, // orangefs
    0x19830326, // beegfs
    0x47504653, // gpfs
    0x786f4256, // vboxsf
    0x65735546, // fuse, fuseblk and every fuse.* subtype (sshfs, glusterfs, rclone...)
};

template <size_t N> bool isOneOf(unsigned long type, const unsigned long (&types)[N]) {
    return std::find(std::begin(types), std::end(types), type) != std::end(types);
}

// devtmpfs reports the type of the tmpfs (or ramfs) it is made of; only the mount table tells it.
bool isDevtmpfs(dev_t device) {
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    for (const DriveFilter::MountEntry& mount : DriveFilter::parseMountInfo(table.readAll())) {
        if (mount.major == major(device) && mount.minor == minor(device))
            return mount.fsType == QLatin1String("devtmpfs");
    }
    return false;
}

} // namespace

unsigned long fileSystemType(int fd) {
    struct statfs fs {};
    return ::fstatfs(fd, &fs) == 0 ? static_cast<unsigned long>(fs.f_type) : 0;
}

bool answersByRoundTrip(unsigned long type) {
    return isOneOf(type, kRoundTripTypes);
}

bool isPseudoFileSystem(unsigned long type, dev_t device) {
    return isOneOf(type, kPseudoTypes) ||
           ((type == kTmpfsType || type == kRamfsType) && isDevtmpfs(device));
}

bool listsInodeNumbers(unsigned long type) {
    return isOneOf(type, kInodeListingTypes);
}

bool keepsCoarseTimes(const QByteArray& path) {
    const int fd = LongPaths::openFolder(path);
    if (fd < 0)
        return false;
    const bool coarse = isOneOf(fileSystemType(fd), kCoarseTimeTypes);
    ::close(fd);
    return coarse;
}

int identityOf(int dir, const char* name, int flags, struct stat& st) {
    // The attributes a share would be asked for again (a FUSE file system with no attribute
    // cache: one more round trip per folder) are not needed to tell one folder from another.
    struct statx x {};
    if (::statx(dir, name, flags | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &x) != 0)
        return -1;
    st = {};
    st.st_dev = makedev(x.stx_dev_major, x.stx_dev_minor);
    st.st_ino = x.stx_ino;
    st.st_mode = x.stx_mode;
    return 0;
}

bool isMountRoot(int fd) {
    struct statx st {};
    if (::statx(fd, "", AT_EMPTY_PATH, 0, &st) != 0 ||
        (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) == 0)
        return true;
    return (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
}

bool waitsForStorage(pid_t tid) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", int(tid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    char stat[512];
    const ssize_t got = ::read(fd, stat, sizeof stat - 1);
    ::close(fd);
    if (got <= 0)
        return true;
    stat[got] = '\0';
    // "tid (name) S ...": the name may hold anything, so the state follows the last ")".
    const char* close = std::strrchr(stat, ')');
    return close == nullptr || close[1] == '\0' || close[2] != 'R';
}

namespace {

std::mutex& limitMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

rlim_t raiseDescriptorLimit() {
    std::lock_guard lock(limitMutex());
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
        return 0;
    const rlim_t soft = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 ? soft : 0;
}

void restoreDescriptorLimit(rlim_t soft) {
    std::lock_guard lock(limitMutex());
    struct rlimit limit {};
    if (soft == 0 || ::getrlimit(RLIMIT_NOFILE, &limit) != 0 || soft >= limit.rlim_cur)
        return;
    limit.rlim_cur = soft;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace walk
