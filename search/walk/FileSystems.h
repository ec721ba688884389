#pragma once

#include <QByteArray>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

// What the walk asks of the file systems it meets.
namespace walk {

// The statfs type (magic number) of the file system of the folder open at `fd`; 0 when it cannot
// be read. On a share each look is a round trip, so the walk asks it once for each file system it
// meets.
unsigned long fileSystemType(int fd);

// True when the file system of that type (on device `device`) is a pseudo one: proc, sysfs,
// devtmpfs, devpts, cgroup, cgroup2, securityfs, debugfs, tracefs, bpf, pstore, configfs,
// fusectl, mqueue, hugetlbfs or binfmt_misc. They hold no user files, list thousands of entries
// and can stall a read. tmpfs, disks and network file systems are not pseudo ones.
bool isPseudoFileSystem(unsigned long type, dev_t device);

// True for a file system whose every call waits on a round trip rather than on a disk: network
// and cluster file systems (nfs, cifs and smb3, smbfs, 9p, ceph, afs, lustre, gfs2, ocfs2 and the
// like) and every FUSE one (fuse.*, fuseblk, glusterfs), whose calls each cross to a daemon. Such
// storage is read at the pace of the calls in flight.
bool answersByRoundTrip(unsigned long type);

// True when the listings of a file system of that type give each entry's inode number as its
// inode has it (ext2/3/4, xfs, btrfs, f2fs, tmpfs). FAT and exFAT make up numbers for entries not
// yet looked up, FUSE file systems give what their daemon says; for those, and for any file
// system not known here, a listing cannot tell which folder it named.
bool listsInodeNumbers(unsigned long type);

// True when the folder at `path` is on a file system that keeps coarse file times, a second or
// two of rounding: vfat/msdos, exFAT and SMB shares (cifs, smb3). False when it cannot be told.
bool keepsCoarseTimes(const QByteArray& path);

// The device, inode and type of `name` in the folder open at `dir` (with AT_EMPTY_PATH in `flags`
// and "", of `dir` itself), as the system knows them, without asking a share for them again: an
// inode's identity and type never change, and the entry itself is looked up as always. Only those
// three fields of `st` are set. 0, or -1 with errno.
int identityOf(int dir, const char* name, int flags, struct stat& st);

// True when the folder open at `fd` is the root of a mount, also a bind mount from the same
// device; true as well when the system cannot tell.
bool isMountRoot(int fd);

// True when the thread `tid` of this process sleeps, as one in a read of a disk or a network share
// does, and is not running or merely waiting for a core; true as well when the system cannot tell.
bool waitsForStorage(pid_t tid);

// Raises the soft limit of open descriptors to the hard one. Returns the soft limit it had, or 0
// when nothing was raised (already at the hard limit).
rlim_t raiseDescriptorLimit();
// Sets the soft limit back to what raiseDescriptorLimit returned, so that programs started later
// do not inherit the raised one.
void restoreDescriptorLimit(rlim_t soft);

} // namespace walk
