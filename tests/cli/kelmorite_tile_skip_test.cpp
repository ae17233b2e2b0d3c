// kelmorite-tile in re-runs, trees and shards: -n and -u skip what is done,
// --parents keeps the tree, and shards run at once share one directory.
#include "platform/picture/bmp_writer.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace kelmorite {
namespace {

using test::TempDir;

test::ProcessRun run(std::vector<std::string> arguments, const std::string& workingDirectory)
{
    arguments.insert(arguments.begin(), KELMORITE_TILE_BINARY);
    return test::runProcess(arguments, workingDirectory);
}

void writePicture(const std::string& path, std::uint8_t seed)
{
    Bitmap b(12, 9);
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x) b.setPixel(x, y, rgb(std::uint8_t(x * seed), std::uint8_t(y), seed));
    test::writeFile(path, encodeBmp32(b));
}

// What tells a rewritten file from one left alone.
struct Stamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const Stamp& o) const
    {
        return inode == o.inode && modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

Stamp stampOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return {info.st_ino, info.st_mtim};
}

// Sets the file's modification time seconds after the reference file's.
void touchAfter(const std::string& path, const std::string& reference, int seconds)
{
    timespec times[2] = {{0, UTIME_OMIT}, stampOf(reference).modified};
    times[1].tv_sec += seconds;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(KelmoriteTileSkip, NoClobberAndUpdateRewriteNothingUpToDate)
{
    TempDir dir;
    ::mkdir(dir.file("p").c_str(), 0755);
    ::mkdir(dir.file("out").c_str(), 0755);
    const char* const names[] = {"a", "b", "c"};
    for (std::uint8_t i = 0; i < 3; ++i) writePicture(dir.file(std::string("p/") + names[i] + ".bmp"), i + 1);
    ASSERT_EQ(run({"-t", "out", "p"}, dir.path()).status, 0);
    const auto tile = [&](const char* name) { return dir.file(std::string("out/") + name + "_1x1.Bmp"); };
    const Stamp before[] = {stampOf(tile("a")), stampOf(tile("b")), stampOf(tile("c"))};

    // Every tile exists and is newer than its picture: all are skipped.
    for (const char* option : {"-n", "--no-clobber", "-u", "--update", "-nu"}) {
        const test::ProcessRun again = run({option, "-t", "out", "p"}, dir.path());
        EXPECT_EQ(again.status, 0) << option << ": " << again.err;
        EXPECT_EQ(again.out,
                  "p/a.bmp -> out/a_1x1.Bmp (skipped)\np/b.bmp -> out/b_1x1.Bmp (skipped)\n"
                  "p/c.bmp -> out/c_1x1.Bmp (skipped)\n")
            << option;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(stampOf(tile(names[i])), before[i]) << option << " " << names[i];
    }
    EXPECT_EQ(run({"-q", "-u", "-t", "out", "p"}, dir.path()).out, "");

    // One picture changed since its tile: -u rewrites that one only; -n
    // still keeps it.
    writePicture(dir.file("p/b.bmp"), 9);
    touchAfter(dir.file("p/b.bmp"), tile("b"), 5);
    const test::ProcessRun kept = run({"-n", "-t", "out", "p/b.bmp"}, dir.path());
    EXPECT_EQ(kept.out, "p/b.bmp -> out/b_1x1.Bmp (skipped)\n");
    EXPECT_EQ(stampOf(tile("b")), before[1]);
    const test::ProcessRun updated = run({"-u", "-t", "out", "p"}, dir.path());
    EXPECT_EQ(updated.status, 0) << updated.err;
    EXPECT_EQ(updated.out,
              "p/a.bmp -> out/a_1x1.Bmp (skipped)\np/b.bmp -> out/b_1x1.Bmp\np/c.bmp -> out/c_1x1.Bmp (skipped)\n");
    EXPECT_EQ(stampOf(tile("a")), before[0]);
    EXPECT_EQ(stampOf(tile("c")), before[2]);
    EXPECT_FALSE(stampOf(tile("b")) == before[1]);
    // A tile as old as its picture is up to date too, as with cp -u.
    touchAfter(tile("b"), dir.file("p/b.bmp"), 0);
    EXPECT_EQ(run({"-u", "-t", "out", "p/b.bmp"}, dir.path()).out, "p/b.bmp -> out/b_1x1.Bmp (skipped)\n");

    // A missing tile is made under either option; with -n even a link whose
    // file is gone keeps its name.
    ::unlink(tile("c").c_str());
    ::unlink(tile("a").c_str());
    ASSERT_EQ(::symlink("gone", tile("a").c_str()), 0);
    const test::ProcessRun filled = run({"-n", "-t", "out", "p/a.bmp", "p/c.bmp"}, dir.path());
    EXPECT_EQ(filled.status, 0) << filled.err;
    EXPECT_EQ(filled.out, "p/a.bmp -> out/a_1x1.Bmp (skipped)\np/c.bmp -> out/c_1x1.Bmp\n");
    struct stat link {};
    EXPECT_EQ(::lstat(tile("a").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
}

TEST(KelmoriteTileSkip, ParentsKeepTheTreeBelowTheTargetDirectory)
{
    TempDir dir;
    for (const char* d : {"a", "a/b", "c"}) ::mkdir(dir.file(d).c_str(), 0755);
    writePicture(dir.file("a/b/x.bmp"), 1);
    writePicture(dir.file("c/x.bmp"), 2);
    writePicture(dir.file("y.bmp"), 3);
    const std::string absolute = dir.file("c/x.bmp");

    // The directories are made, the target directory too.
    const test::ProcessRun tree = run({"--parents", "-t", "out/new", "a/b/x.bmp", "c", "y.bmp", absolute}, dir.path());
    EXPECT_EQ(tree.status, 0) << tree.err;
    const std::string below = absolute.substr(1, absolute.rfind('/') - 1);
    EXPECT_EQ(tree.out,
              "a/b/x.bmp -> out/new/a/b/x_1x1.Bmp\nc/x.bmp -> out/new/c/x_1x1.Bmp\n"
              "y.bmp -> out/new/y_1x1.Bmp\n" +
                  absolute + " -> out/new/" + below + "/x_1x1.Bmp\n");
    EXPECT_EQ(test::readFile(dir.file("out/new/c/x_1x1.Bmp")),
              test::readFile(dir.file("out/new/" + below + "/x_1x1.Bmp")));
    EXPECT_NE(test::readFile(dir.file("out/new/a/b/x_1x1.Bmp")), test::readFile(dir.file("out/new/c/x_1x1.Bmp")));

    // A directory that cannot be made fails that picture.
    const test::ProcessRun notADirectory = run({"--parents", "-t", "out/new/y_1x1.Bmp", "c/x.bmp"}, dir.path());
    EXPECT_EQ(notADirectory.status, 1);
    EXPECT_EQ(notADirectory.err,
              "kelmorite-tile: c/x.bmp: Cannot create file \"out/new/y_1x1.Bmp/c/x_1x1.Bmp\". "
              "File exists\n");
}

// The local form of spreading a job: four shards of one list run at once
// into one directory, then again (a retry) with -n.
TEST(KelmoriteTileSkip, FourParallelShardsWithNoClobberMakeEveryTileTwice)
{
    TempDir dir;
    ::mkdir(dir.file("p").c_str(), 0755);
    ::mkdir(dir.file("out").c_str(), 0755);
    constexpr int kPictures = 40;
    std::string shards[4];
    for (int i = 0; i < kPictures; ++i) {
        const std::string name = "p/" + std::to_string(i) + ".bmp";
        writePicture(dir.file(name), std::uint8_t(i));
        shards[i % 4] += name + "\n";
    }
    for (int s = 0; s < 4; ++s) test::writeFile(dir.file("shard" + std::to_string(s)), shards[s]);
    const std::string command = std::string("for s in 0 1 2 3; do (") + KELMORITE_TILE_BINARY +
                                " -n -q -j 2 -t out --files-from shard$s; echo $? >status$s) & done; wait;"
                                " cat status0 status1 status2 status3";
    for (int round = 0; round < 2; ++round) {
        const test::ProcessRun shardRun = test::runProcess({"/bin/sh", "-c", command}, dir.path());
        EXPECT_EQ(shardRun.out, "0\n0\n0\n0\n") << "round " << round << ": " << shardRun.err;
        EXPECT_EQ(shardRun.err, "") << "round " << round;
        for (int i = 0; i < kPictures; ++i) {
            const std::string tile = dir.file("out/" + std::to_string(i) + "_1x1.Bmp");
            EXPECT_EQ(::access(tile.c_str(), F_OK), 0) << tile;
        }
    }
}

TEST(KelmoriteTileSkip, GnuParallelShardsOfATreeMakeEveryTileAndARetryOnlyWhatIsMissing)
{
    // The manual's form, run by GNU parallel itself: shards of a find list,
    // four at a time, into one directory with --parents. A second run, as a
    // retry after a crash that lost some tiles, makes only those.
    TempDir dir;
    std::vector<std::string> names;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "pictures/" + std::string(i % 3 == 0 ? "a" : "b/c") + "/" + std::to_string(i % 20) +
                                 (i % 2 == 0 ? ".bmp" : ".BMP");
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        ASSERT_EQ(test::runProcess({"/bin/mkdir", "-p", dir.file(name.substr(0, name.rfind('/')))}, "/").status, 0);
        writePicture(dir.file(name), std::uint8_t(i));
        names.push_back(name);
    }
    auto command = [](const std::string& report) {
        return "find pictures -iname '*.bmp' -print0 | parallel -0 -X -j 4 --will-cite -n 7 " KELMORITE_TILE_BINARY
               " -n " +
               report + " --parents -j 1 -t tiles; echo $?";
    };
    auto tileOf = [&](const std::string& name) {
        return dir.file("tiles/" + name.substr(0, name.rfind('.')) + "_1x1.Bmp");
    };
    const test::ProcessRun first = test::runProcess({"/bin/sh", "-c", command("-q")}, dir.path());
    EXPECT_EQ(first.out, "0\n") << first.err;
    EXPECT_EQ(first.err, "");
    for (const auto& name : names) EXPECT_EQ(::access(tileOf(name).c_str(), F_OK), 0) << name;

    // Every third tile lost; the others must not be written again.
    struct stat kept {};
    ASSERT_EQ(::stat(tileOf(names[1]).c_str(), &kept), 0);
    for (std::size_t i = 0; i < names.size(); i += 3) ASSERT_EQ(::unlink(tileOf(names[i]).c_str()), 0);
    const test::ProcessRun retry = test::runProcess({"/bin/sh", "-c", command("")}, dir.path());
    EXPECT_EQ(retry.err, "");
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = retry.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(retry.out.substr(at, end - at));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "0");
    lines.pop_back();
    const auto skipped =
        std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.ends_with(" (skipped)"); });
    EXPECT_EQ(lines.size(), names.size()) << retry.out;
    EXPECT_EQ(std::size_t(skipped), names.size() - (names.size() + 2) / 3) << retry.out;
    for (const auto& name : names) EXPECT_EQ(::access(tileOf(name).c_str(), F_OK), 0) << name;
    struct stat now {};
    ASSERT_EQ(::stat(tileOf(names[1]).c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, kept.st_ino) << "a tile that was there was written again";
    EXPECT_EQ(now.st_mtim.tv_nsec, kept.st_mtim.tv_nsec);
}

}  // namespace
}  // namespace kelmorite
