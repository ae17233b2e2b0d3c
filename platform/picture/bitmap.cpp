// Bitmap storage, with its allocation cap.
#include "platform/picture/bitmap.h"

#include "platform/picture/pixel_limits.h"
#include "platform/system/errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

namespace kelmorite {

Bitmap Bitmap::uninitialized(int width, int height)
{
    Bitmap bitmap;
    // A zero or negative side gives the default bitmap: 0 x 0 with no pixel storage.
    if (width <= 0 || height <= 0) return bitmap;
    // Counted in 64 bits, so 70000 x 70000 (4.9 billion) is compared with the cap instead of
    // overflowing int.
    const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
    if (count > maxPixelCount()) throw systemError(ENOMEM);
    bitmap.pixels_ = std::make_unique_for_overwrite<Pixel[]>(std::size_t(count));
    bitmap.width_ = width;
    bitmap.height_ = height;
    return bitmap;
}

Bitmap::Bitmap(int width, int height, Pixel fill) : Bitmap(uninitialized(width, height))
{
    // An empty bitmap has a pixel count of 0, so nothing is written through its null pointer.
    std::fill_n(pixels_.get(), pixelCount(), fill);
}

Bitmap::Bitmap(const Bitmap& other) : Bitmap(uninitialized(other.width_, other.height_))
{
    if (pixels_) std::memcpy(pixels_.get(), other.pixels_.get(), pixelCount() * sizeof(Pixel));
}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    // Copies into a temporary first, so if the allocation throws, this bitmap keeps its old
    // pixels.
    if (this != &other) *this = Bitmap(other);
    return *this;
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      pixels_(std::move(other.pixels_))
{
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept
{
    // The moved-from bitmap is left 0 x 0 with no storage, that is, empty.
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixels_ = std::move(other.pixels_);
    return *this;
}

void Bitmap::sampleRow(int y, std::span<const int> columns, Pixel* out) const
{
    const Pixel* source = row(y);
    // No bounds checks: every column must lie in 0 .. width - 1, and out must hold columns.size()
    // pixels.
    for (const int x : columns) *out++ = source[x];
}

bool operator==(const Bitmap& a, const Bitmap& b)
{
    // Compares sizes first, so two empty bitmaps are equal.
    return a.width_ == b.width_ && a.height_ == b.height_ &&
           std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin());
}

}  // namespace kelmorite
