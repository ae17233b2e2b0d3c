// The volumes the drive boxes list.
#include "platform/system/volumes.h"

#include <gtest/gtest.h>

namespace kelmorite {
namespace {

using Names = std::vector<std::string>;

TEST(Volumes, KnowsTheVolumesAndWhichHoldsADirectory)
{
    const auto volumes = mountedVolumes();
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.front(), "/");
    EXPECT_EQ(volumeOf("/"), "/");
    for (const auto& volume : volumes) {
        EXPECT_EQ(volumeOf(volume), volume);
        if (volume != "/") {
            EXPECT_EQ(volumeOf(volume + "/some/deeper/place"), volume);
        }
    }
    // A directory in a pseudo file system belongs to the listed volume above it.
    EXPECT_EQ(volumeOf("/proc/self"), "/");
}

TEST(Volumes, TheDriveBoxListsWhatAUserBrowsesAndNoPseudoFileSystems)
{
    const std::string mounts =
        "/dev/sda2 / ext4 rw 0 0\n"
        "proc /proc proc rw 0 0\n"
        "sysfs /sys sysfs rw 0 0\n"
        "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
        "devtmpfs /dev devtmpfs rw 0 0\n"
        "devpts /dev/pts devpts rw 0 0\n"
        "tmpfs /dev/shm tmpfs rw 0 0\n"
        "tmpfs /run tmpfs rw 0 0\n"
        "debugfs /sys/kernel/debug debugfs rw 0 0\n"
        "tracefs /sys/kernel/tracing tracefs rw 0 0\n"
        "securityfs /sys/kernel/security securityfs rw 0 0\n"
        "mqueue /dev/mqueue mqueue rw 0 0\n"
        "systemd-1 /proc/sys/fs/binfmt_misc autofs rw 0 0\n"
        "/dev/sda3 /home ext4 rw 0 0\n"
        "tmpfs /tmp tmpfs rw 0 0\n"
        "/dev/sdb1 /media/u/My\\040Stick vfat rw 0 0\n"
        "/dev/sdc1 /run/media/u/CARD exfat rw 0 0\n"
        "server:/export /mnt/nas nfs4 rw 0 0\n"
        "u@host: /srv/remote fuse.sshfs rw 0 0\n"
        "/dev/loop0 /snap/core/1 squashfs ro 0 0\n"
        "portal /run/user/1000/doc fuse.portal rw 0 0\n"
        "broken line\n"
        "tmpfs relative tmpfs rw 0 0\n";
    EXPECT_EQ(browsableVolumes(mounts, "/home/u"),
              (Names{"/", "/home", "/media/u/My Stick", "/mnt/nas", "/run/media/u/CARD", "/srv/remote", "/tmp"}));
    // A line of fewer than three fields names no volume, even at a user's place.
    EXPECT_EQ(browsableVolumes("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /mnt/usb\n", "/home/u"), Names{"/"});
    // A home directory on a volume of its own is listed wherever it is.
    EXPECT_EQ(browsableVolumes("/dev/sda1 / ext4 rw 0 0\nhome /run/home fuse.homed rw 0 0\n", "/run/home/u"),
              (Names{"/", "/run/home"}));
    const Names volumes{"/", "/home", "/mnt/nas"};
    EXPECT_EQ(nearestVolume(volumes, "/home/u/Pictures"), "/home");
    EXPECT_EQ(nearestVolume(volumes, "/homework"), "/");
    EXPECT_EQ(nearestVolume(volumes, "/mnt/nas"), "/mnt/nas");
}

}  // namespace
}  // namespace kelmorite
