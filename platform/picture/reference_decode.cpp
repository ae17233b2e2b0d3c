// The full decode of a BMP picture, streaming its pixel data in large pieces.
#include "platform/picture/reference_decode.h"

#include "platform/picture/bmp_rows.h"
#include "platform/picture/picture_file.h"
#include "platform/system/errors.h"
#include "platform/system/memory_budget.h"

#include <algorithm>
#include <memory>

namespace kelmorite {
namespace {

// Pixel data is read this many bytes at a time: large enough to make the
// reads cheap, small enough to stay in the cache while it is decoded. A
// multiple of 12, so that a piece of a row ends on a pixel at every depth.
constexpr std::uint64_t kPiece = (std::uint64_t(1) << 20) / 12 * 12;

// Run-length data written straight into the bitmap's rows.
class BitmapRows final : public RleTarget {
public:
    BitmapRows(Bitmap& bitmap, const BmpLayout& layout) : bitmap_(bitmap), palette_(layout.palette) {}
    bool beginRow(int y) override
    {
        row_ = bitmap_.row(y);
        return true;
    }
    void fill(int x, int n, Pixel first, Pixel second) override
    {
        Pixel* out = row_ + x;
        if (first == second) {
            std::fill_n(out, n, first);
            return;
        }
        for (int i = 0; i < n; ++i) out[i] = (i & 1) ? second : first;
    }
    void copy(int x, int n, const std::uint8_t* in, bool nibbles) override
    {
        Pixel* out = row_ + x;
        if (nibbles)
            for (int i = 0; i < n; ++i) out[i] = palette_[(i & 1) ? in[i >> 1] & 0x0F : in[i >> 1] >> 4];
        else
            for (int i = 0; i < n; ++i) out[i] = palette_[in[i]];
    }
    void endRow(int) override {}

private:
    Bitmap& bitmap_;
    const std::array<Pixel, 256>& palette_;
    Pixel* row_ = nullptr;
};

void fillRowsBlack(Bitmap& bitmap, const BmpLayout& layout, int fromFileRow)
{
    for (int r = fromFileRow; r < layout.height; ++r) std::fill_n(bitmap.row(layout.fileRow(r)), layout.width, kBlack);
}

// One stored row wider than a piece: decoded piece by piece.
void decodeWideRow(const BmpLayout& layout, ByteSource& source, std::uint64_t start, Pixel* out)
{
    const std::uint64_t pixelsPerPiece = kPiece * 8 / std::uint64_t(layout.bitCount);
    for (std::uint64_t first = 0; first < std::uint64_t(layout.width); first += pixelsPerPiece) {
        const int count = int(std::min<std::uint64_t>(pixelsPerPiece, std::uint64_t(layout.width) - first));
        const auto bytes = source.view(start + first * std::uint64_t(layout.bitCount) / 8, std::size_t(kPiece));
        decodePixels(layout, bytes, count, out + first);
    }
}

void decodeUncompressed(const BmpLayout& layout, ByteSource& source, Bitmap& bitmap)
{
    const std::uint64_t stride = layout.rowStride;
    for (int r = 0; r < layout.height;) {
        const std::uint64_t start = layout.pixelOffset + std::uint64_t(r) * stride;
        if (start >= source.size()) {  // the data ends here
            fillRowsBlack(bitmap, layout, r);
            return;
        }
        if (stride > kPiece) {
            decodeWideRow(layout, source, start, bitmap.row(layout.fileRow(r)));
            ++r;
            continue;
        }
        const int rows = int(std::min<std::uint64_t>(std::uint64_t(layout.height - r), kPiece / stride));
        const auto bytes = source.view(start, std::size_t(std::uint64_t(rows) * stride));
        for (int i = 0; i < rows; ++i, ++r) {
            const std::size_t at = std::min(bytes.size(), std::size_t(std::uint64_t(i) * stride));
            const auto rowBytes = bytes.subspan(at, std::min(bytes.size() - at, std::size_t(stride)));
            decodePixels(layout, rowBytes, layout.width, bitmap.row(layout.fileRow(r)));
        }
    }
}

}  // namespace

Bitmap referenceDecode(ByteSource& source, const BmpLimits& limits)
{
    return withMemoryError([&] {
        if (source.size() == 0) return Bitmap();
        const BmpLayout layout = readBmpLayout(source, limits);
        // The pixels and the pieces read are held until the bitmap is given
        // back; from then on the caller owns the pixels.
        std::shared_ptr<const void> reservation;
        if (limits.budget != nullptr)
            reservation =
                limits.budget->reserve(std::uint64_t(layout.width) * std::uint64_t(layout.height) * sizeof(Pixel) +
                                       std::min(kPiece, source.size()));
        Bitmap bitmap = Bitmap::uninitialized(layout.width, layout.height);
        if (layout.coding == BmpLayout::Coding::Rle8 || layout.coding == BmpLayout::Coding::Rle4) {
            BitmapRows rows(bitmap, layout);
            fillRowsBlack(bitmap, layout, decodeRle(layout, source, rows));
        } else {
            decodeUncompressed(layout, source, bitmap);
        }
        return bitmap;
    });
}

Bitmap referenceDecode(std::span<const std::uint8_t> bytes, const BmpLimits& limits)
{
    MemoryByteSource source(bytes);
    return referenceDecode(source, limits);
}

Bitmap referenceDecodeFile(const std::string& path)
{
    FileByteSource file = openPicture(path);
    return referenceDecode(file);
}

}  // namespace kelmorite
