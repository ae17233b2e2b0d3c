// The fuzz targets' checks.
#include "fuzz/checks/fuzz_checks.h"

#include "platform/picture/picture_errors.h"
#include "platform/picture/reference_decode.h"
#include "platform/picture/sampled_picture.h"
#include "platform/picture/stretch_draw.h"
#include "platform/system/ini_text.h"
#include "tile/compose_tile.h"
#include "tile/tile_grids.h"
#include "tile/tile_size.h"

#include <algorithm>
#include <variant>

namespace kelmorite::fuzz {
namespace {

// A small cap keeps each input fast and the fuzzer's memory in bounds; the
// cap itself is checked like any other header field.
constexpr BmpLimits kLimits{.maxPixels = 1 << 20};

// The side of the window's source preview.
constexpr int kWindowPreviewSide = 205;

const std::string kInvalid = "Bitmap image is not valid";
const std::string kReadError = "Stream read error";
const std::string kNoMemory = "System Error.  Code: 12.\nCannot allocate memory";

// What a reader gave: a picture, or the refusal's text and reason.
struct Refusal {
    std::string text;
    std::string reason;
    friend bool operator==(const Refusal&, const Refusal&) = default;
};
template <class Picture>
using Outcome = std::variant<Picture, Refusal>;

std::string describe(const Refusal& r) { return "\"" + r.text + "\" (" + r.reason + ")"; }

// Runs the read; a refusal of the reader's own kind is an outcome, any other
// exception a finding, given in finding.
template <class Read>
auto outcomeOf(Read&& read, Finding& finding) -> std::optional<Outcome<decltype(read())>>
{
    try {
        return Outcome<decltype(read())>(read());
    } catch (const BmpError& e) {
        const std::string text = e.what();
        if (text != kInvalid && text != kReadError && text != kNoMemory)
            finding = "a refusal with an unknown text: " + describe({text, e.reason()});
        return Outcome<decltype(read())>(Refusal{text, e.reason()});
    } catch (const std::exception& e) {
        finding = std::string("an error that is not a refusal of the reader: \"") + e.what() + "\"";
    }
    return std::nullopt;
}

Bitmap drawn(const PixelSource& source, const SampleGrid& grid)
{
    Bitmap out(grid.width, grid.height, kWhite);
    stretchDraw(out, {0, 0, grid.width, grid.height}, source);
    return out;
}

// Nothing when the bitmaps are equal, else where they first differ.
Finding difference(const Bitmap& expected, const Bitmap& got, const std::string& what)
{
    if (expected == got) return std::nullopt;
    if (expected.width() != got.width() || expected.height() != got.height())
        return what + ": " + std::to_string(got.width()) + " x " + std::to_string(got.height()) + " instead of " +
               std::to_string(expected.width()) + " x " + std::to_string(expected.height());
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != expected.pixel(x, y))
                return what + ": pixel " + std::to_string(x) + ", " + std::to_string(y) +
                       " differs from the full decode";
    return what + ": differs";
}

std::string gridName(const SampleGrid& g) { return std::to_string(g.width) + " x " + std::to_string(g.height); }

bool isTileGrid(const SampleGrid& grid)
{
    for (const int choice : {0, 1, 2, 3})
        if (GetTileSize(choice) == TileSize{grid.width, grid.height}) return true;
    return false;
}

// The tiles of the full decode, for each size choice and background.
struct FullTiles {
    Bitmap tiles[4][2];
    explicit FullTiles(const Bitmap& full)
    {
        for (int choice = 0; choice < 4; ++choice)
            for (const Background background : {Background::Off, Background::On})
                tiles[choice][background == Background::On] = ComposeTile(full, choice, background);
    }
};

// The sampled picture drawn at the grids and composed into tiles of the size
// choices, against the full decode. A tile is the drawing at its grid, so
// the tile grids are compared as tiles.
Finding compareDrawing(const Bitmap& full, const FullTiles& fullTiles, const SampledPicture& sampled,
                       std::span<const SampleGrid> grids, std::span<const int> sizeChoices, const std::string& read)
{
    if (sampled.width() != full.width() || sampled.height() != full.height())
        return read + ": the sampled picture is " + std::to_string(sampled.width()) + " x " +
               std::to_string(sampled.height()) + ", the full decode " + std::to_string(full.width()) + " x " +
               std::to_string(full.height());
    for (const auto& grid : grids)
        if (!isTileGrid(grid))
            if (auto found = difference(drawn(full, grid), drawn(sampled, grid), read + ", drawn at " + gridName(grid)))
                return found;
    for (const int choice : sizeChoices) {
        for (const Background background : {Background::Off, Background::On}) {
            const std::string what = read + ", tile of size choice " + std::to_string(choice) +
                                     (background == Background::On ? " on the background" : " without the background");
            Bitmap tile;
            try {
                tile = ComposeTile(sampled, choice, background);
            } catch (const std::exception& e) {
                return what + ": composing failed with \"" + e.what() + "\"";
            }
            if (auto found = difference(fullTiles.tiles[choice][background == Background::On], tile, what))
                return found;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<SampleGrid> windowGrids()
{
    constexpr double kScales[] = {1.0, 1.25, 1.5, 2.0};
    return PreviewGrids(kWindowPreviewSide, kScales);
}

Finding checkBmpDecode(std::span<const std::uint8_t> data)
{
    Finding finding;
    const auto outcome = outcomeOf([&] { return referenceDecode(data, kLimits); }, finding);
    if (finding || !outcome) return finding;
    const Bitmap* bitmap = std::get_if<Bitmap>(&*outcome);
    if (bitmap == nullptr) return std::nullopt;  // a refusal of the reader's own
    if (data.empty() != bitmap->empty()) return std::string("an empty picture from bytes, or a picture from none");
    if (std::uint64_t(bitmap->width()) * std::uint64_t(bitmap->height()) > kLimits.maxPixels)
        return std::string("a picture beyond the pixel cap");
    // Every pixel was written: none has the fourth byte of memory left as it was.
    for (const Pixel pixel : bitmap->pixels())
        if ((pixel >> 24) != 0) return std::string("a pixel with its fourth byte set: not written by the decoder");
    return std::nullopt;
}

Finding checkBmpSampled(std::span<const std::uint8_t> data)
{
    Finding finding;
    const auto full = outcomeOf([&] { return referenceDecode(data, kLimits); }, finding);
    if (finding || !full) return "full decode: " + finding.value_or("no outcome");

    static const std::vector<SampleGrid> grids = windowGrids();
    static constexpr int kAllChoices[] = {0, 1, 2, 3};

    // Once with the window's grids, then once for each tile size alone.
    struct Read {
        std::string name;
        std::vector<SampleGrid> grids;
        std::vector<int> choices;  // the tiles composed from it
    };
    std::vector<Read> reads{{"read for the window", grids, {std::begin(kAllChoices), std::end(kAllChoices)}}};
    for (const int choice : kAllChoices) {
        const TileSize size = GetTileSize(choice);
        reads.push_back({"read for tile size choice " + std::to_string(choice), {{size.width, size.height}}, {choice}});
    }

    std::optional<FullTiles> fullTiles;
    for (const auto& read : reads) {
        MemoryByteSource source(data);
        const auto sampled = outcomeOf([&] { return SampledPicture::read(source, read.grids, kLimits); }, finding);
        if (finding || !sampled) return read.name + ": " + finding.value_or("no outcome");
        const auto* fullRefusal = std::get_if<Refusal>(&*full);
        const auto* sampledRefusal = std::get_if<Refusal>(&*sampled);
        if (fullRefusal || sampledRefusal) {
            if (fullRefusal && sampledRefusal && *fullRefusal == *sampledRefusal) continue;
            return read.name + ": the full decode gives " + (fullRefusal ? describe(*fullRefusal) : "a picture") +
                   ", the sampled reader " + (sampledRefusal ? describe(*sampledRefusal) : "a picture");
        }
        const Bitmap& fullPicture = std::get<Bitmap>(*full);
        if (!fullTiles) fullTiles.emplace(fullPicture);
        if (auto found = compareDrawing(fullPicture, *fullTiles, std::get<SampledPicture>(*sampled), read.grids,
                                        read.choices, read.name))
            return found;
    }
    return std::nullopt;
}

Finding checkIniText(std::span<const std::uint8_t> data)
{
    const std::string text(reinterpret_cast<const char*>(data.data()), data.size());
    (void)parseIniInteger(text);
    const auto other = findIniValue(text, "Other", "Key");
    const std::string updated = withIniValue(text, "Setup", "Directory_From", "/home/u/My Pictures");
    if (findIniValue(updated, "setup", "directory_from") != "/home/u/My Pictures")
        return std::string("the value just written is not the value read back");
    if (findIniValue(updated, "Other", "Key") != other) return std::string("writing one key changed another");
    return std::nullopt;
}

}  // namespace kelmorite::fuzz
