// Paths as text and the process's directories.
#include "platform/system/paths.h"

#include <gtest/gtest.h>

#include <utility>

#include <unistd.h>

namespace kelmorite {
namespace {

using Names = std::vector<std::string>;

TEST(Paths, SplitsAndJoinsPathsAtOneSlash)
{
    for (const auto& [path, directory] : std::vector<std::pair<std::string, std::string>>{
             {"/a/b.bmp", "/a"}, {"/b.bmp", "/"}, {"b.bmp", "."}, {"a/b", "a"}})
        EXPECT_EQ(directoryOf(path), directory) << path;
    for (const auto& [directory, joined] : std::vector<std::pair<std::string, std::string>>{
             {"/", "/n"}, {"/a", "/a/n"}, {"/a/", "/a/n"}, {"", "/n"}, {".", "./n"}})
        EXPECT_EQ(joinPath(directory, "n"), joined) << directory;
    EXPECT_TRUE(isWithin("/home/u", "/home"));
    EXPECT_TRUE(isWithin("/home", "/home"));
    EXPECT_TRUE(isWithin("/home", "/"));
    // isWithin compares whole path components: "/homework" is not within "/home", and a relative
    // path is never within anything.
    EXPECT_FALSE(isWithin("/homework", "/home"));
    EXPECT_FALSE(isWithin("relative", "/"));
}

TEST(Paths, GivesThePathFromTheRootDown)
{
    EXPECT_EQ(pathFromRoot("/"), Names{"/"});
    // Every ancestor is listed from "/" down, ending with the path itself.
    EXPECT_EQ(pathFromRoot("/home/u/Pictures"), (Names{"/", "/home", "/home/u", "/home/u/Pictures"}));
}

TEST(Paths, GivesTheCurrentDirectory)
{
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // The result is compared with getcwd's answer in a buffer of 4096 bytes.
    EXPECT_EQ(currentDirectory(), cwd);
}

}  // namespace
}  // namespace kelmorite
