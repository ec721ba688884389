/*
 * Takes a fixed mount table through the steps of DriveFilter: parseMountInfo turns the text into
 * entries, classify gives each a kind with the help of a removable-device callback,
 * hiddenMountPoints picks the mounts two switches hide, and isHidden tests a path against that
 * list. A fake callback keeps these results independent of the machine's own drives. Only the last
 * test reads the live table, after putting back the reader it had replaced.
 */
#include "components/drives/mounts/DriveFilter.h"

#include <QMap>
#include <QPair>

#include <gtest/gtest.h>

using DriveFilter::DriveKind;

namespace {

// A mount table as the kernel writes it: optional fields before "-", octal escapes in paths.
const QByteArray mountInfo = "22 28 0:21 / /proc rw,relatime shared:12 - proc proc rw\n"
                             "28 1 259:2 / / rw,relatime shared:1 - ext4 /dev/nvme0n1p2 rw\n"
                             "40 28 8:17 / /media/me/USB\\040STICK rw,nosuid shared:100 master:3"
                             " - vfat /dev/sdb1 rw,uid=1000\n"
                             "41 28 11:0 / /media/me/DVD ro,relatime - iso9660 /dev/sr0 ro\n"
                             "42 28 8:33 / /mnt/backup rw,relatime - ext4 /dev/sdc1 rw\n"
                             "43 28 7:0 / /mnt/image ro - udf /dev/loop0 ro\n"
                             "44 28 8:48 / /mnt/disk rw - ext4 /dev/sdd rw\n"
                             "not a mount line\n"
                             "45 28 8:65 / /mnt/broken rw no-dash-here ext4 /dev/sde1 rw\n";

// sdb (8:16) and its partition, the whole disk sdd (8:48), the DVD and the root disk are
// removable; sdc (8:32) is not.
bool fakeRemovable(quint32 major, quint32 minor) {
    // The pairs match the third field of the mount lines, so 8:17 is /dev/sdb1 and 259:2 the root
    // partition.
    static const QList<QPair<quint32, quint32>> removable = {{8, 17}, {8, 48}, {11, 0}, {259, 2}};
    return removable.contains(qMakePair(major, minor));
}

TEST(DriveFilter, ParsesMountInfoFields) {
    const QList<DriveFilter::MountEntry> mounts = DriveFilter::parseMountInfo(mountInfo);
    // Nine lines go in and seven come out: the line that is no mount and the one without the "-"
    // separator are dropped.
    ASSERT_EQ(mounts.size(), 7);
    EXPECT_EQ(mounts.at(0).mountPoint, "/proc");
    EXPECT_EQ(mounts.at(0).major, 0u);
    // The kernel writes a space in a path as the octal escape \040, which has to be decoded.
    EXPECT_EQ(mounts.at(2).mountPoint, "/media/me/USB STICK");
    EXPECT_EQ(mounts.at(2).major, 8u);
    EXPECT_EQ(mounts.at(2).minor, 17u);
    // This line has two optional fields before the "-" and the DVD line has none, so type and
    // source cannot be taken from a fixed column.
    EXPECT_EQ(mounts.at(2).fsType, "vfat");
    EXPECT_EQ(mounts.at(2).source, "/dev/sdb1");
    EXPECT_EQ(mounts.at(3).source, "/dev/sr0");
}

TEST(DriveFilter, ClassifiesEachMount) {
    const QList<DriveFilter::DriveMount> kinds =
        DriveFilter::classify(DriveFilter::parseMountInfo(mountInfo), fakeRemovable);
    // The result keeps the order of the table, and the comparison depends on it.
    const QList<DriveFilter::DriveMount> expected = {
        {"/proc", DriveKind::Fixed},
        {"/", DriveKind::Removable},
        {"/media/me/USB STICK", DriveKind::Removable},
        {"/media/me/DVD", DriveKind::Optical}, // removable flag too, but a CD drive first
        {"/mnt/backup", DriveKind::Fixed},
        {"/mnt/image", DriveKind::Optical},  // udf file system
        {"/mnt/disk", DriveKind::Removable}, // whole disk without partitions
    };
    EXPECT_EQ(kinds, expected);
}

TEST(DriveFilter, SwitchesHideTheirMountPoints) {
    const QList<DriveFilter::DriveMount> kinds =
        DriveFilter::classify(DriveFilter::parseMountInfo(mountInfo), fakeRemovable);
    struct Case {
        const char* name;
        bool removable;
        bool cdrom;
        QStringList hidden;
    };
    // The root mount is classified as removable, yet it is missing from the lists where removable
    // is false. The hidden paths are expected in sorted order, not table order: the DVD comes
    // before the USB stick, though its line comes after.
    const Case cases[] = {
        {"both shown", true, true, {}},
        {"removable hidden", false, true, {"/media/me/USB STICK", "/mnt/disk"}},
        {"cdrom hidden", true, false, {"/media/me/DVD", "/mnt/image"}},
        {"both hidden (root stays)",
         false,
         false,
         {"/media/me/DVD", "/media/me/USB STICK", "/mnt/disk", "/mnt/image"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveFilter::hiddenMountPoints(kinds, c.removable, c.cdrom), c.hidden) << c.name;
}

TEST(DriveFilter, PathsBelowAHiddenMountPointAreHidden) {
    const QStringList hidden = {"/media/me/USB STICK", "/mnt/disk"};
    struct Case {
        const char* path;
        bool hidden;
    };
    const Case cases[] = {
        {"/media/me/USB STICK", true},
        {"/media/me/USB STICK/photos/2024", true},
        {"/media/me/USB STICK2", false}, // same prefix, another folder
        {"/media/me", false},
        {"/mnt/disk/x", true},
        {"/", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DriveFilter::isHidden(c.path, hidden), c.hidden) << c.path;
    // With nothing hidden, even a path that was hidden above stays visible.
    EXPECT_FALSE(DriveFilter::isHidden("/mnt/disk", {}));
}

TEST(DriveFilter, ReaderCanBeReplacedAndRestored) {
    // The reader is shared by the whole process; without the reset to an empty function below,
    // later callers would go on seeing "/fake".
    DriveFilter::SetMountTableReader([] {
        return QList<DriveFilter::DriveMount>{{"/fake", DriveKind::Optical}};
    });
    EXPECT_EQ(DriveFilter::currentMounts(),
              (QList<DriveFilter::DriveMount>{{"/fake", DriveKind::Optical}}));
    DriveFilter::SetMountTableReader({});
    // The live table of any Linux system has its root mount.
    bool hasRoot = false;
    for (const DriveFilter::DriveMount& mount : DriveFilter::currentMounts())
        hasRoot = hasRoot || mount.mountPoint == "/";
    EXPECT_TRUE(hasRoot);
}

} // namespace
