// 32-bit BMP encoding.
#include "platform/picture/bmp_writer.h"

#include <memory>

namespace kelmorite {
namespace {

constexpr std::uint32_t kHeadersSize = 14 + 40;

void put16(std::uint8_t* at, std::uint16_t v)
{
    at[0] = std::uint8_t(v);
    at[1] = std::uint8_t(v >> 8);
}

void put32(std::uint8_t* at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) at[i] = std::uint8_t(v >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> encodeBmp32(const Bitmap& bitmap)
{
    if (bitmap.empty()) return {};
    const std::uint64_t rowBytes = std::uint64_t(bitmap.width()) * 4;
    const std::uint64_t imageSize = rowBytes * std::uint64_t(bitmap.height());
    // Reserved and then appended to, so that no byte is written twice.
    std::vector<std::uint8_t> out(kHeadersSize);
    out.reserve(kHeadersSize + imageSize);
    std::uint8_t* h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    put32(h + 2, std::uint32_t(kHeadersSize + imageSize));  // file size
    put32(h + 10, kHeadersSize);                            // offset of the pixel data
    put32(h + 14, 40);                                      // information header size
    put32(h + 18, std::uint32_t(bitmap.width()));
    put32(h + 22, std::uint32_t(bitmap.height()));  // positive: bottom row first
    put16(h + 26, 1);                               // planes
    put16(h + 28, 32);                              // bits per pixel
    put32(h + 34, std::uint32_t(imageSize));
    // Compression, resolution and colour counts stay 0.

    // The format and the machine are both little-endian: a row of pixels
    // with the fourth byte cleared is the row's bytes.
    const auto line = std::make_unique_for_overwrite<std::uint32_t[]>(std::size_t(bitmap.width()));
    const auto* lineBytes = reinterpret_cast<const std::uint8_t*>(line.get());
    for (int y = bitmap.height() - 1; y >= 0; --y) {
        const Pixel* row = bitmap.row(y);
        for (int x = 0; x < bitmap.width(); ++x) line[std::size_t(x)] = row[x] & 0x00FFFFFF;
        out.insert(out.end(), lineBytes, lineBytes + rowBytes);
    }
    return out;
}

}  // namespace kelmorite
