// Safe whole-file writes: replaced or written in place, never refusing what a
// user may write, never changing more than the content, nothing lost on a
// full disk, no temporary file left behind.
#include "platform/system/safe_write.h"

#include "platform/system/file_system.h"
#include "platform/system/ini_file.h"
#include "platform/system/interruption.h"
#include "platform/system/temporary_file.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using test::TempDir;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

struct stat statOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info;
}

// "" when the write succeeded, otherwise where it stopped and why.
std::string write(const std::string& path, const Bytes& bytes)
{
    const WriteOutcome outcome = writeFileSafely(path, bytes);
    if (outcome.done()) return "";
    return std::string(outcome.stage == WriteOutcome::Stage::Create ? "create: " : "write: ") +
           std::strerror(outcome.error);
}

std::string expectContent(const std::string& path, const std::string& content)
{
    const std::string actual = test::readText(path);
    return actual == content ? "" : path + " holds \"" + actual.substr(0, 40) + "\"";
}

TEST(SafeWrite, ReplacesAFileInOneStepAndEveryLegalNameCanBeWritten)
{
    TempDir dir;
    // The longest names a file system allows must not fail for the sake of
    // a temporary name.
    for (const std::size_t length : {1u, 240u, 241u, 255u}) {
        const std::string path = dir.file(std::string(length, 'n'));
        ASSERT_EQ(write(path, bytesOf("first")), "") << length;
        const ino_t first = statOf(path).st_ino;
        ::chmod(path.c_str(), 0640);
        ASSERT_EQ(write(path, bytesOf("second, longer")), "") << length;
        EXPECT_EQ(test::readText(path), "second, longer");
        EXPECT_NE(statOf(path).st_ino, first) << "replaced, not rewritten";
        EXPECT_EQ(test::permissions(path), 0640);
        ::unlink(path.c_str());
    }
    EXPECT_TRUE(test::listNames(dir.path()).empty());
    EXPECT_EQ(write(dir.file(std::string(256, 'n')), bytesOf("x")), "create: File name too long");
}

TEST(SafeWrite, WritesInPlaceWhenReplacingWouldCutAHardLinkOrDropAnAccessList)
{
    TempDir dir;
    const std::string path = dir.file("tile.Bmp"), other = dir.file("other name.Bmp");
    test::writeFile(path, std::string("old content"));
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    const ino_t inode = statOf(path).st_ino;
    ASSERT_EQ(write(path, bytesOf("new")), "");
    EXPECT_EQ(test::readText(other), "new");
    EXPECT_EQ(statOf(path).st_ino, inode);
    EXPECT_EQ(test::listNames(dir.path()), (std::vector<std::string>{"other name.Bmp", "tile.Bmp"}));

    // An access list granting user 61001 read access, in the kernel's form.
    const std::string listed = dir.file("listed.Bmp");
    test::writeFile(listed, std::string("old"));
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    struct {
        std::uint32_t version = 2;
        Entry entries[5];
    } acl{2, {{1, 6, ~0u}, {2, 4, 61001}, {4, 4, ~0u}, {0x10, 4, ~0u}, {0x20, 4, ~0u}}};
    if (::setxattr(listed.c_str(), "system.posix_acl_access", &acl, sizeof acl, 0) != 0) {
        ADD_FAILURE() << "the test directory's file system takes no access lists: " << std::strerror(errno);
        return;
    }
    const ino_t listedInode = statOf(listed).st_ino;
    ASSERT_EQ(write(listed, bytesOf("new content")), "");
    EXPECT_EQ(statOf(listed).st_ino, listedInode);
    EXPECT_GT(::getxattr(listed.c_str(), "system.posix_acl_access", nullptr, 0), 0);
    EXPECT_EQ(test::readText(listed), "new content");
}

TEST(SafeWrite, ANormalUserWritesHisFileWhereTheDirectoryRefusesNewFiles)
{
    TempDir dir;
    const std::string locked = dir.file("locked");
    ::mkdir(locked.c_str(), 0755);
    const std::string path = locked + "/Kelmor.ini";
    test::writeFile(path, std::string("[Setup]\r\nKey=old value\r\n"));
    ::chmod(path.c_str(), 0666);
    ::chmod(locked.c_str(), 0555);  // no new files, for the owner too
    ::chmod(dir.path().c_str(), 0755);
    const std::string report = test::asNormalUser(test::kOtherUser, test::kOtherGroup, [&]() -> std::string {
        // Longer, then shorter: both fit where the file stands.
        if (auto e = write(path, bytesOf("[Setup]\r\nKey=a much longer value than before\r\n")); !e.empty()) return e;
        if (auto e = write(path, bytesOf("[Setup]\r\nK=1\r\n")); !e.empty()) return e;
        if (auto e = write(locked + "/new.Bmp", bytesOf("x")); e != "create: Permission denied")
            return "new file: " + e;
        return expectContent(path, "[Setup]\r\nK=1\r\n");
    });
    EXPECT_EQ(report, "");
    EXPECT_EQ(test::listNames(locked), std::vector<std::string>{"Kelmor.ini"});
}

