#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Which mount points the folder trees hide. A mount is optical when its device is a CD/DVD drive
// (/dev/sr*, SCSI CD-ROM major 11) or it holds an iso9660 or udf file system; otherwise it is
// removable when its block device says so in sysfs. The rules are pure functions over the mount
// table text and a removable probe, so they are tested without a real drive; the trees read the
// live table through currentMounts(), which tests may replace.
namespace DriveFilter {

enum class DriveKind { Fixed, Removable, Optical };

struct MountEntry {
    QString mountPoint; // in the text form of FileNames; escapes such as \040 undone
    quint32 major = 0;
    quint32 minor = 0;
    QString fsType;
    QString source;
};

struct DriveMount {
    QString mountPoint;
    DriveKind kind = DriveKind::Fixed;
    bool operator==(const DriveMount&) const = default;
};

// Removable flag of a block device by its numbers.
using RemovableProbe = std::function<bool(quint32 major, quint32 minor)>;
using MountTableReader = std::function<QList<DriveMount>()>;

// The lines of /proc/self/mountinfo; malformed lines are skipped.
QList<MountEntry> parseMountInfo(const QByteArray& text);
DriveKind kindOf(const MountEntry& mount, const RemovableProbe& isRemovable);
QList<DriveMount> classify(const QList<MountEntry>& mounts, const RemovableProbe& isRemovable);

// Mount points the switches hide, sorted. The root "/" is never hidden: hiding it would hide all.
QStringList hiddenMountPoints(const QList<DriveMount>& mounts, bool showRemovable, bool showCdrom);
// True when path is one of the hidden mount points or lies below one.
bool isHidden(const QString& path, const QStringList& hiddenMountPoints);

// sysfs: /sys/dev/block/MAJ:MIN/removable, or its parent disk's for a partition.
bool sysfsRemovable(quint32 major, quint32 minor);

// The live mount table, classified. Reads /proc/self/mountinfo unless a reader was set.
QList<DriveMount> currentMounts();
// Replaces the live table (tests); an empty function restores it.
void SetMountTableReader(MountTableReader reader);

} // namespace DriveFilter
