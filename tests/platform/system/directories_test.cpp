// Directory listings.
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

}  // namespace
}  // namespace kelmorite
