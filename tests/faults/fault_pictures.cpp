// The fault tests' pictures and their fault-free tiles.
#include "tests/faults/fault_pictures.h"

#include "platform/picture/bmp_writer.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/rle_data.h"
#include "tests/support/temp_dir.h"
#include "tile/tile_file_name.h"

#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

namespace kelmorite::faults {
namespace {

using Random = std::mt19937;

// A remainder of the engine's output, whose sequence the standard fixes, so the pictures depend on
// the seed alone; the result is in [0, n): for n = 17, a draw of 40 gives 6.
int below(Random& random, int n) { return int(random() % std::uint32_t(n)); }

// Sides from a pixel to a few hundred, the tile's own sizes among them.
int side(Random& random)
{
    static const int sides[] = {1, 2, 3, 7, 16, 33, 67, 68, 69, 100, 138, 139, 140, 200, 257, 320, 480};
    return sides[below(random, int(std::size(sides)))];
}

std::vector<std::uint8_t> picture32(Random& random)
{
    // Width is drawn before height, and every later picture depends on how many draws came before,
    // so adding or reordering a draw changes the whole set.
    Bitmap bitmap(side(random), side(random));
    // The base shifts the gradients so that pictures of one size differ; the casts wrap, e.g. x =
    // 100 with base 10 gives 310, stored as 54.
    const auto base = std::uint8_t(random());
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            bitmap.setPixel(x, y, rgb(std::uint8_t(x * 3 + base), std::uint8_t(y * 5 + base), std::uint8_t(x ^ y)));
    return encodeBmp32(bitmap);
}

std::vector<std::uint32_t> palette(Random& random)
{
    // A full table of 256 entries, so every random index byte drawn below names a colour; the top
    // byte is cleared.
    std::vector<std::uint32_t> colours(256);
    for (auto& colour : colours) colour = std::uint32_t(random()) & 0xFFFFFF;
    return colours;
}

std::vector<std::uint8_t> picture8(Random& random)
{
    test::BmpFixture bmp;
    bmp.width = side(random);
    bmp.height = side(random);
    bmp.bitCount = 8;
    bmp.palette = palette(random);
    std::vector<std::vector<std::uint8_t>> rows(std::size_t(bmp.height),
                                                std::vector<std::uint8_t>(std::size_t(bmp.width)));
    for (auto& row : rows)
        for (auto& index : row) index = std::uint8_t(random());
    bmp.pixels = test::padRows(rows);
    // A negative height marks a top-down BMP; it is flipped only after the rows were sized from
    // the positive height, for about one picture in three.
    if (below(random, 3) == 0) bmp.height = -bmp.height;  // top-down
    return test::buildBmp(bmp);
}

std::vector<std::uint8_t> pictureRle8(Random& random)
{
    test::BmpFixture bmp;
    bmp.width = side(random);
    bmp.height = side(random);
    bmp.bitCount = 8;
    // Compression 1 is the BMP format's RLE8 coding; the run data comes from the same engine, so
    // it also advances the draws for later pictures.
    bmp.compression = 1;
    bmp.palette = palette(random);
    bmp.pixels = test::randomRunLengthData(random, false, bmp.width, bmp.height);
    return test::buildBmp(bmp);
}

std::vector<std::uint8_t> picture24(Random& random)
{
    test::BmpFixture bmp;
    bmp.width = side(random);
    bmp.height = side(random);
    std::vector<std::vector<std::uint8_t>> rows(std::size_t(bmp.height),
                                                std::vector<std::uint8_t>(std::size_t(bmp.width) * 3));
    for (auto& row : rows)
        for (auto& byte : row) byte = std::uint8_t(random());
    bmp.pixels = test::padRows(rows);
    if (below(random, 3) == 0) bmp.height = -bmp.height;
    return test::buildBmp(bmp);
}

// Broken files: each refused in its own way, or read as far as it goes.
constexpr const char* kBroken[] = {"badbitcount.bmp", "badheadersize.bmp", "badplanes.bmp", "badrle.bmp",
                                   "badwidth.bmp",    "pal8badindex.bmp",  "shortfile.bmp", "rletopdown.bmp"};

// A trailing newline gives no empty last line, and empty text gives no lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

}  // namespace

std::vector<Picture> makePictures(const Programs& programs, const std::string& directory)
{
    namespace fs = std::filesystem;
    // A fixed seed, so the set is the same on every run.
    Random random(20240611);
    std::vector<Picture> pictures;
    struct Kind {
        const char* name;
        int count;
        std::vector<std::uint8_t> (*make)(Random&);
    };
    const Kind kinds[] = {
        {"rgb32", 60, picture32}, {"pal8", 50, picture8}, {"rle8", 40, pictureRle8}, {"rgb24", 42, picture24}};
    for (const Kind& kind : kinds)
        for (int i = 0; i < kind.count; ++i) {
            Picture picture;
            // Numbering starts at 100: the 192 made pictures (60 + 50 + 40 + 42) are p100 to p291
            // and the eight broken files p292 to p299.
            picture.name = "p" + std::to_string(pictures.size() + 100) + "-" + kind.name + ".bmp";
            picture.bytes = kind.make(random);
            pictures.push_back(std::move(picture));
        }
    for (const char* broken : kBroken) {
        Picture picture;
        picture.name = "p" + std::to_string(pictures.size() + 100) + "-" + broken;
        picture.bytes = test::readFile(test::bmpsuiteDir("b") + "/" + broken);
        // Marked so that a missing tile for this picture is not taken as a failure below.
        picture.broken = true;
        pictures.push_back(std::move(picture));
    }

    // The tiles without faults, by the same program the faults are put to.
    const std::string sources = directory + "/src", tiles = directory + "/tiles";
    fs::create_directories(sources);
    fs::create_directories(tiles);
    std::map<std::string, Picture*> bySource;
    for (auto& picture : pictures) {
        test::writeFile(sources + "/" + picture.name, picture.bytes);
        // The expected tile name comes from the same naming function the tool is built on; only
        // the file name is kept.
        const std::string target = BuildTileFileName(tiles, sources + "/" + picture.name, TileName::Resized, 0);
        picture.tileName = fs::path(target).filename().string();
        // Keyed by the full source path, the form the parsing below expects before " -> " in each
        // output line.
        bySource[sources + "/" + picture.name] = &picture;
    }
    // No extra environment, so this run has no fault library; output and error output go to files
    // in the directory.
    Launch launch{{programs.tool, "--to", tiles, sources}, {}, directory, directory + "/out", directory + "/err"};
    const Ending ending = runProgram(launch);
    // Status 1 passes here; whether every good picture got a tile is checked after the output is
    // read.
    if (ending.status != 0 && ending.status != 1)
        throw std::runtime_error("the run without faults failed: " + describe(ending, launch));
    for (const auto& line : lines(test::readText(launch.outPath))) {
        const auto arrow = line.find(" -> ");
        // When no arrow is found, substr takes the whole line, and the check below throws for it
        // either way.
        const auto found = bySource.find(line.substr(0, arrow));
        if (arrow == std::string::npos || found == bySource.end())
            throw std::runtime_error("the run without faults printed: " + line);
        // The tile's bytes are read from the path after the four characters of " -> ".
        found->second->tile = test::readFile(line.substr(arrow + 4));
    }
    // Only pictures not marked broken must have a tile; the tool's error output goes into the
    // message.
    for (const auto& picture : pictures)
        if (!picture.tile && !picture.broken)
            throw std::runtime_error("the run without faults made no tile of " + picture.name + ":\n" +
                                     test::readText(launch.errPath));
    return pictures;
}

}  // namespace kelmorite::faults
