// The sampled reader against the full decode: the same pixels wherever drawing
// samples, the same errors, and samples that outlive the file.
#include "platform/picture/sampled_picture.h"

#include "platform/picture/picture_errors.h"
#include "platform/picture/reference_decode.h"
#include "platform/picture/stretch_draw.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/memory_limit.h"
#include "tests/support/noisy_bmp.h"
#include "tests/support/rle_data.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_rows.h"
#include "tests/support/window_grids.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include <fcntl.h>
#include <unistd.h>

namespace kelmorite {
namespace {

using Bytes = std::vector<std::uint8_t>;

// "read", or the error's text and, for a refusal, the check that refused.
std::string outcome(const std::function<void()>& read)
{
    try {
        read();
    } catch (const BmpError& e) {
        return std::string(e.what()) + " (" + e.reason() + ")";
    } catch (const std::exception& e) {
        return e.what();
    }
    return "read";
}

Bitmap drawn(const PixelSource& source, const SampleGrid& grid)
{
    Bitmap out(grid.width, grid.height, kWhite);
    stretchDraw(out, {0, 0, grid.width, grid.height}, source);
    return out;
}

// The top-left corner of a picture, as a view at its own size shows it.
Bitmap cornerOf(const Bitmap& full, int width, int height)
{
    Bitmap corner(std::min(width, full.width()), std::min(height, full.height()));
    for (int y = 0; y < corner.height(); ++y)
        for (int x = 0; x < corner.width(); ++x) corner.setPixel(x, y, full.pixel(x, y));
    return corner;
}

// The corner read alone, at the target view's size and at odd sizes.
void expectSameCorner(const Bytes& bytes, const Bitmap& full, const std::string& name)
{
    for (const auto& [w, h] : {std::pair{139, 139}, std::pair{1, 1000}, std::pair{1000, 2}}) {
        MemoryByteSource source(bytes);
        ASSERT_TRUE(SampledPicture::readCorner(source, w, h) == cornerOf(full, w, h))
            << name << ", corner " << w << " x " << h;
    }
}

// Every grid, at two display scales, drawn from both readers; and the corner.
void expectSameDrawing(const Bytes& bytes, const std::string& name)
{
    const Bitmap full = referenceDecode(bytes);
    expectSameCorner(bytes, full, name);
    for (const double ratio : {1.0, 2.0}) {
        const auto grids = test::windowGrids(ratio);
        MemoryByteSource source(bytes);
        const SampledPicture sampled = SampledPicture::read(source, grids);
        ASSERT_EQ(sampled.width(), full.width()) << name;
        ASSERT_EQ(sampled.height(), full.height()) << name;
        for (const auto& grid : grids)
            ASSERT_TRUE(drawn(sampled, grid) == drawn(full, grid))
                << name << " at " << grid.width << " x " << grid.height;
    }
}

// Each suite file: the same refusal as the full decode, or the same drawing.
class SuiteFileSampled : public ::testing::TestWithParam<test::SuiteFile> {};

TEST_P(SuiteFileSampled, ReadsLikeTheFullDecode)
{
    const Bytes bytes = test::readFile(GetParam().path());
    const std::string full = outcome([&] { referenceDecode(bytes); });
    MemoryByteSource source(bytes);
    const auto grids = test::windowGrids();
    ASSERT_EQ(outcome([&] { SampledPicture::read(source, grids); }), full);
    ASSERT_EQ(outcome([&] { SampledPicture::readCorner(source, 139, 139); }), full) << "the corner";
    if (full == "read") expectSameDrawing(bytes, GetParam().key());
}

INSTANTIATE_TEST_SUITE_P(Suite, SuiteFileSampled, ::testing::ValuesIn(test::suiteFiles({"g", "q", "b", "x"})),
                         test::suiteRowName);

// Every length of a cut file, for small pictures of each depth and coding.
class CutSuiteFileSampled : public ::testing::TestWithParam<test::SuiteFile> {};

TEST_P(CutSuiteFileSampled, ReadsLikeTheFullDecodeAtEveryCut)
{
    const Bytes whole = test::readFile(GetParam().path());
    for (std::size_t length = 1; length < whole.size(); length += 97) {
        const Bytes cut(whole.begin(), whole.begin() + std::ptrdiff_t(length));
        const std::string full = outcome([&] { referenceDecode(cut); });
        MemoryByteSource source(cut);
        const auto grids = test::windowGrids();
        ASSERT_EQ(outcome([&] { SampledPicture::read(source, grids); }), full) << "cut at " << length;
        ASSERT_EQ(outcome([&] { SampledPicture::readCorner(source, 139, 139); }), full) << "corner cut at " << length;
        if (full == "read") expectSameDrawing(cut, GetParam().key() + " cut at " + std::to_string(length));
    }
}

INSTANTIATE_TEST_SUITE_P(Suite, CutSuiteFileSampled,
                         ::testing::Values(test::SuiteFile{"g", "pal1.bmp"}, test::SuiteFile{"g", "pal4.bmp"},
                                           test::SuiteFile{"g", "pal4rle.bmp"}, test::SuiteFile{"g", "pal8rle.bmp"},
                                           test::SuiteFile{"g", "rgb16.bmp"}, test::SuiteFile{"g", "rgb24.bmp"},
                                           test::SuiteFile{"g", "rgb32bf.bmp"},
                                           test::SuiteFile{"g", "pal8topdown.bmp"}),
                         test::suiteRowName);

// The rows above come from the folders: an empty folder would give no rows.
TEST(SampledPicture, TheSuiteFoldersHoldTheirFiles) { EXPECT_GE(test::bmpsuiteFiles("g").size(), 27u); }

TEST(SampledPicture, NoBytesGiveAnEmptyPicture)
{
    MemoryByteSource empty(std::span<const std::uint8_t>{});
    EXPECT_TRUE(SampledPicture::read(empty, test::windowGrids()).empty());
}

TEST(SampledPicture, DrawsLikeTheFullDecodeForTheGeneratedFiles)
{
    for (const char* name : {"rgb24_1000", "pal8_4000", "rle8_4000", "bf32_4000"})
        expectSameDrawing(test::makeNoisyBmp(name), name);
}

TEST(SampledPicture, DrawsLikeTheFullDecodeForRandomRunLengthData)
{
    std::mt19937 random(20240611);
    for (const bool four : {false, true}) {
        for (const auto& [width, height] : {std::pair{300, 240}, std::pair{997, 3}, std::pair{5, 600}}) {
            test::BmpFixture f;
            f.width = width;
            f.height = height;
            f.bitCount = four ? 4 : 8;
            f.compression = four ? 2 : 1;
            for (int i = 0; i < (four ? 16 : 256); ++i) f.palette.push_back(std::uint32_t(random()) & 0xFFFFFF);
            f.pixels = test::randomRunLengthData(random, four, width, height);
            expectSameDrawing(test::buildBmp(f), std::string(four ? "RLE4 " : "RLE8 ") + std::to_string(width) + " x " +
                                                     std::to_string(height));
        }
    }
}

// Rows wider than one read are read in groups of columns; the pixels come out
// as the full decode gives them, at every depth's packing of pixels in bytes.
TEST(SampledPicture, ReadsRowsWiderThanOneReadLikeTheFullDecode)
{
    std::mt19937 random(7);
    struct Case {
        int bits, width, height;
    };
    for (const Case c : {Case{1, 9'000'001, 1}, Case{4, 2'500'003, 1}, Case{24, 700'001, 2}, Case{32, 600'000, 3}}) {
        test::BmpFixture f;
        f.width = c.width;
        f.height = c.height;
        f.bitCount = std::uint16_t(c.bits);
        if (c.bits <= 8)
            for (int i = 0; i < (1 << c.bits); ++i) f.palette.push_back(std::uint32_t(random()) & 0xFFFFFF);
        f.pixels.resize((std::size_t(c.width) * std::size_t(c.bits) + 31) / 32 * 4 * std::size_t(c.height));
        for (auto& byte : f.pixels) byte = std::uint8_t(random());
        expectSameDrawing(test::buildBmp(f), std::to_string(c.bits) + " bits, " + std::to_string(c.width) + " wide");
    }
}

// A picture of 2^31 - 1 x 1 pixels at 32 bits: an 8 GB sparse file, of which
// the reader must only ever hold small pieces.
TEST(SampledPicture, ReadsAPictureOfEightGigabytesInSmallPieces)
{
    test::TempDir dir;
    const std::string path = dir.file("wide.bmp");
    test::BmpFixture f;
    f.width = INT32_MAX;
    f.height = 1;
    f.bitCount = 32;
    const Bytes headers = test::buildBmp(f);
    const std::uint64_t size = headers.size() + std::uint64_t(INT32_MAX) * 4;
    const SampleGrid grid{68, 68};
    const auto columns = nearestSourceIndices(grid.width, INT32_MAX);
    {
        test::writeFile(path, headers);
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
        // Each sampled column its own colour; everything else reads as black.
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const std::uint32_t pixel = std::uint32_t(0x010203 * (i + 1)) & 0xFFFFFF;
            ASSERT_EQ(::pwrite(fd, &pixel, 4, off_t(headers.size() + std::uint64_t(columns[i]) * 4)), 4);
        }
        ::close(fd);
    }
    const std::string report = test::withMemoryLimit(std::uint64_t(1) << 30, [&]() -> std::string {
        const SampledPicture picture = loadSampledPicture(path, {&grid, 1});
        const Bitmap tile = drawn(picture, grid);
        for (int y = 0; y < grid.height; ++y)
            for (std::size_t i = 0; i < columns.size(); ++i)
                if (tile.pixel(int(i), y) != (std::uint32_t(0x010203 * (i + 1)) & 0xFFFFFF))
                    return "wrong pixel at column " + std::to_string(i) + ", row " + std::to_string(y);
        return "";
    });
    EXPECT_EQ(report, "");
}

// A source that fails to allocate when the pixel data is read: the headers
// read as they are.
class FailingSource final : public ByteSource {
public:
    explicit FailingSource(const Bytes& bytes)
        : bytes_(bytes),
          pixelOffset_(std::uint32_t(bytes[10]) | std::uint32_t(bytes[11]) << 8 | std::uint32_t(bytes[12]) << 16 |
                       std::uint32_t(bytes[13]) << 24)
    {
    }
    std::uint64_t size() const override { return bytes_.size(); }
    std::span<const std::uint8_t> view(std::uint64_t offset, std::size_t count) override
    {
        if (offset >= pixelOffset_) throw std::bad_alloc();
        return MemoryByteSource(bytes_).view(offset, count);
    }

private:
    const Bytes& bytes_;
    std::uint64_t pixelOffset_;
};

TEST(SampledPicture, AnAllocationThatFailsGivesTheSystemsTextInBothReaders)
{
    const std::string noMemory = "System Error.  Code: 12.\nCannot allocate memory";
    for (const char* name : {"g/rgb24.bmp", "g/pal8rle.bmp"}) {
        const Bytes bytes = test::readFile(std::string(KELMORITE_TEST_DATA) + "/bmpsuite/" + name);
        FailingSource source(bytes);
        const auto grids = test::windowGrids();
        EXPECT_EQ(outcome([&] { SampledPicture::read(source, grids); }), noMemory) << name;
        EXPECT_EQ(outcome([&] { referenceDecode(source); }), noMemory) << name;
    }
}

TEST(SampledPicture, HoldsItsSamplesWhenTheFileChangesOrGoes)
{
    test::TempDir dir;
    const std::string path = dir.file("Photo.bmp");
    const Bytes bytes = test::makeNoisyBmp("rgb24_1000");
    test::writeFile(path, bytes);
    const auto grids = test::windowGrids();
    const SampledPicture picture = loadSampledPicture(path, grids);
    test::writeFile(path, Bytes(bytes.size(), 0));  // rewritten in place
    ::unlink(path.c_str());                         // then gone
    const Bitmap full = referenceDecode(bytes);
    for (const auto& grid : grids) EXPECT_TRUE(drawn(picture, grid) == drawn(full, grid));
    EXPECT_EQ(outcome([&] { loadSampledPicture(path, grids); }),
              "Cannot open file \"" + path + "\". No such file or directory");
    EXPECT_EQ(outcome([&] { loadSampledPicture(dir.file("x.png"), grids); }), "Unknown picture file extension (.png)");
}

}  // namespace
}  // namespace kelmorite