TEST(SafeWrite, AnotherUsersFileKeepsItsOwnerAndGroup)
{
    if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to give files to other users (CI runs as root)";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);
    // Root replaces, and gives the new file the old owner and group.
    const std::string owned = dir.file("owned.Bmp");
    test::writeFile(owned, std::string("old"));
    ASSERT_EQ(::chown(owned.c_str(), test::kOtherUser, test::kOtherGroup), 0);
    ASSERT_EQ(write(owned, bytesOf("by root")), "");
    EXPECT_EQ(statOf(owned).st_uid, test::kOtherUser);
    EXPECT_EQ(statOf(owned).st_gid, test::kOtherGroup);

    // A member of the file's group may write it but not own a copy of it:
    // written in place, the owner stays.
    const std::string shared = dir.file("Kelmor.ini");
    test::writeFile(shared, std::string("old"));
    ASSERT_EQ(::chown(shared.c_str(), test::kThirdUser, test::kOtherGroup), 0);
    ::chmod(shared.c_str(), 0664);
    const ino_t inode = statOf(shared).st_ino;
    EXPECT_EQ(test::asNormalUser(
                  test::kOtherUser, test::kOtherGroup + 1, [&] { return write(shared, bytesOf("by a group member")); },
                  test::kOtherGroup),
              "");
    EXPECT_EQ(test::readText(shared), "by a group member");
    EXPECT_EQ(statOf(shared).st_uid, test::kThirdUser);
    EXPECT_EQ(statOf(shared).st_gid, test::kOtherGroup);
    EXPECT_EQ(statOf(shared).st_ino, inode);
    EXPECT_EQ(test::listNames(dir.path()), (std::vector<std::string>{"Kelmor.ini", "owned.Bmp"}));
}

TEST(SafeWrite, AFullDiskLeavesEveryTileAndTheSettingsFileAsTheyWereAndNoTemporaryFile)
{
    TempDir dir;
    const std::string disk = dir.file("disk");
    ::mkdir(disk.c_str(), 0777);
    const std::string report = test::onSmallTmpfs(disk, 200, [&]() -> std::string {
        const std::string small = disk + "/small.Bmp", linked = disk + "/linked.Bmp", same = disk + "/same.Bmp";
        const std::string small2(18550, 's'), same2(18550, 'm'), link2(18550, 'l');
        for (const auto& [path, content] : {std::pair{small, small2}, {same, same2}, {linked, link2}})
            if (auto e = write(path, bytesOf(content)); !e.empty()) return "setup: " + e;
        if (::link(linked.c_str(), (disk + "/second name").c_str()) != 0) return "no link";
        const std::string settings = disk + "/Kelmor.ini";
        if (auto e = write(settings, bytesOf("[Setup]\r\nSave_With_Background=0\r\n")); !e.empty()) return e;
        // Fill the disk to the last byte.
        const Bytes block(4096, 'f');
        for (int i = 0; write(disk + "/filler" + std::to_string(i), block).empty(); ++i) {}
        for (int i = 0; write(disk + "/crumb" + std::to_string(i), Bytes(1, 'c')).empty(); ++i) {}

        const Bytes bigger(77338, 'B');
        struct Case {
            const char* what;
            std::string path;
        };
        for (const Case& c : {Case{"a new file", disk + "/new.Bmp"}, Case{"a replaced file", small},
                              Case{"a file written in place", linked}})
            if (auto e = write(c.path, bigger); e != "write: No space left on device")
                return std::string(c.what) + ": " + e;
        for (const auto& [path, content] : {std::pair{small, small2}, {same, same2}, {linked, link2}})
            if (auto e = expectContent(path, content); !e.empty()) return e;
        if (::access((disk + "/new.Bmp").c_str(), F_OK) == 0) return "new.Bmp was left";

        // A full disk is that write's failure, also for a file of the same
        // size and for the settings file: nothing is written in place for it.
        if (auto e = write(same, Bytes(18550, 'M')); e != "write: No space left on device") return "same size: " + e;
        if (auto e = expectContent(same, same2); !e.empty()) return e;
        const std::string kept = test::readText(settings);
        try {
            IniFile(settings).writeString("Setup", "Directory_To", "/home/u/Tiles");
            return "a settings write on a full disk succeeded";
        } catch (const std::exception& e) {
            if (e.what() != "Unable to write to " + settings) return e.what();
        }
        if (auto e = expectContent(settings, kept); !e.empty()) return e;
        for (const auto& name : test::listNames(disk))
            if (name[0] == '.') return "temporary file left: " + name;
        return "";
    });
    EXPECT_EQ(report, "");
}

