// Several kelmorite-tile runs at once into one directory, as pipelines start
// them: each run takes the tiles the others made, or that stood there, as
// tiles to replace, and none fails for the others' files.
#include "platform/picture/bmp_writer.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

namespace kelmorite {
namespace {

using test::TempDir;

constexpr int kPictures = 200;
constexpr int kRounds = 5;

void writePictures(const TempDir& dir)
{
    ::mkdir(dir.file("pictures").c_str(), 0755);
    for (int n = 0; n < kPictures; ++n) {
        Bitmap b(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) b.setPixel(x, y, rgb(std::uint8_t(n), std::uint8_t(x * 30), std::uint8_t(y)));
        test::writeFile(dir.file("pictures/p" + std::to_string(n) + ".bmp"), encodeBmp32(b));
    }
}

// Starts runs processes into tiles/ at once under a limit of 256 open files
// and prints the exit status of each, then the error lines of all.
test::ProcessRun runTogether(const TempDir& dir, int runs)
{
    std::string script = "ulimit -n 256 || exit 99; ";
    for (int r = 0; r < runs; ++r)
        script += "'" KELMORITE_TILE_BINARY "' -q -j 2 -t tiles pictures 2>err" + std::to_string(r) + " & p" +
                  std::to_string(r) + "=$!; ";
    for (int r = 0; r < runs; ++r) script += "wait $p" + std::to_string(r) + "; printf '%s ' $?; ";
    script += "cat err* >&2";
    return test::runProcess({"/bin/sh", "-c", script}, dir.path());
}

TEST(KelmoriteTileConcurrent, RunsIntoOneDirectoryAllSucceedEveryRound)
{
    TempDir dir;
    writePictures(dir);
    for (int round = 0; round < kRounds; ++round) {
        for (const bool empty : {true, false}) {
            // Into an empty directory: tiles appear while each run works. Into
            // the tiles of the round before: every one is replaced by all.
            if (empty) {
                ASSERT_EQ(test::runProcess({"/bin/rm", "-rf", "tiles"}, dir.path()).status, 0);
                ASSERT_EQ(::mkdir(dir.file("tiles").c_str(), 0755), 0);
            }
            const int runs = 2 + round % 2;
            const test::ProcessRun together = runTogether(dir, runs);
            std::string allSucceeded;
            for (int r = 0; r < runs; ++r) allSucceeded += "0 ";
            EXPECT_EQ(together.out, allSucceeded) << "round " << round << (empty ? ", empty" : ", old tiles");
            EXPECT_EQ(together.err, "");
            ASSERT_EQ(test::listNames(dir.file("tiles")).size(), std::size_t(kPictures));
        }
    }
}

}  // namespace
}  // namespace kelmorite
