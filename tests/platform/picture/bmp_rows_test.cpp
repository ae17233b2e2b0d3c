// The run-length decoder's contract with its targets: every pixel of a wanted
// row given once, left to right, inside the row; rows not wanted parsed only.
#include "platform/picture/bmp_rows.h"

#include "tests/support/bmp_builder.h"
#include "tests/support/rle_data.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

namespace kelmorite {
namespace {

// Checks every call against the contract; every third row is not wanted.
class CheckingTarget final : public RleTarget {
public:
    // Keeps a reference to the layout, so the layout must outlive the target, as it does in
    // expectContractKept.
    explicit CheckingTarget(const BmpLayout& layout) : layout_(layout) {}

    // Rows must come strictly in file order: the n-th row begun must be the layout's file row n,
    // and the previous row must have ended first. Rows whose index is a multiple of three, such as
    // 0, 3 and 6, are refused, so the decoder has to parse their runs without handing them over.
    bool beginRow(int y) override
    {
        if (row_ != kNone) fail("row " + std::to_string(y) + " begun before row " + std::to_string(row_) + " ended");
        if (y != layout_.fileRow(begun_)) fail("row " + std::to_string(y) + " begun out of turn");
        row_ = y;
        next_ = 0;
        ++begun_;
        wanted_ = y % 3 != 0;
        return wanted_;
    }
    void fill(int x, int n, Pixel, Pixel) override { give(x, n); }
    // The nibbles flag must be set for four-bit run-length data and clear for eight-bit data.
    void copy(int x, int n, const std::uint8_t*, bool nibbles) override
    {
        if (nibbles != (layout_.coding == BmpLayout::Coding::Rle4)) fail("nibbles in the wrong coding");
        give(x, n);
    }
    void endRow(int y) override
    {
        if (y != row_) fail("row " + std::to_string(y) + " ended while row " + std::to_string(row_) + " was begun");
        // A wanted row must be covered up to its full width; an unwanted row may end at any
        // column.
        if (wanted_ && next_ != layout_.width)
            fail("row " + std::to_string(y) + " ended at column " + std::to_string(next_));
        row_ = kNone;
    }

    int begun() const { return begun_; }
    const std::string& fault() const { return fault_; }

private:
    static constexpr int kNone = -1;
    // Runs must follow each other with no gap or overlap: each starts at the column where the last
    // one ended, has at least one pixel and stays inside the row. For example, runs (0, 3) then
    // (3, 2) exactly fill a 5-pixel row.
    void give(int x, int n)
    {
        if (row_ == kNone || !wanted_) fail("a run outside a wanted row");
        if (x != next_ || n <= 0 || x + n > layout_.width)
            fail("run " + std::to_string(x) + " + " + std::to_string(n) + " after column " + std::to_string(next_));
        next_ = x + n;
    }
    void fail(const std::string& what)
    {
        // Only the first broken rule is kept, so the reported fault points at the place where
        // decoding first went wrong.
        if (fault_.empty()) fault_ = what;
    }

    const BmpLayout& layout_;
    int row_ = kNone;
    int next_ = 0;
    int begun_ = 0;
    bool wanted_ = false;
    std::string fault_;
};

void expectContractKept(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    MemoryByteSource source(bytes);
    const BmpLayout layout = readBmpLayout(source);
    CheckingTarget target(layout);
    // The decoder returns how many rows it began; that count must match the target's own count and
    // never exceed the picture's height.
    const int begun = decodeRle(layout, source, static_cast<RleTarget&>(target));
    EXPECT_EQ(target.fault(), "") << name;
    EXPECT_EQ(begun, target.begun()) << name;
    EXPECT_LE(begun, layout.height) << name;
}

TEST(RunLengthDecoder, KeepsItsContractOnTheSuitesRunLengthFiles)
{
    for (const char* name : {"g/pal4rle.bmp", "g/pal8rle.bmp", "q/pal4rlecut.bmp", "q/pal4rletrns.bmp",
                             "q/pal8rlecut.bmp", "q/pal8rletrns.bmp", "b/badrle.bmp", "b/badrle4.bmp",
                             "b/badrle4bis.bmp", "b/badrle4ter.bmp", "b/badrlebis.bmp", "b/badrleter.bmp"})
        expectContractKept(test::readFile(std::string(KELMORITE_TEST_DATA) + "/bmpsuite/" + name), name);
}

TEST(RunLengthDecoder, KeepsItsContractOnRandomData)
{
    // The fixed seed makes the 40 random pictures the same on every run.
    std::mt19937 random(99);
    for (int i = 0; i < 40; ++i) {
        // Odd rounds build four-bit files with compression 2 and a 16-entry palette; even rounds
        // build eight-bit files with compression 1 and 256 entries.
        const bool four = i % 2 != 0;
        test::BmpFixture f;
        f.width = 1 + int(random() % 300);
        f.height = 1 + int(random() % 100);
        f.bitCount = four ? 4 : 8;
        f.compression = four ? 2 : 1;
        f.palette.assign(four ? 16 : 256, 0);
        f.pixels = test::randomRunLengthData(random, four, f.width, f.height);
        expectContractKept(test::buildBmp(f), "random picture " + std::to_string(i));
    }
}

}  // namespace
}  // namespace kelmorite
