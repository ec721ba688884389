/*
 * Turns the text of the kernel's mount table into classified mounts and decides from them which
 * paths are hidden. Data flows one way: parseMountInfo makes entries of the lines, classify gives
 * each a kind through kindOf, hiddenMountPoints picks those whose switch is off, and isHidden
 * tests a path against that list. currentMounts supplies the classified mounts, from the live
 * table or from a replacement reader, which is the only state kept between calls.
 */
#include "components/drives/mounts/DriveFilter.h"

#include "components/files/paths/FileNames.h"

#include <QFile>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

namespace DriveFilter {

namespace {

// The kernel writes space, tab, newline and backslash in mount fields as \ooo.
QByteArray unescapeOctal(const QByteArray& field) {
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        // Three characters must follow the backslash; a shorter tail or a non-octal digit leaves
        // it as plain text. "\040" gives the digits "040", which is 32, a space; the loop's own
        // step then passes the third digit's place.
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            const bool octal = std::all_of(digits.begin(), digits.end(),
                                           [](char d) { return d >= '0' && d <= '7'; });
            if (octal) {
                out.append(char(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        out.append(c);
    }
    return out;
}

MountTableReader& readerOverride() {
    // Built on first use, so a caller that runs during static initialisation still finds it
    // constructed.
    static MountTableReader reader;
    return reader;
}

QList<DriveMount> readLiveMounts() {
    QFile file(QStringLiteral("/proc/self/mountinfo"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A /proc file reports no size; readAll reads it to its end.
    return classify(parseMountInfo(file.readAll()), sysfsRemovable);
}

} // namespace

QList<MountEntry> parseMountInfo(const QByteArray& text) {
    QList<MountEntry> mounts;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The shortest full line has ten fields: six fixed ones, the dash, and three after it.
        // This also drops the empty piece behind the last newline.
        if (fields.size() < 10)
            continue;
        // The number of optional fields before the dash varies, so type and source are counted
        // from the dash. In "36 35 8:1 / /mnt rw shared:1 - ext4 /dev/sda1 rw" it is field 7, the
        // type 8 and the source 9. Starting at 6 keeps a "-" in a fixed field from being taken for
        // it.
        const qsizetype dash = fields.indexOf(QByteArray("-"), 6);
        if (dash < 0 || dash + 2 >= fields.size())
            continue;
        const QList<QByteArray> numbers = fields.at(2).split(':');
        if (numbers.size() != 2)
            continue;
        bool majorOk = false;
        bool minorOk = false;
        MountEntry entry;
        entry.major = numbers.at(0).toUInt(&majorOk);
        entry.minor = numbers.at(1).toUInt(&minorOk);
        if (!majorOk || !minorOk)
            continue;
        // Escapes are undone only after the split; earlier, a space inside a mount point would
        // have cut it into two fields.
        entry.mountPoint = FileNames::fromBytes(unescapeOctal(fields.at(4)));
        entry.fsType = QString::fromUtf8(unescapeOctal(fields.at(dash + 1)));
        entry.source = FileNames::fromBytes(unescapeOctal(fields.at(dash + 2)));
        if (!entry.mountPoint.startsWith(u'/'))
            continue;
        mounts.append(entry);
    }
    return mounts;
}

DriveKind kindOf(const MountEntry& mount, const RemovableProbe& isRemovable) {
    constexpr quint32 scsiCdromMajor = 11;
    // Optical is decided before the probe runs, because a CD drive usually reports itself
    // removable as well and would then follow the wrong switch.
    if (mount.source.startsWith(QLatin1String("/dev/sr")) || mount.major == scsiCdromMajor ||
        mount.fsType == QLatin1String("iso9660") || mount.fsType == QLatin1String("udf"))
        return DriveKind::Optical;
    // Major 0 is the kernel's anonymous devices (tmpfs, proc, btrfs subvolumes): no drive.
    if (mount.major != 0 && isRemovable && isRemovable(mount.major, mount.minor))
        return DriveKind::Removable;
    return DriveKind::Fixed;
}

QList<DriveMount> classify(const QList<MountEntry>& mounts, const RemovableProbe& isRemovable) {
    QList<DriveMount> out;
    out.reserve(mounts.size());
    for (const MountEntry& mount : mounts)
        out.append({mount.mountPoint, kindOf(mount, isRemovable)});
    return out;
}

QStringList hiddenMountPoints(const QList<DriveMount>& mounts, bool showRemovable, bool showCdrom) {
    QStringList hidden;
    for (const DriveMount& mount : mounts) {
        if (mount.mountPoint == QLatin1String("/"))
            continue;
        const bool hide = (mount.kind == DriveKind::Removable && !showRemovable) ||
                          (mount.kind == DriveKind::Optical && !showCdrom);
        // A mount point can appear in the table more than once. It is listed once, and one hidden
        // kind among its mounts is enough.
        if (hide && !hidden.contains(mount.mountPoint))
            hidden.append(mount.mountPoint);
    }
    hidden.sort();
    return hidden;
}

bool isHidden(const QString& path, const QStringList& hiddenMountPoints) {
    for (const QString& mountPoint : hiddenMountPoints) {
        // The character after the prefix must be a slash: "/media/usb" hides "/media/usb/a" but
        // not "/media/usb2".
        if (path == mountPoint || (path.startsWith(mountPoint) && path.size() > mountPoint.size() &&
                                   path.at(mountPoint.size()) == u'/'))
            return true;
    }
    return false;
}

bool sysfsRemovable(quint32 major, quint32 minor) {
    const QByteArray device =
        "/sys/dev/block/" + QByteArray::number(major) + ':' + QByteArray::number(minor);
    // A partition has no flag of its own; its disk is the folder above it. The ".." is resolved by
    // the kernel through the symbolic link, which is why the path is not cleaned here.
    for (const char* relative : {"/removable", "/../removable"}) {
        const QByteArray path = device + relative;
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        char flag = 0;
        const ssize_t got = ::read(fd, &flag, 1);
        ::close(fd);
        // The first flag file that opens decides, even when reading it fails. A whole disk
        // therefore never gets as far as the parent folder; only a device without its own file
        // does.
        return got == 1 && flag == '1';
    }
    return false;
}

QList<DriveMount> currentMounts() {
    // A replacement reader returns mounts already classified, so neither the parser nor the sysfs
    // probe runs for it.
    if (readerOverride())
        return readerOverride()();
    return readLiveMounts();
}

void SetMountTableReader(MountTableReader reader) {
    readerOverride() = std::move(reader);
}

} // namespace DriveFilter
