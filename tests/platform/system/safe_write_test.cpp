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

        // The same size again needs no room: written where it stands.
        if (auto e = write(same, Bytes(18550, 'M')); !e.empty()) return "same size: " + e;
        if (auto e = expectContent(same, std::string(18550, 'M')); !e.empty()) return e;

        // The settings file: a key that still fits its block is written, one
        // that does not is refused with the file as it was.
        IniFile ini(settings);
        ini.writeString("Setup", "Directory_From", "/home/u/Pictures");
        const std::string kept = test::readText(settings);
        try {
            ini.writeString("Setup", "Directory_To", std::string(5000, 'd'));
            return "a settings write past the disk's end succeeded";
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

TEST(WriteBatch, FilesTakeTheirPlaceOnlyWhenTheBatchCommits)
{
    TempDir dir;
    const std::string fresh = dir.file("new.Bmp"), old = dir.file("old.Bmp"), linked = dir.file("linked.Bmp");
    test::writeFile(old, std::string("old content"));
    test::writeFile(linked, std::string("linked content"));
    ASSERT_EQ(::link(linked.c_str(), dir.file("second name").c_str()), 0);
    ::chmod(dir.file("second name").c_str(), 0644);
    test::writeFile(dir.file("read-only.Bmp"), std::string("kept"));
    ::chmod(dir.file("read-only.Bmp").c_str(), 0444);
    {
        WriteBatch batch;
        EXPECT_TRUE(batch.add(7, fresh, bytesOf("new")).done());
        EXPECT_TRUE(batch.add(8, old, bytesOf("replaced")).done());
        EXPECT_TRUE(batch.add(9, linked, bytesOf("in place")).done());  // written where it stands, at once
        const WriteOutcome refused = batch.add(10, dir.file("read-only.Bmp"), bytesOf("x"));
        EXPECT_EQ(refused.stage, WriteOutcome::Stage::Create);
        EXPECT_EQ(batch.pending(), 3u);
        // Until the commit, the old files are whole and the new one absent.
        EXPECT_EQ(test::readText(old), "old content");
        EXPECT_FALSE(fileExists(fresh));
        EXPECT_EQ(test::readText(linked), "in place");

        auto outcomes = batch.commit();
        std::sort(outcomes.begin(), outcomes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        ASSERT_EQ(outcomes.size(), 3u);
        for (const auto& [key, outcome] : outcomes) EXPECT_TRUE(outcome.done()) << key;
        EXPECT_EQ((std::vector<std::size_t>{outcomes[0].first, outcomes[1].first, outcomes[2].first}),
                  (std::vector<std::size_t>{7, 8, 9}));
        EXPECT_EQ(test::readText(fresh), "new");
        EXPECT_EQ(test::readText(old), "replaced");
        EXPECT_EQ(batch.pending(), 0u);

        // Dropped without a commit: nothing changes, nothing is left.
        EXPECT_TRUE(batch.add(11, old, bytesOf("never")).done());
        EXPECT_TRUE(batch.add(12, dir.file("never.Bmp"), bytesOf("never")).done());
    }
    EXPECT_EQ(test::readText(old), "replaced");
    EXPECT_EQ(test::listNames(dir.path()),
              (std::vector<std::string>{"linked.Bmp", "new.Bmp", "old.Bmp", "read-only.Bmp", "second name"}));
}

// The steps of a long batch: a file written before a step is put in place by
// it and given as done by the next, when its name is durable too; a file that
// cannot be put in place fails at the step that tries.
TEST(WriteBatch, AStepPlacesWhatWasWrittenBeforeItAndTheNextGivesItAsDone)
{
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("gone").c_str(), 0755), 0);
    const std::string first = dir.file("first.Bmp"), second = dir.file("second.Bmp"), third = dir.file("third.Bmp");
    auto keys = [](WriteBatch::Outcomes outcomes) {
        std::sort(outcomes.begin(), outcomes.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::string> seen;
        for (const auto& [key, outcome] : outcomes)
            seen.push_back(std::to_string(key) +
                           (outcome.done() ? "" : std::string(": ") + std::strerror(outcome.error)));
        return seen;
    };
    WriteBatch batch;
    ASSERT_TRUE(batch.add(1, first, bytesOf("one")).done());
    ASSERT_TRUE(batch.add(2, dir.file("gone/lost.Bmp"), bytesOf("lost")).done());
    ASSERT_EQ(::rmdir(dir.file("gone").c_str()), 0);  // its directory goes before the file is placed

    EXPECT_EQ(keys(batch.step()), (std::vector<std::string>{"2: No such file or directory"}));
    EXPECT_EQ(test::readText(first), "one");  // in place, not yet given
    EXPECT_EQ(batch.pending(), 1u);

    ASSERT_TRUE(batch.add(3, second, bytesOf("two")).done());
    EXPECT_EQ(keys(batch.step()), (std::vector<std::string>{"1"}));
    EXPECT_EQ(test::readText(second), "two");
    ASSERT_TRUE(batch.add(4, third, bytesOf("three")).done());
    EXPECT_FALSE(fileExists(third));
    EXPECT_EQ(batch.pending(), 2u);

    EXPECT_EQ(keys(batch.commit()), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(test::readText(third), "three");
    EXPECT_EQ(batch.pending(), 0u);
    EXPECT_TRUE(batch.step().empty());
    EXPECT_EQ(test::listNames(dir.path()), (std::vector<std::string>{"first.Bmp", "second.Bmp", "third.Bmp"}));
}

// The hidden-name fallback, for file systems without unnamed files.
TEST(TemporaryFile, AHiddenNameIsShortAndGoesWithTheFileOrItsPlacing)
{
    TempDir dir;
    int error = 0;
    {
        auto file = TemporaryFile::create(dir.path(), error, TemporaryNaming::Hidden);
        ASSERT_TRUE(file) << std::strerror(error);
        const auto names = test::listNames(dir.path());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind(".kelmorite-", 0), 0u);
        EXPECT_EQ(names[0].size(), 19u);
    }
    EXPECT_TRUE(test::listNames(dir.path()).empty()) << "dropped unplaced";

    for (const auto naming : {TemporaryNaming::Hidden, TemporaryNaming::UnnamedWherePossible}) {
        auto first = TemporaryFile::create(dir.path(), error, naming);
        ASSERT_TRUE(first);
        ASSERT_EQ(::write(first->fd(), "one", 3), 3);
        EXPECT_EQ(first->linkAs(dir.file("placed")), 0);
        auto second = TemporaryFile::create(dir.path(), error, naming);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->linkAs(dir.file("placed")), EEXIST);
        ASSERT_EQ(::write(second->fd(), "two", 3), 3);
        EXPECT_EQ(second->replace(dir.file("placed")), 0);
        first.reset();
        second.reset();
        EXPECT_EQ(test::readText(dir.file("placed")), "two");
        EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{"placed"});
        ::unlink(dir.file("placed").c_str());
    }
}

TEST(Interruption, ASignalRemovesHiddenNamesAndWaitsForAWriteInPlace)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        TempDir dir;
        const std::string report = test::inChild([&]() -> std::string {
            installInterruptionCleanup();
            int error = 0;
            auto file = TemporaryFile::create(dir.path(), error, TemporaryNaming::Hidden);
            if (!file) return "no temporary file";
            {
                const CriticalWrite critical;
                ::raise(signal);  // deferred until the write is whole
                test::writeFile(dir.file("finished"), std::string("whole"));
            }
            return "lived on after the signal";
        });
        EXPECT_EQ(report, "[child ended by signal " + std::to_string(signal) + "]");
        EXPECT_EQ(test::listNames(dir.path()), std::vector<std::string>{"finished"}) << signal;
    }
}

}  // namespace
}  // namespace kelmorite