// A file written in place whose write fails once its old bytes may have
// changed (here: a file size limit cuts the write short) gets its old bytes
// back, under every name; so does a settings file.
TEST(SafeWrite, AWriteInPlaceThatFailsHalfwayPutsTheOldBytesBack)
{
    TempDir dir;
    const std::string tile = dir.file("photo_1x1.Bmp"), settings = dir.file("Kelmor.ini");
    const std::string oldTile(18550, 'o');
    const std::string oldSettings = "[Other]\r\nKeep=this\r\n[Setup]\r\nDirectory_To=/old\r\n";
    test::writeFile(tile, oldTile);
    test::writeFile(settings, oldSettings);
    ASSERT_EQ(::link(tile.c_str(), dir.file("second name").c_str()), 0);
    ASSERT_EQ(::link(settings.c_str(), dir.file("Kelmor.ini.shared").c_str()), 0);
    const std::string report = test::inChild([&]() -> std::string {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{40960, 40960};  // ulimit -f 40
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return "no size limit";
        if (auto e = write(tile, Bytes(77338, 'n')); e != "write: File too large") return "tile: " + e;
        try {
            IniFile(settings).writeString("Setup", "Directory_To", std::string(2047, 'd') + std::string(39000, ' '));
            return "a settings write past the size limit succeeded";
        } catch (const std::exception& e) {
            if (e.what() != "Unable to write to " + settings) return e.what();
        }
        return "";
    });
    EXPECT_EQ(report, "");
    EXPECT_TRUE(test::readText(tile) == oldTile) << "the tile holds " << test::readText(tile).size() << " bytes";
    EXPECT_TRUE(test::readText(dir.file("second name")) == oldTile);
    EXPECT_EQ(statOf(tile).st_ino, statOf(dir.file("second name")).st_ino);
    EXPECT_EQ(test::readText(settings), oldSettings);
    EXPECT_EQ(test::readText(dir.file("Kelmor.ini.shared")), oldSettings);
}

// A link is written through only where the kernel's protected_symlinks rule
// would follow it: in a sticky directory everyone may write (such as /tmp),
// a link planted by another user must not point our write at a file of ours.
TEST(SafeWrite, ALinkIsFollowedOnlyWhereTheKernelWouldFollowIt)
{
    if (!test::runningAsRoot()) GTEST_SKIP() << "needs root to give links to other users (CI runs as root)";
    struct Case {
        const char* what;
        mode_t directoryMode;
        uid_t directoryOwner, linkOwner;
        bool followed;
    };
    const uid_t other = test::kOtherUser, root = 0;
    const Case cases[] = {
        {"another user's link in a sticky shared directory", 01777, root, other, false},
        {"our own link in a sticky shared directory", 01777, root, root, true},
        {"the directory owner's link in a sticky shared directory", 01777, other, other, true},
        {"another user's link in a shared directory without the sticky bit", 0777, root, other, true},
        {"another user's link in a sticky directory only its owner writes", 01755, root, other, true},
    };
    for (const Case& c : cases) {
        TempDir dir, mine;
        const std::string shared = dir.file("shared"), victim = mine.file("my file");
        ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.directoryOwner, 0), 0);
        ASSERT_EQ(::chmod(shared.c_str(), c.directoryMode), 0);
        test::writeFile(victim, std::string("mine"));
        const std::string link = shared + "/photo_1x1.Bmp";
        ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0), 0);

        EXPECT_EQ(write(link, bytesOf("tile")), c.followed ? "" : "create: Permission denied") << c.what;
        EXPECT_EQ(test::readText(victim), c.followed ? "tile" : "mine") << c.what;
        struct stat info {};
        EXPECT_EQ(::lstat(link.c_str(), &info), 0);
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << c.what << ": the link stays a link";
        EXPECT_EQ(test::listNames(shared), std::vector<std::string>{"photo_1x1.Bmp"}) << c.what;
    }
}

// A link whose file is gone is not written through: that would create a file
// wherever the link points.
TEST(SafeWrite, ALinkWhoseFileIsGoneIsRefused)
{
    TempDir dir;
    const std::string link = dir.file("photo_1x1.Bmp");
    ASSERT_EQ(::symlink(dir.file("gone/elsewhere.Bmp").c_str(), link.c_str()), 0);
    ASSERT_EQ(::symlink("photo_1x1.Bmp", dir.file("chain.Bmp").c_str()), 0);
    EXPECT_EQ(write(link, bytesOf("tile")), "create: File exists");
    EXPECT_EQ(write(dir.file("chain.Bmp"), bytesOf("tile")), "create: File exists");
    ASSERT_EQ(::symlink("loop.Bmp", dir.file("loop.Bmp").c_str()), 0);
    EXPECT_EQ(write(dir.file("loop.Bmp"), bytesOf("tile")), "create: Too many levels of symbolic links");
    EXPECT_EQ(test::listNames(dir.path()), (std::vector<std::string>{"chain.Bmp", "loop.Bmp", "photo_1x1.Bmp"}));
}

}  // namespace
}  // namespace kelmorite
