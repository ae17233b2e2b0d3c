// Decoding the pixel data of a BMP file: stored rows and run-length data.
#pragma once

#include "platform/picture/bmp_layout.h"

#include <algorithm>
#include <span>
#include <type_traits>

namespace kelmorite {

// Decodes count pixels of an uncompressed row into out. bytes starts at a
// pixel that starts a byte (a row's first pixel always does). Pixels whose
// bytes are missing become black.
void decodePixels(const BmpLayout& layout, std::span<const std::uint8_t> bytes, int count, Pixel* out);

// The pixel at column x of an uncompressed row whose bytes start the row;
// black when its bytes are missing.
Pixel pixelAt(const BmpLayout& layout, std::span<const std::uint8_t> rowBytes, int x);

// Where run-length data is decoded to. The decoder goes through the rows from
// the bottom up; in a row it begins and wants, it gives every pixel exactly
// once, left to right, as runs: fill for a run of one colour or of two
// alternating ones (RLE4), and for black where the data skips pixels or ends
// the row early; copy for pixels stored as they are. Every run lies inside
// the row: n > 0 and x + n <= width.
class RleTarget {
public:
    virtual ~RleTarget() = default;
    // Row y (0 is the top) begins. False: no pixel of it is wanted, and the
    // decoder only parses its data, calling neither fill nor copy for it.
    virtual bool beginRow(int y) = 0;
    // Pixels x .. x + n - 1 are first, second, first, second, ...
    virtual void fill(int x, int n, Pixel first, Pixel second) = 0;
    // Pixels x .. x + n - 1 are the palette colours of indices[0 .. n - 1], or
    // with nibbles of the 4-bit indices in order, the high nibble of a byte first.
    virtual void copy(int x, int n, const std::uint8_t* indices, bool nibbles) = 0;
    // Row y is complete; called for every row begun, wanted or not.
    virtual void endRow(int y) = 0;
};

// Reads run-length data through a window of positioned reads, so that the
// data is never held whole.
class RleInput {
public:
    RleInput(ByteSource& source, std::uint64_t offset) : source_(source), position_(offset) { refill(); }

    // At least n bytes are available at data(), unless the data ends first;
    // gives how many are (up to n).
    std::size_t ensure(std::size_t n)
    {
        if (available() < n && !atEnd_) {
            position_ += std::uint64_t(at_);
            refill();
        }
        return std::min(n, available());
    }
    const std::uint8_t* data() const { return window_.data() + at_; }
    void skip(std::size_t n) { at_ += std::min(n, available()); }
    // The bytes at data() without reading more.
    std::size_t buffered() const { return available(); }

    static constexpr std::size_t kWindow = std::size_t(1) << 20;

private:
    std::size_t available() const { return window_.size() - at_; }
    void refill()
    {
        window_ = source_.view(position_, kWindow);
        at_ = 0;
        atEnd_ = window_.size() < kWindow;
    }

