// The BMP reader: header kinds, depths, codings, truncation, errors and limits.
#include "platform/picture/reference_decode.h"

#include "platform/picture/picture_errors.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace kelmorite {
namespace {

using test::BmpFixture;
using test::buildBmp;
using test::padRows;
using Bytes = std::vector<std::uint8_t>;

// One-letter names for the colours used in the expected pixel lists below.
constexpr Pixel R = rgb(255, 0, 0), G = rgb(0, 255, 0), B = rgb(0, 0, 255), W = kWhite, K = kBlack;
constexpr Pixel Y = rgb(255, 255, 0), C = rgb(0, 255, 255);

// The pixels of a decoded picture, rows top to bottom.
std::vector<Pixel> pixelsOf(const Bitmap& b) { return {b.pixels().begin(), b.pixels().end()}; }

// Returns the text of any exception from decoding with the given limits, or "no error".
std::string errorOf(const Bytes& bytes, const BmpLimits& limits = {})
{
    try {
        referenceDecode(bytes, limits);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// The text and the reason of a refusal: "text (reason)".
std::string refusalOf(const Bytes& bytes)
{
    // A BmpError also names the check that refused the file, so two refusals with the same user
    // text can be told apart.
    try {
        referenceDecode(bytes);
    } catch (const BmpError& e) {
        return std::string(e.what()) + " (" + e.reason() + ")";
    } catch (const std::exception& e) {
        return std::string(e.what()) + " (no reason)";
    }
    return "no error";
}

struct DecodeCase {
    const char* name;
    BmpFixture fixture;
    int width, height;
    std::vector<Pixel> expected;
};

// A 24-bit pixel as stored: B, G, R.
Bytes bgr(std::initializer_list<Pixel> pixels)
{
    Bytes out;
    // Writes each pixel's low byte first, so its three bytes land as blue, green, red.
    for (const Pixel p : pixels) out.insert(out.end(), {std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16)});
    return out;
}

Bytes le16(std::initializer_list<std::uint16_t> values)
{
    Bytes out;
    for (const auto v : values) out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)});
    return out;
}

// Little-endian 32-bit values, low byte first, as raw pixel data or masks.
Bytes le32(std::initializer_list<std::uint32_t> values)
{
    Bytes out;
    for (const auto v : values)
        out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)});
    return out;
}

BmpFixture fixture(std::uint32_t headerSize, int w, int h, int bits, Bytes pixels)
{
    // A fixture with only the header size, dimensions, bit count and pixel bytes set; every other
    // field keeps the value BmpFixture gives it.
    BmpFixture f;
    f.headerSize = headerSize;
    f.width = w;
    f.height = h;
    f.bitCount = std::uint16_t(bits);
    f.pixels = std::move(pixels);
    return f;
}

BmpFixture with(BmpFixture f, auto change)
{
    // Takes the fixture by value, so the caller's copy stays unchanged and several cases can be
    // built from one base.
    change(f);
    return f;
}

