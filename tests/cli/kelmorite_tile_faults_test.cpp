// kelmorite-tile with one kind of system call failing every time, through
// the fault library of tests/faults: each row a fault that once broke a
// promise of the write path (a tile torn, lost, reported done unflushed, or a
// temporary file left unreported).
#include "platform/picture/bmp_writer.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using test::TempDir;

struct Case {
    const char* what;
    const char* faults;    // the fault library's chances: "0,call=1000" fails every such call
    mode_t oldMode;        // the old tile's permission bits (0: no old tile)
    bool linked;           // the old tile has a second hard link: it is written in place
    const char* expected;  // the error after "Cannot create file", or the error line's start
    const char* tile;      // what the tile holds after the run: "old", "new", "none" or "any"
};

// The tool on one picture whose old tile is given, under the fault library.
test::ProcessRun runUnderFaults(const TempDir& dir, const std::string& faults)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string script = "umask 022; LD_PRELOAD='" KELMORITE_FAULT_SHIM "' KELMORITE_FAULT_PREFIX='" +
                               dir.path() + "' KELMORITE_FAULT_PERMILLE='" + faults + "' ASAN_OPTIONS='" +
                               (asan != nullptr ? std::string(asan) + ":" : std::string()) +
                               "verify_asan_link_order=0' exec '" KELMORITE_TILE_BINARY "' -t tiles photo.bmp";
    return test::runProcess({"/bin/sh", "-c", script}, dir.path());
}

TEST(KelmoriteTileUnderFaults, EveryFailureLeavesTheTileWholeAndIsNamed)
{
    const Case cases[] = {
        {"taking over the old tile's mode fails: not written in place instead", "0,fchmod=1000", 0664, false,
         "Cannot create file \"tiles/photo_1x1.Bmp\". ", "old"},
        {"every sync fails: no tile is reported done", "0,syncfs=1000,fsync=1000", 0, false, "Stream write error",
         "none"},
        {"the rename and the removal of the temporary name fail: the name is reported", "0,rename=1000,unlink=1000",
         0644, false, "Cannot create file \"tiles/photo_1x1.Bmp\". ", "old"},
        {"a write in place fails halfway: the old bytes are put back", "0,pwrite=1000", 0644, true,
         "Stream write error", "old"},
        {"a write in place whose old bytes cannot be put back says so", "0,ftruncate=1000", 0644, true,
         "Stream write error The file \"tiles/photo_1x1.Bmp\" may be damaged. ", "any"},
    };
    Bitmap picture(40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) picture.setPixel(x, y, rgb(std::uint8_t(x * 6), std::uint8_t(y * 8), 90));
    for (const Case& c : cases) {
        TempDir dir;
        ASSERT_EQ(::mkdir(dir.file("tiles").c_str(), 0755), 0);
        test::writeFile(dir.file("photo.bmp"), encodeBmp32(picture));
        const std::string tile = dir.file("tiles/photo_1x1.Bmp");
        // Older and larger than the new tile, so that a torn write shows.
        const std::string old(30000, 'o');
        if (c.oldMode != 0) {
            test::writeFile(tile, old);
            ASSERT_EQ(::chmod(tile.c_str(), c.oldMode), 0);
            if (c.linked) {
                ASSERT_EQ(::link(tile.c_str(), dir.file("second name").c_str()), 0);
            }
        }

        const test::ProcessRun run = runUnderFaults(dir, c.faults);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(run.out, "") << c.what;
        const std::string line = "kelmorite-tile: photo.bmp: ";
        EXPECT_EQ(run.err.rfind(line + c.expected, 0), 0u) << c.what << "\n" << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << c.what << ": one line\n" << run.err;

        const std::string now = ::access(tile.c_str(), F_OK) == 0 ? test::readText(tile) : "none";
        const std::string expectedTile = c.tile;
        EXPECT_TRUE(expectedTile == "any" || (expectedTile == "old" ? now == old : now == expectedTile))
            << c.what << ": the tile holds " << now.size() << " bytes";
        EXPECT_TRUE(expectedTile != "old" || test::permissions(tile) == int(c.oldMode)) << c.what;
        EXPECT_TRUE(!c.linked || test::readText(dir.file("second name")) == now) << c.what << ": links part";

        // A temporary name left behind is one the error line names.
        for (const auto& name : test::listNames(dir.file("tiles"))) {
            const std::string named = "The temporary file \"tiles/" + name + "\" could not be removed";
            EXPECT_TRUE(name.rfind(".kelmorite-", 0) != 0 || run.err.find(named) != std::string::npos)
                << c.what << ": " << name << " left unreported\n"
                << run.err;
        }
    }
}

TEST(KelmoriteTileUnderFaults, APictureOpenedWhenFilesRunOutIsTriedAgain)
{
    // Every third opening of a picture fails with EMFILE (too many open
    // files), as when another part of the process holds them for a moment;
    // the tiles' own files never fail.
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("src").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("tiles").c_str(), 0755), 0);
    const int pictures = 40;
    for (int i = 0; i < pictures; ++i) {
        Bitmap picture(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) picture.setPixel(x, y, rgb(std::uint8_t(i), std::uint8_t(x * 30), 9));
        test::writeFile(dir.file("src/p" + std::to_string(i) + ".bmp"), encodeBmp32(picture));
    }
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string script =
        "LD_PRELOAD='" KELMORITE_FAULT_SHIM "' KELMORITE_FAULT_PREFIX='" + dir.file("src") +
        "' KELMORITE_FAULT_PERMILLE='0,open=333' KELMORITE_FAULT_OPEN_ERRNO=24 KELMORITE_FAULT_SEED=7 "
        "KELMORITE_FAULT_LOG='" +
        dir.file("log") + "' ASAN_OPTIONS='" + (asan != nullptr ? std::string(asan) + ":" : std::string()) +
        "verify_asan_link_order=0' exec '" KELMORITE_TILE_BINARY "' -q -j 2 -t tiles src";
    const test::ProcessRun run = test::runProcess({"/bin/sh", "-c", script}, dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(test::listNames(dir.file("tiles")).size(), std::size_t(pictures));
    const std::string log = test::readText(dir.file("log"));
    EXPECT_GE(std::count(log.begin(), log.end(), '\n'), pictures / 4) << "too few faults to show the retries";
    EXPECT_NE(log.find("EMFILE"), std::string::npos) << log;
}

}  // namespace
}  // namespace kelmorite
