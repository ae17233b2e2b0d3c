// File existence and deletion.
#include "platform/system/file_system.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

// fileExists follows a link to the file it names and answers true only for a file. A directory, a
// missing name and the empty path all give false, so it is not a test of any entry at all.
TEST(FileSystem, OnlyFilesExistAsFiles)
{
    test::TempDir dir;
    test::writeFile(dir.file("f.bmp"), std::string("x"));
    ::symlink("f.bmp", dir.file("link").c_str());
    EXPECT_TRUE(fileExists(dir.file("f.bmp")));
    EXPECT_TRUE(fileExists(dir.file("link")));
    EXPECT_FALSE(fileExists(dir.path()));
    EXPECT_FALSE(fileExists(dir.file("missing")));
    EXPECT_FALSE(fileExists(""));
}

TEST(FileSystem, DeletesFilesButNotReadOnlyOnesOrDirectories)
{
    test::TempDir dir;
    test::writeFile(dir.file("f.bmp"), std::string("x"));
    test::writeFile(dir.file("ro.bmp"), std::string("x"));
    ::chmod(dir.file("ro.bmp").c_str(), 0444);
    ::mkdir(dir.file("d").c_str(), 0755);
    EXPECT_TRUE(deleteFile(dir.file("f.bmp")).ok());
    // In a writable directory, unlink removes a read-only file. The EACCES here therefore comes
    // from deleteFile looking at the file's own mode bits first.
    EXPECT_EQ(deleteFile(dir.file("ro.bmp")).error, EACCES);  // also for root
    // A directory is reported with EISDIR and is left in place rather than removed.
    EXPECT_EQ(deleteFile(dir.file("d")).error, EISDIR);
    EXPECT_EQ(deleteFile(dir.file("missing")).error, ENOENT);
    // Only the one allowed deletion took effect: the refused file and the directory both remain.
    EXPECT_EQ(test::listNames(dir.path()), (std::vector<std::string>{"d", "ro.bmp"}));
}

}  // namespace
}  // namespace kelmorite