// Each case gives a built file, its expected size and its expected pixels, top row first. The
// core-header 24-bit file stores R, G as its bottom row, so the list starts B, W. In 16-bit data
// without masks, each 5-bit channel is shifted up three bits: 31 becomes 248, and 0x7FFF gives 248
// in all three. A height of -2 makes the first stored row the top one.
std::vector<DecodeCase> decodeCases()
{
    // Bottom-up files: the first stored row is the picture's bottom row.
    return {
        {"core header, 24 bits", fixture(12, 2, 2, 24, padRows({bgr({R, G}), bgr({B, W})})), 2, 2, {B, W, R, G}},
        {"core header, 8 bits, 3-byte colour entries",
         with(fixture(12, 3, 1, 8, padRows({{2, 0, 1}})),
              [](auto& f) {
                  // Indices 2, 0, 1 map to B, R, G; the entries that are not set are black.
                  f.palette.assign(256, K);
                  f.palette[0] = R;
                  f.palette[1] = G;
                  f.palette[2] = B;
              }),
         3,
         1,
         {B, R, G}},
        {"1 bit, first pixel in the high bit",
         with(fixture(40, 10, 1, 1, padRows({{0b10110000, 0b01000000}})),
              [](auto& f) {
                  // The bits 1011 0000 0100 0000 give the ten pixels W, K, W, W, K, K, K, K, K, W;
                  // the remaining bits of the second byte are padding.
                  f.palette = {K, W};
              }),
         10,
         1,
         {W, K, W, W, K, K, K, K, K, W}},
        {"4 bits, high nibble first",
         with(fixture(40, 3, 1, 4, padRows({{0x12, 0x30}})),
              [](auto& f) {
                  // The bytes 0x12, 0x30 give indices 1, 2, 3, so R, G, B; the last nibble is not
                  // used.
                  f.palette = {K, R, G, B};
              }),
         3,
         1,
         {R, G, B}},
        {"8 bits, a short colour table: indices beyond it are black",
         with(fixture(40, 4, 1, 8, padRows({{0, 1, 2, 200}})),
              [](auto& f) {
                  // Only two colours are declared, so index 2 and index 200 both fall outside the
                  // table and read black.
                  f.colorsUsed = 2;
                  f.palette = {R, G};
              }),
         4,
         1,
         {R, G, K, K}},
        {"16 bits without masks: 5-5-5, narrow channels shifted up",
         fixture(40, 3, 1, 16, padRows({le16({0x7C00, 0x03E0, 0x7FFF})})),
         3,
         1,
         {rgb(248, 0, 0), rgb(0, 248, 0), rgb(248, 248, 248)}},
        {"16 bits, 5-6-5 masks after the header",
         with(fixture(40, 2, 1, 16, padRows({le16({0xF800, 0x07E0})})),
              [](auto& f) {
                  f.compression = 3;
                  // The 6-bit green mask 0x07E0 holding 63 gives 63 << 2 = 252, while 5-bit red 31
                  // gives 248.
                  f.masks = {0xF800, 0x07E0, 0x001F};
              }),
         2,
         1,
         {rgb(248, 0, 0), rgb(0, 252, 0)}},
        {"24 bits, rows padded to 4 bytes",
         fixture(40, 3, 2, 24, padRows({bgr({R, G, B}), bgr({Y, C, W})})),
         3,
         2,
         {Y, C, W, R, G, B}},
        {"24 bits, top-down rows",
         with(fixture(40, 1, 2, 24, padRows({bgr({R}), bgr({G})})), [](auto& f) { f.height = -2; }),
         1,
         2,
         {R, G}},
        {"32 bits without masks: the fourth byte is dropped",
         fixture(40, 2, 1, 32, le32({0xAAFF0000, 0x550000FF})),
         2,
         1,
         {R, B}},
        {"32 bits, red and blue masks swapped",
         with(fixture(40, 2, 1, 32, le32({0x000000FF, 0x00FF0000})),
              [](auto& f) {
                  f.compression = 3;
                  // The red mask takes the low byte, so 0x000000FF reads red and 0x00FF0000 reads
                  // blue.
                  f.masks = {0xFF, 0xFF00, 0xFF0000};
              }),
         2,
         1,
         {R, B}},
        {"32 bits, 10-bit channels keep their top 8 bits",
         with(fixture(40, 1, 1, 32, le32({0x3FF00000u | (0x200u << 10) | 0x0FF})),
              [](auto& f) {
                  f.compression = 3;
                  // Each 10-bit channel keeps its top 8 bits: red 0x3FF gives 255, green 0x200
                  // gives 128, blue 0x0FF gives 63.
                  f.masks = {0x3FF00000, 0xFFC00, 0x3FF};
              }),
         1,
         1,
         {rgb(255, 128, 63)}},
        {"alpha bit fields: four masks after the header",
         with(fixture(40, 1, 1, 32, le32({0x12345678})),
              [](auto& f) {
                  f.compression = 6;
                  // Compression 6 adds a fourth, alpha mask after the three colour masks.
                  // 0x12345678 gives red 0x56 through mask 0xFF00, green 0x34 and blue 0x12; the
                  // alpha byte 0x78 is not used.
                  f.masks = {0xFF00, 0xFF0000, 0xFF000000, 0xFF};
              }),
         1,
         1,
         {rgb(0x56, 0x34, 0x12)}},
        {"52-byte header with its masks",
         with(fixture(52, 1, 1, 16, padRows({le16({0x001F})})),
              [](auto& f) {
                  f.compression = 3;
                  // Red sits in the low five bits here, so 0x001F is full red, and 31 << 3 = 248.
                  f.masks = {0x001F, 0x07E0, 0xF800};
              }),
         1,
         1,
         {rgb(248, 0, 0)}},
        {"56-byte header with its masks",
         with(fixture(56, 1, 1, 32, le32({0x00FF0000})),
              [](auto& f) {
                  f.compression = 3;
                  // The fourth mask, alpha, is zero; blue is the third byte, so 0x00FF0000 reads
                  // blue.
                  f.masks = {0xFF, 0xFF00, 0xFF0000, 0};
              }),
         1,
         1,
         {B}},
        {"64-byte two-dimensional header, 8 bits",
         with(fixture(64, 2, 1, 8, padRows({{1, 0}})),
              [](auto& f) {
                  // Indices 1 and 0 give Y and then C.
                  f.palette = {C, Y};
              }),
         2,
         1,
         {Y, C}},
        {"108-byte header, masks inside",
         with(fixture(108, 1, 1, 32, le32({0x000000FF})),
              [](auto& f) {
                  f.compression = 3;
                  // The masks are read from inside the 108-byte header, with red in the low byte.
                  f.masks = {0xFF, 0xFF00, 0xFF0000, 0};
              }),
         1,
         1,
         {R}},
        {"124-byte header, 24 bits", fixture(124, 2, 1, 24, padRows({bgr({G, R})})), 2, 1, {G, R}},
        {"a gap before the pixel data",
         with(fixture(40, 1, 1, 24, padRows({bgr({C})})), [](auto& f) { f.gap = 37; }),
         1,
         1,
         {C}},
        {"a pixel offset inside the colour table shortens it",
         with(fixture(40, 2, 1, 8, padRows({{0, 1}})),
              [](auto& f) {
                  f.palette = {R, G};
                  // The offset leaves room for only one four-byte table entry, so index 0 (red) is
                  // in the table and index 1 reads black.
                  f.pixelOffset = 14 + 40 + 4;
                  f.pixels.insert(f.pixels.begin(), 0);
                  f.pixels.pop_back();
              }),
         2,
         1,
         {R, K}},
        {"RLE8: encoded runs, an absolute run with padding, end of line, delta, end of picture",
         with(fixture(40, 4, 3, 8,
                      {2, 1, 0, 3, 0, 2, 1, 0, /* bottom row: 1 1 0 2 ... the 4th pixel is cut */
                       0, 0,                   /* end of line */
                       0, 2, 2, 1,             /* delta: 2 right, 1 up: to the top row, x 2 */
                       2, 2, 0, 1}),           /* two of index 2, end of picture */
              [](auto& f) {
                  f.compression = 1;
                  // Traced from the bottom row: the run of two index 1 gives G, G. The absolute
                  // run 0, 2, 1 gives R, B and loses its third pixel at the row's end, and its pad
                  // byte keeps the runs on even offsets. The middle row gets nothing and stays
                  // black, and after the delta the top row gets B, B at x 2 and 3.
                  f.palette = {R, G, B};
              }),
         4,
         3,
         {K, K, B, B, K, K, K, K, G, G, R, B}},
        {"RLE4: alternating nibbles and an odd absolute run",
         with(fixture(40, 5, 1, 4, {3, 0x12, 0, 3, 0x30, 0x10, 0, 1}),
              [](auto& f) {
                  f.compression = 2;
                  // The run 3, 0x12 alternates the nibbles 1, 2, 1 for G, B, G. The absolute run
                  // of three nibbles 3, 0, 1 gives W, R, and the last is cut at width 5; its two
                  // bytes are already an even count, so no pad byte follows.
                  f.palette = {R, G, B, W};
              }),
         5,
         1,
         {G, B, G, W, R}},
        {"RLE8: runs past the row's end are cut, not wrapped",
         with(fixture(40, 2, 2, 8, {5, 1, 0, 0, 1, 2, 0, 1}),
              [](auto& f) {
                  f.compression = 1;
                  // The run of five G fills the bottom row's two pixels, and the rest is dropped
                  // instead of carried to the next row; after the end of line, one B starts the
                  // top row.
                  f.palette = {R, G, B};
              }),
         2,
         2,
         {B, K, G, G}},
        {"RLE8: data that stops early leaves the rest black",
         with(fixture(40, 2, 2, 8, {2, 1}),
              [](auto& f) {
                  f.compression = 1;
                  // The single run G, G fills the bottom row; the top row is never reached and
                  // stays black.
                  f.palette = {R, G};
              }),
         2,
         2,
         {K, K, G, G}},
        {"RLE8: a delta past the top ends the picture",
         with(fixture(40, 1, 2, 8, {1, 1, 0, 2, 0, 9, 1, 0}),
              [](auto& f) {
                  f.compression = 1;
                  // The delta moves 9 rows up from the bottom of a 2-row picture, so decoding
                  // stops there and the final bytes 1, 0 are never read.
                  f.palette = {R, G};
              }),
         1,
         2,
         {K, G}},
        {"uncompressed data that stops inside a row: the pixels it reaches are read",
         fixture(40, 3, 2, 24,
                 [] {
                     auto rows = padRows({bgr({R, G, B}), bgr({Y, C, W})});
                     // Keeps the padded 12-byte bottom row and 4 bytes of the top row: Y's three
                     // bytes plus one byte of C, which is not a whole pixel, so C and W read
                     // black.
                     rows.resize(12 + 4);
                     return rows;
                 }()),
         3,
         2,
         {Y, K, K, R, G, B}},
        {"no pixel data at all", fixture(40, 2, 1, 24, {}), 2, 1, {K, K}},
    };
}

