// Reading only the samples that drawing needs: positioned reads of the needed
// rows and columns of an uncompressed file, one pass over run-length data.
#include "platform/picture/sampled_picture.h"

#include "platform/picture/bmp_rows.h"
#include "platform/picture/picture_file.h"
#include "platform/picture/stretch_draw.h"
#include "platform/system/errors.h"
#include "platform/system/memory_budget.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace kelmorite {
namespace {

// No view asks for more than this many bytes, so a read buffer stays about
// this size however wide the rows are. Bytes this close together are read in
// one view rather than two.
constexpr std::uint64_t kMaxPiece = std::uint64_t(1) << 20;
constexpr std::uint64_t kMaxGap = std::uint64_t(8) << 10;

// Every source index that drawing at the lengths samples, ascending.
std::vector<int> neededIndices(std::span<const int> lengths, int sourceLength)
{
    std::vector<int> indices;
    for (const int length : lengths) {
        const auto some = nearestSourceIndices(length, sourceLength);
        indices.insert(indices.end(), some.begin(), some.end());
    }
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    return indices;
}

// Keeps the needed columns of the needed rows of a run-length pass. The runs
// of a row come left to right and cover every pixel once, so a cursor over
// the needed columns, ended by a column past every row, finds the ones each
// run covers with one comparison a column; the other pixels are never made.
class SampledRows final : public RleTarget {
public:
    SampledRows(const BmpLayout& layout, const std::vector<int>& rows, const std::vector<int>& columns,
                std::vector<Pixel>& samples)
        : palette_(layout.palette), rows_(rows), columns_(columns), samples_(samples)
    {
        columns_.push_back(std::numeric_limits<int>::max());
    }
    bool beginRow(int y) override
    {
        const auto at = std::lower_bound(rows_.begin(), rows_.end(), y);
        if (at == rows_.end() || *at != y) return false;
        out_ = samples_.data() + std::size_t(at - rows_.begin()) * (columns_.size() - 1);
        next_ = 0;
        return true;
    }
    void fill(int x, int n, Pixel first, Pixel second) override
    {
        for (; columns_[next_] < x + n; ++next_) out_[next_] = ((columns_[next_] - x) & 1) ? second : first;
    }
    void copy(int x, int n, const std::uint8_t* in, bool nibbles) override
    {
        for (; columns_[next_] < x + n; ++next_) {
            const int i = columns_[next_] - x;
            out_[next_] = palette_[nibbles ? ((i & 1) ? in[i >> 1] & 0x0F : in[i >> 1] >> 4) : in[i]];
        }
    }
    void endRow(int) override {}

private:
    const std::array<Pixel, 256>& palette_;
    const std::vector<int>& rows_;
    std::vector<int> columns_;  // the needed columns, then the end mark
    std::vector<Pixel>& samples_;
    Pixel* out_ = nullptr;
    std::size_t next_ = 0;  // the first needed column not yet given
};

// Needed columns whose bytes lie close together in a row: read with one view
// per row. Ordinary widths give one group; only rows wider than a piece give
// more.
struct ColumnGroup {
    std::size_t first = 0, end = 0;  // indices into the needed columns
    std::uint64_t firstByte = 0;     // in the row: the first byte of the first column
    std::uint64_t endByte = 0;       // past the last byte of the last column
    int firstPixel = 0;              // the pixel that starts at firstByte
};

std::vector<ColumnGroup> columnGroups(const BmpLayout& layout, const std::vector<int>& columns)
{
    const std::uint64_t bits = std::uint64_t(layout.bitCount);
    std::vector<ColumnGroup> groups;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::uint64_t start = std::uint64_t(columns[i]) * bits / 8;
        const std::uint64_t end = ((std::uint64_t(columns[i]) + 1) * bits + 7) / 8;
        if (!groups.empty() && start <= groups.back().endByte + kMaxGap && end - groups.back().firstByte <= kMaxPiece) {
            groups.back().end = i + 1;
            groups.back().endByte = end;
        } else {
            groups.push_back({i, i + 1, start, end, int(start * 8 / bits)});
        }
    }
    return groups;
}

void readUncompressed(const BmpLayout& layout, ByteSource& source, const std::vector<int>& rows,
                      const std::vector<int>& columns, std::vector<Pixel>& samples)
{
    // The needed rows in file order, each with where its samples go.
    struct Needed {
        std::uint64_t start;  // offset of the row in the file
        std::size_t sample;   // index of its first sample
    };
    std::vector<Needed> needed;
    needed.reserve(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        needed.push_back(
            {layout.pixelOffset + std::uint64_t(layout.fileRow(rows[r])) * layout.rowStride, r * columns.size()});
    std::sort(needed.begin(), needed.end(), [](const Needed& a, const Needed& b) { return a.start < b.start; });

    for (const ColumnGroup& group : columnGroups(layout, columns)) {
        const std::uint64_t span = group.endByte - group.firstByte;
        // Rows close together are read in one piece; far apart, one read each.
        for (std::size_t i = 0; i < needed.size();) {
            std::size_t j = i + 1;
            while (j < needed.size() && needed[j].start - (needed[j - 1].start + span) <= kMaxGap &&
                   needed[j].start + span - needed[i].start <= kMaxPiece)
                ++j;
            const std::uint64_t pieceStart = needed[i].start + group.firstByte;
            const auto piece = source.view(pieceStart, std::size_t(needed[j - 1].start + span - needed[i].start));
            for (std::size_t k = i; k < j; ++k) {
                const std::size_t at =
                    std::size_t(std::min<std::uint64_t>(needed[k].start - needed[i].start, piece.size()));
                const auto bytes = piece.subspan(at, std::min<std::size_t>(piece.size() - at, std::size_t(span)));
                Pixel* out = samples.data() + needed[k].sample + group.first;
                for (std::size_t c = group.first; c < group.end; ++c)
                    *out++ = pixelAt(layout, bytes, columns[c] - group.firstPixel);
            }
            i = j;
        }
    }
}

}  // namespace