    ByteSource& source_;
    std::uint64_t position_;
    std::span<const std::uint8_t> window_;
    std::size_t at_ = 0;
    bool atEnd_ = false;
};

// Parses the runs of a row that is not wanted, from column x, up to the first
// mark that is not a run (end of line, end of picture, delta) or to near the
// end of the bytes buffered; gives the column reached. Nothing is expanded:
// only where the row's runs end counts, for a delta that moves from there into
// a wanted row. Masks rather than conditions, and one comparison for the
// marks, keep the alternation of encoded and stored runs out of the branches:
// the loop's only branch is its rarely taken exit.
template <bool Four>
int skipRuns(RleInput& input, int x, int width)
{
    // The longest run is 2 bytes and 255 indices padded to 256.
    constexpr std::size_t kLongestRun = 2 + 256;
    constexpr unsigned kShift = Four ? 1 : 0;  // RLE4 stores two indices a byte
    if (input.buffered() < kLongestRun) return x;
    const std::uint8_t* const start = input.data();
    const std::uint8_t* const end = start + (input.buffered() - kLongestRun);
    const std::uint8_t* p = start;
    while (p <= end) {
        const unsigned count = p[0], value = p[1];
        if ((count << 8 | value) < 3) break;                // count 0 and value 0, 1 or 2
        const unsigned stored = 0u - unsigned(count == 0);  // all ones for indices stored as they are
        const unsigned bytes = (value + kShift) >> kShift;
        p += 2 + (((bytes + 1) & ~1u) & stored);
        x = std::min(x + int(count + (value & stored)), width);
    }
    input.skip(std::size_t(p - start));
    return x;
}

// Decodes RLE8 or RLE4 data, in one pass. Runs past the end of a row are cut
// at the row's end; the data ends at its end-of-picture mark, past the top
// row, or where the bytes end. Gives the number of rows begun: the rows above
// them were never reached, and are the caller's to make black.
//
// A template over the target, so that a final target class has its runs
// written inline, as fast as a decoder of its own; with RleTarget itself the
// calls are virtual. One function, long as it is: every case of the loop
// moves the same row state (x, line, wanted), and the loop is the hot path.
template <class Target>
int decodeRle(const BmpLayout& layout, ByteSource& source, Target& target)
{
    static_assert(std::is_base_of_v<RleTarget, Target>);
    RleInput input(source, layout.pixelOffset);
    const bool four = layout.coding == BmpLayout::Coding::Rle4;
    const int width = layout.width;
    const auto& palette = layout.palette;

    // Every pixel of a row begun is given once: the runs, and black where the
    // data skips pixels or ends the row early. A row not wanted is parsed only.
    int line = 0;  // rows from the bottom
    int x = 0;
    bool wanted = target.beginRow(layout.fileRow(0));
    auto skipTo = [&](int to) {
        to = std::min(to, width);
        if (to <= x) return;
        if (wanted) target.fill(x, to - x, kBlack, kBlack);
        x = to;
    };
    // Ends the row and begins the next one up; false past the top.
    auto nextLine = [&] {
        skipTo(width);
        target.endRow(layout.fileRow(line));
        x = 0;
        if (++line >= layout.height) return false;
        wanted = target.beginRow(layout.fileRow(line));
        return true;
    };

    while (true) {
        if (!wanted) x = four ? skipRuns<true>(input, x, width) : skipRuns<false>(input, x, width);
        if (input.ensure(2) < 2) break;
        const int count = input.data()[0];
        const int value = input.data()[1];
        input.skip(2);
        if (count > 0) {  // a run of one index, or of two alternating ones
            const int n = std::min(count, width - x);
            if (n > 0 && wanted) {
                const auto index = std::size_t(value);
                if (four)
                    target.fill(x, n, palette[index >> 4], palette[index & 0x0F]);
                else
                    target.fill(x, n, palette[index], palette[index]);
            }
            x += n;
        } else if (value == 0) {  // end of line
            if (!nextLine()) return line;
        } else if (value == 1) {  // end of picture
            break;
        } else if (value == 2) {  // move right and up
            if (input.ensure(2) < 2) break;
            const int dx = input.data()[0], dy = input.data()[1];
            input.skip(2);
            const int column = x + dx;
            for (int i = 0; i < dy; ++i)
                if (!nextLine()) return line;
            skipTo(column);
        } else {  // value indices stored as they are, padded to a 16-bit boundary
            const std::size_t bytes = std::size_t(four ? (value + 1) / 2 : value);
            const std::size_t padded = bytes + (bytes & 1);
            const int have = int(std::min(input.ensure(padded), bytes));
            const int n = std::min(four ? std::min(value, 2 * have) : have, width - x);
            if (n > 0 && wanted) target.copy(x, n, input.data(), four);
            x += n;
            if (std::size_t(have) < bytes) break;  // the data ends inside the run
            input.skip(padded);
        }
    }
    skipTo(width);
    target.endRow(layout.fileRow(line));
    return line + 1;
}

}  // namespace kelmorite
