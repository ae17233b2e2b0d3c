// A picture read for sampling: the headers checked as the full decode checks
// them, the pixel rows read only where drawing at known sizes samples them.
#pragma once

#include "platform/picture/bitmap.h"
#include "platform/picture/bmp_layout.h"
#include "platform/picture/byte_source.h"
#include "platform/picture/pixel_source.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kelmorite {

// A size the picture will be drawn at, whole source onto whole rectangle.
struct SampleGrid {
    int width = 0;
    int height = 0;
    bool operator==(const SampleGrid&) const = default;
};

class SampledPicture final : public PixelSource {
public:
    SampledPicture() = default;

    // Reads the picture's samples for drawing at any of the grids. Raises
    // exactly what referenceDecode raises for the same bytes (the "System Error"
    // text when memory runs out); no bytes give an empty picture. The samples
    // are copies: the picture stays as it was when the file changes or goes
    // after loading. The memory used is the samples
    // (rows x columns that the grids sample) and a read window of about
    // 1 MiB, whatever the picture's size; with a budget in the limits, that
    // much is reserved before it is allocated and held by the picture and
    // its copies.
    static SampledPicture read(ByteSource& source, std::span<const SampleGrid> grids, const BmpLimits& limits = {});

    // The top-left width x height pixels of the picture (fewer where it is
    // smaller), read alone: what a view showing the picture at its own size
    // from its top-left corner shows. Raises exactly what referenceDecode raises
    // for the same bytes and gives the pixels of its top-left corner.
    static Bitmap readCorner(ByteSource& source, int width, int height, const BmpLimits& limits = {});

    int width() const override { return width_; }
    int height() const override { return height_; }

    // Only rows and columns that the grids sample are held; drawing at one
    // of the grids asks for no other.
    void sampleRow(int y, std::span<const int> columns, Pixel* out) const override;

private:
    // Reads the layout, then the samples at the rows and columns that choose
    // gives for it.
    using Chooser = std::function<void(const BmpLayout&, std::vector<int>& rows, std::vector<int>& columns)>;
    static SampledPicture readAt(ByteSource& source, const BmpLimits& limits, const Chooser& choose);

    int width_ = 0;
    int height_ = 0;
    std::vector<int> rows_;                    // the source rows held, ascending
    std::vector<int> columns_;                 // the source columns held, ascending
    std::vector<Pixel> samples_;               // rows_.size() x columns_.size()
    std::shared_ptr<const void> reservation_;  // from the limits' budget, if any
};

// The source picture as the window and the batch tool read it: openPicture
// (its checks and errors), then SampledPicture::read.
SampledPicture loadSampledPicture(const std::string& path, std::span<const SampleGrid> grids,
                                  const BmpLimits& limits = {});

// What a view that shows a picture at its own size from the top-left corner
// needs of it: the corner's pixels and the whole picture's size.
struct PictureCorner {
    Bitmap pixels;  // empty when the picture has none
    int width = 0;  // the whole picture's, from its header
    int height = 0;
};

// openPicture (its checks and errors), then SampledPicture::readCorner and,
// from the same open file, the whole picture's size.
PictureCorner loadPictureCorner(const std::string& path, int width, int height);

}  // namespace kelmorite