SampledPicture SampledPicture::read(ByteSource& source, std::span<const SampleGrid> grids, const BmpLimits& limits)
{
    return withMemoryError([&] {
        return readAt(source, limits, [&](const BmpLayout& layout, std::vector<int>& rows, std::vector<int>& columns) {
            std::vector<int> widths, heights;
            for (const auto& g : grids) {
                if (g.width > 0) widths.push_back(g.width);
                if (g.height > 0) heights.push_back(g.height);
            }
            columns = neededIndices(widths, layout.width);
            rows = neededIndices(heights, layout.height);
        });
    });
}

Bitmap SampledPicture::readCorner(ByteSource& source, int width, int height, const BmpLimits& limits)
{
    return withMemoryError([&] {
        const SampledPicture corner =
            readAt(source, limits, [&](const BmpLayout& layout, std::vector<int>& rows, std::vector<int>& columns) {
                rows.resize(std::size_t(std::clamp(height, 0, layout.height)));
                columns.resize(std::size_t(std::clamp(width, 0, layout.width)));
                std::iota(rows.begin(), rows.end(), 0);
                std::iota(columns.begin(), columns.end(), 0);
            });
        Bitmap bitmap = Bitmap::uninitialized(int(corner.columns_.size()), int(corner.rows_.size()));
        if (!bitmap.empty()) std::copy(corner.samples_.begin(), corner.samples_.end(), bitmap.pixels().begin());
        return bitmap;
    });
}

SampledPicture SampledPicture::readAt(ByteSource& source, const BmpLimits& limits, const Chooser& choose)
{
    SampledPicture picture;
    if (source.size() == 0) return picture;
    const BmpLayout layout = readBmpLayout(source, limits);
    picture.width_ = layout.width;
    picture.height_ = layout.height;
    choose(layout, picture.rows_, picture.columns_);
    const std::size_t count = picture.rows_.size() * picture.columns_.size();
    if (count == 0) return picture;

    if (limits.budget != nullptr) {
        // What the picture holds, and what reading takes on top for a while:
        // the rows in file order (or the columns with their end mark) and the
        // read window.
        const std::uint64_t held = std::uint64_t(count) * sizeof(Pixel) +
                                   std::uint64_t(picture.rows_.size() + picture.columns_.size()) * sizeof(int);
        const std::uint64_t reading = std::uint64_t(picture.rows_.size()) * 16 +
                                      std::uint64_t(picture.columns_.size() + 1) * sizeof(int) +
                                      std::min(kMaxPiece, source.size());
        picture.reservation_ = limits.budget->reserve(held + reading);
    }
    picture.samples_.assign(count, kBlack);

    if (layout.coding == BmpLayout::Coding::Rle8 || layout.coding == BmpLayout::Coding::Rle4) {
        SampledRows rows(layout, picture.rows_, picture.columns_, picture.samples_);
        decodeRle(layout, source, rows);  // what is never reached stays black
    } else {
        readUncompressed(layout, source, picture.rows_, picture.columns_, picture.samples_);
    }
    return picture;
}

void SampledPicture::sampleRow(int y, std::span<const int> columns, Pixel* out) const
{
    // A row or column that is not held takes the nearest held one below it,
    // so that a mismatched grid draws something sensible instead of failing.
    const auto row = std::upper_bound(rows_.begin(), rows_.end(), y);
    const std::size_t r = row == rows_.begin() ? 0 : std::size_t(row - rows_.begin() - 1);
    const Pixel* samples = samples_.data() + r * columns_.size();
    auto at = columns_.begin();  // the first held column beyond x
    for (const int x : columns) {
        // Columns come ascending when drawing, mostly a held column or two
        // apart: step forward from the last one; search only on a step back.
        if (at != columns_.begin() && *(at - 1) > x) at = std::upper_bound(columns_.begin(), at, x);
        while (at != columns_.end() && *at <= x) ++at;
        *out++ = samples[at == columns_.begin() ? 0 : std::size_t(at - columns_.begin() - 1)];
    }
}

SampledPicture loadSampledPicture(const std::string& path, std::span<const SampleGrid> grids, const BmpLimits& limits)
{
    FileByteSource file = openPicture(path);
    return SampledPicture::read(file, grids, limits);
}

PictureCorner loadPictureCorner(const std::string& path, int width, int height)
{
    FileByteSource file = openPicture(path);
    PictureCorner corner{SampledPicture::readCorner(file, width, height)};
    if (!corner.pixels.empty()) {
        const BmpLayout layout = readBmpLayout(file);
        corner.width = layout.width;
        corner.height = layout.height;
    }
    return corner;
}

}  // namespace kelmorite
