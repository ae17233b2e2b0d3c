// Directory listings, paths and volumes.
#include "platform/system/directories.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using Names = std::vector<std::string>;

TEST(Directories, ListsThePicturesAsTheFileListShowsThem)
{
    test::TempDir dir;
    for (const char* name : {"c.Bmp", "a.bmp", "B.BMP", "d.png", ".h.bmp", "b.bmp", "x.bmpx", "r.bmp", "bmp", "ab.bmp",
                             "Zed.bmp", "_x.bmp", "\xC3\x84rger.bmp", "A.bmp"})
        test::writeFile(dir.file(name), std::string("x"));
    ::chmod(dir.file("r.bmp").c_str(), 0444);              // read-only files are listed
    ::mkdir(dir.file("e.bmp").c_str(), 0755);              // directories are not
    ::mkfifo(dir.file("pipe.bmp").c_str(), 0644);          // nor other kinds of files
    ::symlink("a.bmp", dir.file("link.bmp").c_str());      // a link to a file is a file
    ::symlink("e.bmp", dir.file("dirlink.bmp").c_str());   // a link to a directory is not
    ::symlink("nowhere", dir.file("broken.bmp").c_str());  // a broken link is nothing
    // Sorted by the names folded to lower case, byte by byte ("_" before
    // letters, bytes above ASCII after them), ties in byte order.
    EXPECT_EQ(listBitmapFiles(dir.path()), (Names{"_x.bmp", "A.bmp", "a.bmp", "ab.bmp", "B.BMP", "b.bmp", "c.Bmp",
                                                  "link.bmp", "r.bmp", "Zed.bmp", "\xC3\x84rger.bmp"}));
    EXPECT_TRUE(listBitmapFiles(dir.file("missing")).empty());
}

TEST(Directories, ListsTheSubdirectoriesInNameOrderWithoutHiddenOnes)
{
    test::TempDir dir;
    for (const char* name : {"b", "A", ".hidden", "c.bmp"}) ::mkdir(dir.file(name).c_str(), 0755);
    test::writeFile(dir.file("file"), std::string("x"));
    ::symlink("b", dir.file("link").c_str());         // a link to a directory is one
    ::symlink("file", dir.file("filelink").c_str());  // a link to a file is not
    ::mkfifo(dir.file("pipe").c_str(), 0644);
    EXPECT_EQ(listSubdirectories(dir.path()), (Names{"A", "b", "c.bmp", "link"}));
}

TEST(Directories, TellsDirectoriesFromFilesAndNothing)
{
    test::TempDir dir;
    test::writeFile(dir.file("f"), std::string("x"));
    EXPECT_TRUE(directoryExists(dir.path()));
    EXPECT_TRUE(canEnterDirectory(dir.path()));
    ::mkdir(dir.file("closed").c_str(), 0);  // closed also when the tests run as root
    EXPECT_TRUE(directoryExists(dir.file("closed")));
    EXPECT_FALSE(canEnterDirectory(dir.file("closed")));
    for (const std::string& path : {dir.file("f"), dir.file("missing"), std::string()}) {
        EXPECT_FALSE(directoryExists(path)) << path;
        EXPECT_FALSE(canEnterDirectory(path)) << path;
    }
}

TEST(Directories, GivesThePathFromTheRootDown)
{
    EXPECT_EQ(pathFromRoot("/"), Names{"/"});
    EXPECT_EQ(pathFromRoot("/home/u/Pictures"), (Names{"/", "/home", "/home/u", "/home/u/Pictures"}));
}

TEST(Directories, KnowsTheVolumesAndWhichHoldsADirectory)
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
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(currentDirectory(), cwd);
}

TEST(Directories, TheDriveBoxListsWhatAUserBrowsesAndNoPseudoFileSystems)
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
