// Looking at many files: from their open directory, and by one listing.
#include "platform/system/directory_entries.h"
#include "platform/system/file_finder.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

std::optional<FoundFile> statOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    return FoundFile{{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)}, S_ISDIR(info.st_mode)};
}

TEST(FileFinder, FindsWhatStatFindsWhateverThePathsOrder)
{
    test::TempDir dir;
    ::mkdir(dir.file("a").c_str(), 0755);
    ::mkdir(dir.file("b").c_str(), 0755);
    test::writeFile(dir.file("a/x.bmp"), std::string("x"));
    test::writeFile(dir.file("b/x.bmp"), std::string("y"));
    ::link(dir.file("a/x.bmp").c_str(), dir.file("b/hard.bmp").c_str());
    ::symlink("../a/x.bmp", dir.file("b/soft.bmp").c_str());
    ::symlink("gone", dir.file("b/dangling.bmp").c_str());
    ::symlink("a", dir.file("linked").c_str());
    char* const before = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    // Runs of one directory, a change, and back; relative, absolute, "..",
    // a directory through a link, a name alone, a root.
    const std::vector<std::string> paths{
        dir.file("a/x.bmp"),
        dir.file("a/missing"),
        dir.file("b/x.bmp"),
        dir.file("b/hard.bmp"),
        dir.file("b/soft.bmp"),
        dir.file("b/dangling.bmp"),
        dir.file("a/x.bmp"),
        "a/x.bmp",
        "b/../a/x.bmp",
        "linked/x.bmp",
        "missing/x.bmp",
        "missing/y.bmp",
        "a",
        "a/",
        "b",
        "/",
        "//",
        "",
        dir.file("linked"),
    };
    FileFinder finder;
    for (const std::string& path : paths) {
        const auto found = finder.find(path), expected = statOf(path);
        ASSERT_EQ(found.has_value(), expected.has_value()) << path;
        if (!found) continue;
        EXPECT_EQ(found->identity, expected->identity) << path;
        EXPECT_EQ(found->directory, expected->directory) << path;
    }
    EXPECT_EQ(::chdir(before), 0);
    std::free(before);
}

TEST(DirectoryEntries, TellsWhatIsThereAndWhoARegularFileIs)
{
    test::TempDir dir;
    test::writeFile(dir.file("x.bmp"), std::string("x"));
    ::symlink("x.bmp", dir.file("link.bmp").c_str());
    ::mkdir(dir.file("sub").c_str(), 0755);
    const DirectoryEntries entries(dir.path());

    EXPECT_TRUE(entries.look("missing.bmp").absent);
    EXPECT_TRUE(entries.look("X.bmp").absent);  // names are bytes
    const auto regular = entries.look("x.bmp");
    EXPECT_FALSE(regular.absent);
    // The temporary directory is on a file system whose listing gives inodes
    // (tmpfs or ext4 on the machines that run this); elsewhere the caller
    // looks at the file itself.
    if (regular.regular) {
        EXPECT_EQ(*regular.regular, statOf(dir.file("x.bmp"))->identity);
    }
    // A link or a directory is there, but only a look at it tells who it is.
    for (const char* name : {"link.bmp", "sub"}) {
        EXPECT_FALSE(entries.look(name).absent) << name;
        EXPECT_FALSE(entries.look(name).regular) << name;
    }
    // A directory that cannot be listed tells nothing.
    const DirectoryEntries none(dir.file("missing"));
    EXPECT_FALSE(none.look("x.bmp").absent);
    EXPECT_FALSE(none.look("x.bmp").regular);
}

TEST(DirectoryEntries, ManyNamesAreAllFoundAndOthersNot)
{
    test::TempDir dir;
    for (int i = 0; i < 3000; ++i) test::writeFile(dir.file("p" + std::to_string(i)), std::string());
    const DirectoryEntries entries(dir.path());
    for (int i = 0; i < 3000; ++i) {
        EXPECT_FALSE(entries.look("p" + std::to_string(i)).absent) << i;
        EXPECT_TRUE(entries.look("q" + std::to_string(i)).absent) << i;
    }
}

}  // namespace
}  // namespace kelmorite