// Checks the width, the height and every pixel of each case.
TEST(BmpReader, DecodesEveryHeaderKindDepthAndCoding)
{
    for (const auto& c : decodeCases()) {
        SCOPED_TRACE(c.name);
        const Bitmap b = referenceDecode(buildBmp(c.fixture));
        ASSERT_EQ(b.width(), c.width);
        ASSERT_EQ(b.height(), c.height);
        EXPECT_EQ(pixelsOf(b), c.expected);
    }
}

// Zero bytes are not an error: they decode to an empty picture.
TEST(BmpReader, NoBytesGiveAnEmptyPicture) { EXPECT_TRUE(referenceDecode(Bytes{}).empty()); }

struct ErrorCase {
    const char* name;
    Bytes bytes;
    std::string expected;  // the user's text and, in brackets, the check that refused
};

std::vector<ErrorCase> errorCases()
{
    const std::string invalid = "Bitmap image is not valid";
    const std::string readError = "Stream read error";
    const std::string noMemory = "System Error.  Code: 12.\nCannot allocate memory";
    auto because = [](const std::string& text, const char* reason) { return text + " (" + reason + ")"; };
    // A valid 2 x 2 24-bit file that the cut cases shorten to chosen lengths.
    const Bytes good = buildBmp(fixture(40, 2, 2, 24, padRows({bgr({R, G}), bgr({B, W})})));
    // cut(n) keeps the first n bytes: 13 stops inside the 14-byte file header, 16 stops inside the
    // header size field at bytes 14 to 17, and 40 stops inside the information header, which runs
    // to byte 54.
    auto cut = [&](std::size_t n) { return Bytes(good.begin(), good.begin() + std::ptrdiff_t(n)); };
    auto field = [](const BmpFixture& f) { return buildBmp(f); };
    // 16 pixel bytes are two rows of two 24-bit pixels, each row 6 bytes padded to 8.
    const BmpFixture base = fixture(40, 2, 2, 24, Bytes(16, 0));
    return {
        {"one byte", {'B'}, because(readError, "cut file header")},
        {"13 bytes: the file header is cut", cut(13), because(readError, "cut file header")},
        {"another signature", field(with(base, [](auto& f) { f.signature[1] = 'A'; })), because(invalid, "signature")},
        {"a picture of another format", Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
         because(invalid, "signature")},
        {"the header size field is cut", cut(16), because(readError, "cut header size")},
        {"an unknown header size", field(with(base, [](auto& f) { f.headerSize = 41; })),
         because(invalid, "header size")},
        {"a 16-byte two-dimensional header", field(with(base, [](auto& f) { f.headerSize = 16; })),
         because(invalid, "header size")},
        {"the information header is cut", cut(40), because(readError, "cut information header")},
        {"two planes", field(with(base, [](auto& f) { f.planes = 2; })), because(invalid, "planes")},
        {"2 bits per pixel", field(with(base, [](auto& f) { f.bitCount = 2; })), because(invalid, "bit count")},
        {"64 bits per pixel", field(with(base, [](auto& f) { f.bitCount = 64; })), because(invalid, "bit count")},
        {"a core header with 16 bits",
         field(with(base,
                    [](auto& f) {
                        f.headerSize = 12;
                        // A 12-byte core header with 16 bits per pixel is refused on its bit
                        // count.
                        f.bitCount = 16;
                    })),
         because(invalid, "bit count")},
        {"JPEG compression", field(with(base, [](auto& f) { f.compression = 4; })), because(invalid, "compression")},
        {"PNG compression", field(with(base, [](auto& f) { f.compression = 5; })), because(invalid, "compression")},
        {"RLE8 at 4 bits",
         field(with(base,
                    [](auto& f) {
                        f.compression = 1;
                        // Compression 1 needs 8 bits per pixel, so pairing it with 4 bits is
                        // refused.
                        f.bitCount = 4;
                    })),
         because(invalid, "compression at bit count")},
        {"RLE4 at 8 bits",
         field(with(base,
                    [](auto& f) {
                        f.compression = 2;
                        f.bitCount = 8;
                    })),
         because(invalid, "compression at bit count")},
        {"top-down RLE8",
         field(with(base,
                    [](auto& f) {
                        f.compression = 1;
                        f.bitCount = 8;
                        // A negative height, meaning top-down rows, is refused for run-length
                        // data.
                        f.height = -2;
                    })),
         because(invalid, "top-down RLE")},
        {"bit fields at 24 bits", field(with(base, [](auto& f) { f.compression = 3; })),
         because(invalid, "compression at bit count")},
        {"Huffman coding in a 64-byte header",
         field(with(base,
                    [](auto& f) {
                        f.headerSize = 64;
                        f.compression = 3;
                        // In a 64-byte header, compression 3 at 1 bit is taken as Huffman coding
                        // and refused on its compression.
                        f.bitCount = 1;
                    })),
         because(invalid, "compression")},
        {"width 0", field(with(base, [](auto& f) { f.width = 0; })), because(invalid, "width")},
        {"a negative width", field(with(base, [](auto& f) { f.width = -2; })), because(invalid, "width")},
        {"height 0", field(with(base, [](auto& f) { f.height = 0; })), because(invalid, "height")},
        {"the lowest height", field(with(base, [](auto& f) { f.height = INT32_MIN; })), because(invalid, "height")},
        {"the masks are cut",
         [&] {
             auto b = field(with(base, [](auto& f) {
                 f.compression = 3;
                 f.bitCount = 32;
                 // Three masks after the 54 header bytes take 12 bytes; only 8 are kept, so the
                 // third mask is cut.
                 f.masks = {1, 2, 3};
                 f.pixels.clear();
             }));
             b.resize(54 + 8);
             return b;
         }(),
         because(readError, "cut masks")},
        {"the colour table is cut",
         [&] {
             auto b = field(with(base, [](auto& f) {
                 f.bitCount = 8;
                 f.palette.assign(256, 0);
                 f.pixels.clear();
             }));
             // A full 256-entry table is 1,024 bytes, so keeping 1,023 cuts its last byte.
             b.resize(54 + 1023);
             return b;
         }(),
         because(readError, "cut colour table")},
        {"3,000,000 x 2,000,000 pixels",
         field(with(base,
                    [](auto& f) {
                        f.width = 3'000'000;
                        // 3,000,000 x 2,000,000 is 6e12 pixels, which the pixel count check
                        // refuses with the out-of-memory text.
                        f.height = 2'000'000;
                    })),
         because(noMemory, "pixel count")},
        {"the largest dimensions",
         field(with(base,
                    [](auto& f) {
                        f.width = INT32_MAX;
                        f.height = INT32_MAX;
                        // With both sides at INT32_MAX, the same pixel count check must refuse the
                        // file.
                        f.bitCount = 32;
                    })),
         because(noMemory, "pixel count")},
    };
}

