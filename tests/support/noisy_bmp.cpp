// Generating the noisy pictures.
#include "tests/support/noisy_bmp.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace kelmorite::test {
namespace {

// side is the width and the height in pixels, bits is the bits per pixel, and kind chooses which
// pixel layout make writes.
struct PictureKind {
    const char* name;
    int side;
    int bits;
    enum { Rgb, Palette, Rle8, SwappedFields } kind;
};

constexpr PictureKind kKinds[] = {
    {"rgb24_1000", 1000, 24, PictureKind::Rgb}, {"rgb24_4000", 4000, 24, PictureKind::Rgb},
    {"rgb24_8000", 8000, 24, PictureKind::Rgb}, {"pal8_4000", 4000, 8, PictureKind::Palette},
    {"rle8_4000", 4000, 8, PictureKind::Rle8},  {"bf32_4000", 4000, 32, PictureKind::SwappedFields},
};

// BMP fields are little-endian, so the low byte goes first.
void put16(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

void put32(std::vector<unsigned char>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
}

// Lays out the 14-byte file header and the 40-byte info header (54 bytes together), followed by
// tableBytes of zeros. The pixel offset at byte 10 points just past the table. The height is
// positive, so the file is bottom-up. The file size and the image size stay zero until finish.
std::vector<unsigned char> headers(const PictureKind& s, std::uint32_t compression, std::size_t tableBytes)
{
    std::vector<unsigned char> b(54 + tableBytes, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 10, std::uint32_t(54 + tableBytes));
    put32(b, 14, 40);
    put32(b, 18, std::uint32_t(s.side));
    put32(b, 22, std::uint32_t(s.side));
    put16(b, 26, 1);
    put16(b, 28, std::uint32_t(s.bits));
    put32(b, 30, compression);
    return b;
}

// Must run after the last pixel byte is appended. It stores the file size, and the image size as
// the bytes after the pixel offset, which it reads back from bytes 10 to 12.
void finish(std::vector<unsigned char>& b)
{
    put32(b, 2, std::uint32_t(b.size()));
    put32(b, 34, std::uint32_t(b.size() - std::size_t(b[10] | b[11] << 8 | b[12] << 16)));
}

// A diagonal gradient plus the low four bits of the noise. For side 4000 at x = y = 1000: 2000 *
// 255 / 8000 = 63, so the value lies between 63 and 78.
std::uint8_t shade(int x, int y, int side, std::uint32_t noise)
{
    return std::uint8_t(std::uint32_t((x + y) * 255 / (2 * side)) + (noise & 15));
}

std::vector<unsigned char> make(const PictureKind& s)
{
    // The fixed seed makes every call give the same bytes.
    std::mt19937 random(12345);
    const int n = s.side;
    if (s.kind == PictureKind::Rle8) {
        // Compression 1 is RLE8; the 1024 bytes are a table of 256 four-byte colours.
        auto b = headers(s, 1, 1024);
        // The mask keeps each entry within 24 bits, so its fourth byte stays zero.
        for (int i = 0; i < 256; ++i) put32(b, 54 + 4 * std::size_t(i), std::uint32_t(i * 0x010203) & 0xFFFFFF);
        b.reserve(b.size() + std::size_t(n) * std::size_t(n));
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n;) {
                const int left = n - x;
                // An encoded run covers 1 to 40 pixels, cut to what is left of the row, and is
                // followed by one index byte.
                if (random() % 2 == 0) {  // an encoded run
                    const int count = std::min(left, int(1 + random() % 40));
                    b.push_back(std::uint8_t(count));
                    b.push_back(shade(x, y, n, std::uint32_t(random())));
                    x += count;
                } else if (left >= 3) {  // a literal run
                    const int count = std::min(left, int(3 + random() % 30));
                    b.push_back(0);
                    b.push_back(std::uint8_t(count));
                    for (int i = 0; i < count; ++i) b.push_back(shade(x + i, y, n, std::uint32_t(random())));
                    if (count & 1) b.push_back(0);
                    x += count;
                } else {
                    b.push_back(std::uint8_t(left));
                    b.push_back(0);
                    x += left;
                }
            }
            // Each row is filled completely (x reaches n) before its end of line.
            b.push_back(0);
            b.push_back(0);  // end of line
        }
        b.push_back(0);
        b.push_back(1);  // end of picture
        finish(b);
        return b;
    }
    // The palette takes 1024 bytes. The bit fields take 12 bytes, for three masks placed after the
    // 40-byte header, with compression 3.
    const std::size_t table = s.kind == PictureKind::Palette ? 1024 : s.kind == PictureKind::SwappedFields ? 12 : 0;
    auto b = headers(s, s.kind == PictureKind::SwappedFields ? 3 : 0, table);
    if (s.kind == PictureKind::Palette)
        for (int i = 0; i < 256; ++i) put32(b, 54 + 4 * std::size_t(i), std::uint32_t(i * 0x030507) & 0xFFFFFF);
    if (s.kind == PictureKind::SwappedFields) {
        // With these masks the first byte of each pixel is red and the third is blue.
        put32(b, 54, 0x000000FF);  // red in the low byte
        put32(b, 58, 0x0000FF00);
        put32(b, 62, 0x00FF0000);  // blue in the third
    }
    // Rows are padded to 4 bytes. 4000 pixels at 24 bits give (96000 + 31) / 32 * 4 = 12000 bytes;
    // 4000 pixels at 8 bits give 4000.
    const std::size_t stride = (std::size_t(n) * std::size_t(s.bits) + 31) / 32 * 4;
    const std::size_t start = b.size();
    b.resize(start + stride * std::size_t(n), 0);
    for (int y = 0; y < n; ++y) {
        unsigned char* row = b.data() + start + std::size_t(y) * stride;
        for (int x = 0; x < n; ++x) {
            // One random draw per pixel feeds both the shade and one channel, which keeps the
            // generator's sequence the same for every bit depth.
            const auto noise = std::uint32_t(random());
            const std::uint8_t v = shade(x, y, n, noise);
            switch (s.bits) {
            case 8: row[x] = v; break;
            case 24:
                row[3 * std::size_t(x)] = v;
                row[3 * std::size_t(x) + 1] = std::uint8_t(x * 255 / n);
                row[3 * std::size_t(x) + 2] = std::uint8_t(noise >> 8);
                break;
            case 32:
                row[4 * std::size_t(x)] = v;
                row[4 * std::size_t(x) + 1] = std::uint8_t(y * 255 / n);
                row[4 * std::size_t(x) + 2] = std::uint8_t(noise >> 8);
                row[4 * std::size_t(x) + 3] = 0;
                break;
            }
        }
    }
    finish(b);
    return b;
}

// A linear search of kKinds. The std::invalid_argument passes on through noisyBmpSide and
// makeNoisyBmp.
const PictureKind& kindOf(const std::string& name)
{
    for (const auto& s : kKinds)
        if (name == s.name) return s;
    throw std::invalid_argument("no generated picture " + name);
}

}  // namespace

std::vector<std::string> noisyBmpNames()
{
    std::vector<std::string> names;
    for (const auto& s : kKinds) names.emplace_back(s.name);
    return names;
}

int noisyBmpSide(const std::string& name) { return kindOf(name).side; }

std::vector<unsigned char> makeNoisyBmp(const std::string& name) { return make(kindOf(name)); }

}  // namespace kelmorite::test
