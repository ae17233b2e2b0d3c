// Pixel data decoding: one tight loop per depth, and a run-length decoder.
#include "platform/picture/bmp_rows.h"

#include <algorithm>
#include <cstring>

namespace kelmorite {
namespace {

Pixel fromFields(const BmpLayout& layout, std::uint32_t value)
{
    // Each channel is scaled to 8 bits and packed as 0xRRGGBB: the 16-bit red mask 0x7C00 at its
    // largest value, 31, gives 31 << 3 = 248.
    return layout.red.to8(value) << 16 | layout.green.to8(value) << 8 | layout.blue.to8(value);
}

std::uint32_t load16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }

std::uint32_t load32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);  // the format and the machine are both little-endian
    return v;
}

// count must not exceed the pixels p holds; indices reach the whole 256-entry palette, whose
// unfilled entries are black.
void decodeComplete(const BmpLayout& layout, const std::uint8_t* p, int count, Pixel* out)
{
    const auto& palette = layout.palette;
    switch (layout.bitCount) {
    case 1:
        // Pixel i is bit 7 - (i & 7) of byte i >> 3, so the leftmost pixel is a byte's high bit.
        for (int i = 0; i < count; ++i) out[i] = palette[(p[i >> 3] >> (7 - (i & 7))) & 1];
        break;
    case 4:
        for (int i = 0; i < count; ++i) out[i] = palette[(p[i >> 1] >> ((i & 1) ? 0 : 4)) & 0x0F];
        break;
    case 8:
        for (int i = 0; i < count; ++i) out[i] = palette[p[i]];
        break;
    case 16:
        for (int i = 0; i < count; ++i) out[i] = fromFields(layout, load16(p + 2 * std::size_t(i)));
        break;
    case 24:
        for (int i = 0; i < count; ++i, p += 3) out[i] = Pixel(p[0]) | Pixel(p[1]) << 8 | Pixel(p[2]) << 16;
        break;
    case 32:
        // The masks match the stored B, G, R, X byte order, so clearing the top byte is the whole
        // conversion.
        if (layout.plainChannels)
            for (int i = 0; i < count; ++i) out[i] = load32(p + 4 * std::size_t(i)) & 0x00FFFFFF;
        else
            for (int i = 0; i < count; ++i) out[i] = fromFields(layout, load32(p + 4 * std::size_t(i)));
        break;
    }
}

}  // namespace

void decodePixels(const BmpLayout& layout, std::span<const std::uint8_t> bytes, int count, Pixel* out)
{
    // Only whole pixels count: 7 bytes at 16 bits give 56 / 16 = 3 pixels, and the odd byte is
    // unused.
    const std::uint64_t available = std::uint64_t(bytes.size()) * 8 / std::uint64_t(layout.bitCount);
    const int complete = int(std::min<std::uint64_t>(std::uint64_t(count), available));
    decodeComplete(layout, bytes.data(), complete, out);
    std::fill(out + complete, out + count, kBlack);
}

Pixel pixelAt(const BmpLayout& layout, std::span<const std::uint8_t> rowBytes, int x)
{
    // end is one past the last byte pixel x touches: at 4 bits, x = 5 starts at bit 20, byte 2,
    // and end = (20 + 4 + 7) / 8 = 3.
    const std::uint64_t bit = std::uint64_t(x) * std::uint64_t(layout.bitCount);
    const std::uint64_t byte = bit / 8;
    const std::uint64_t end = (bit + std::uint64_t(layout.bitCount) + 7) / 8;
    if (end > rowBytes.size()) return kBlack;
    const std::uint8_t* p = rowBytes.data() + byte;
    switch (layout.bitCount) {
    case 1: return layout.palette[(*p >> (7 - (x & 7))) & 1];
    case 4: return layout.palette[(*p >> ((x & 1) ? 0 : 4)) & 0x0F];
    case 8: return layout.palette[*p];
    case 16: return fromFields(layout, load16(p));
    case 24: return Pixel(p[0]) | Pixel(p[1]) << 8 | Pixel(p[2]) << 16;
    // Only 32 bits reaches here, since the layout allows only depths 1, 4, 8, 16, 24 and 32.
    default: return layout.plainChannels ? load32(p) & 0x00FFFFFF : fromFields(layout, load32(p));
    }
}

}  // namespace kelmorite