TEST(BmpReader, RaisesTheUsersTextForEveryBadHeaderAndNamesTheCheck)
{
    for (const auto& c : errorCases()) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusalOf(c.bytes), c.expected);
    }
}

TEST(BmpReader, HonoursACallersPixelLimit)
{
    // 100 x 100 is 10,000 pixels, so a limit of 9,999 refuses the file and a limit of 10,000 lets
    // it decode; the missing pixel data only leaves it black.
    const Bytes bytes = buildBmp(fixture(40, 100, 100, 24, {}));
    EXPECT_EQ(errorOf(bytes, {.maxPixels = 9'999}), "System Error.  Code: 12.\nCannot allocate memory");
    EXPECT_EQ(referenceDecode(bytes, {.maxPixels = 10'000}).width(), 100);
}

// What each questionable or bad file of the public BMP suite gives: a picture
// of its size, or the error the user reads and the check that refuses it.
struct SuiteAnswer {
    std::string answer;
    std::string reason;  // "" for a picture
};

const std::map<std::string, SuiteAnswer>& suiteAnswers()
{
    static const std::string invalid = "Bitmap image is not valid";
    // Each suite file that decodes is expected to be 127 x 64, so its size alone stands for a
    // picture, with an empty reason.
    static const SuiteAnswer decodes{"127 x 64", ""};
    static const std::map<std::string, SuiteAnswer> answers = {
        // Bad files: broken headers are refused; ignorable fields are ignored;
        // damaged pixel data is read as far as it makes sense.
        {"b/badbitcount.bmp", {invalid, "bit count"}},
        {"b/badbitssize.bmp", decodes},  // the image size field is not trusted
        {"b/baddens1.bmp", decodes},     // resolution is not used
        {"b/baddens2.bmp", decodes},
        {"b/badfilesize.bmp", decodes},  // the file size field is not trusted
        {"b/badheadersize.bmp", {invalid, "header size"}},
        {"b/badpalettesize.bmp", decodes},  // colours used beyond 256: the table holds 256
        {"b/badplanes.bmp", {invalid, "planes"}},
        {"b/badrle.bmp", decodes},  // runs past a row are cut
        {"b/badrle4.bmp", decodes},
        {"b/badrle4bis.bmp", decodes},
        {"b/badrle4ter.bmp", decodes},
        {"b/badrlebis.bmp", decodes},
        {"b/badrleter.bmp", decodes},
        {"b/badwidth.bmp", {invalid, "width"}},
        {"b/pal8badindex.bmp", decodes},  // indices beyond the table are black
        {"b/reallybig.bmp", {"System Error.  Code: 12.\nCannot allocate memory", "pixel count"}},
        {"b/rgb16-880.bmp", decodes},  // a mask of no bits gives 0
        {"b/rletopdown.bmp", {invalid, "top-down RLE"}},
        {"b/shortfile.bmp", decodes},  // cut pixel data
        // Questionable files: what the format allows is read.
        {"q/pal1huffmsb.bmp", {invalid, "compression"}},  // Huffman coding
        {"q/pal1p1.bmp", decodes},
        {"q/pal2.bmp", {invalid, "bit count"}},  // 2 bits per pixel
        {"q/pal2color.bmp", {invalid, "bit count"}},
        {"q/pal4rlecut.bmp", decodes},
        {"q/pal4rletrns.bmp", decodes},  // skipped pixels are black
        {"q/pal8offs.bmp", decodes},
        {"q/pal8os2-hs.bmp", decodes},
        {"q/pal8os2-sz.bmp", decodes},
        {"q/pal8os2sp.bmp", decodes},
        {"q/pal8os2v2-16.bmp", {invalid, "header size"}},  // 16-byte header
        {"q/pal8os2v2-40sz.bmp", decodes},
        {"q/pal8os2v2-sz.bmp", decodes},
        {"q/pal8os2v2.bmp", decodes},
        {"q/pal8oversizepal.bmp", decodes},
        {"q/pal8rlecut.bmp", decodes},
        {"q/pal8rletrns.bmp", decodes},
        {"q/rgb16-231.bmp", decodes},
        {"q/rgb16-3103.bmp", decodes},
        {"q/rgb16faketrns.bmp", decodes},
        // An embedded JPEG or PNG has a bit count of 0, which is refused
        // before the compression is looked at.
        {"q/rgb24jpeg.bmp", {invalid, "bit count"}},
        {"q/rgb24largepal.bmp", decodes},
        {"q/rgb24lprof.bmp", decodes},
        {"q/rgb24ownprof.bmp", decodes},  // a profile is ignored
        {"q/rgb24ownprof2.bmp", decodes},
        {"q/rgb24png.bmp", {invalid, "bit count"}},
        {"q/rgb24rle24.bmp", {invalid, "compression"}},  // 24-bit run-length coding
        {"q/rgb32-111110.bmp", decodes},
        {"q/rgb32-7187.bmp", decodes},
        {"q/rgb32-xbgr.bmp", decodes},
        {"q/rgb32fakealpha.bmp", decodes},
        {"q/rgb32h52.bmp", decodes},
        {"q/rgba16-1924.bmp", decodes},
        {"q/rgba16-4444.bmp", decodes},
        {"q/rgba16-5551.bmp", decodes},
        {"q/rgba32-1.bmp", decodes},
        {"q/rgba32-1010102.bmp", decodes},
        {"q/rgba32-2.bmp", decodes},
        {"q/rgba32-61754.bmp", decodes},
        {"q/rgba32-81284.bmp", decodes},
        {"q/rgba32abf.bmp", decodes},  // alpha bit fields: the alpha is ignored
        {"q/rgba32h56.bmp", decodes},
        {"q/rgba64.bmp", {invalid, "bit count"}},  // 64 bits per pixel
        {"x/ba-bm.bmp", {invalid, "signature"}},   // a bitmap array, not a bitmap
    };
    return answers;
}

class BmpSuiteFile : public ::testing::TestWithParam<test::SuiteFile> {};

TEST_P(BmpSuiteFile, IsAnsweredAsDecided)
{
    const test::SuiteFile& file = GetParam();
    // key() is the suite directory letter and the file name, such as "b/badrle.bmp", in the form
    // the map uses.
    const auto decided = suiteAnswers().find(file.key());
    // A suite file with no decided answer fails here, so each new file in the suite must be given
    // one.
    ASSERT_NE(decided, suiteAnswers().end()) << "no answer decided for " << file.key();
    SuiteAnswer got;
    try {
        const Bitmap b = referenceDecode(test::readFile(file.path()));
        got.answer = std::to_string(b.width()) + " x " + std::to_string(b.height());
    } catch (const BmpError& e) {
        // A BmpError gives its text and its reason; any other exception is marked "not a
        // BmpError", which matches none of the decided reasons.
        got = {e.what(), e.reason()};
    } catch (const std::exception& e) {
        got = {e.what(), "not a BmpError"};
    }
    EXPECT_EQ(got.answer, decided->second.answer);
    EXPECT_EQ(got.reason, decided->second.reason);
}

// Runs one instance for each file in the b, q and x directories, named by test::suiteRowName.
INSTANTIATE_TEST_SUITE_P(Suite, BmpSuiteFile, ::testing::ValuesIn(test::suiteFiles({"b", "q", "x"})),
                         test::suiteRowName);

TEST(BmpReader, EveryDecidedSuiteAnswerNamesAFileOfTheSuite)
{
    // The reverse check: each decided key must name a file that exists in the suite.
    for (const auto& [key, answer] : suiteAnswers()) {
        const auto slash = key.find('/');
        const auto names = test::bmpsuiteFiles(key.substr(0, slash));
        // binary_search needs the directory's name list in sorted order.
        EXPECT_TRUE(std::binary_search(names.begin(), names.end(), key.substr(slash + 1)))
            << key << " is not in the suite";
    }
}

}  // namespace
}  // namespace kelmorite
