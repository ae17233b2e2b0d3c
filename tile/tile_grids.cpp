// Sample grids from the size table.
#include "tile/tile_grids.h"

#include "platform/picture/device_pixels.h"
#include "tile/tile_size.h"

#include <algorithm>

namespace kelmorite {
namespace {

void addOnce(std::vector<SampleGrid>& grids, const SampleGrid& grid)
{
    // A linear search keeps the order of first insertion and drops repeats by SampleGrid equality.
    if (std::find(grids.begin(), grids.end(), grid) == grids.end()) grids.push_back(grid);
}

}  // namespace

std::vector<SampleGrid> TileGrids()
{
    std::vector<SampleGrid> grids;
    // The four choices give four rectangles, and addOnce drops any that repeat.
    for (const int choice : {0, 1, 2, 3}) {
        const TileSize size = GetTileSize(choice);
        addOnce(grids, {size.width, size.height});
    }
    return grids;
}

std::vector<SampleGrid> PreviewGrids(int previewSide, std::span<const double> devicePixelRatios)
{
    std::vector<SampleGrid> grids = TileGrids();
    // A preview side equal to a tile grid, such as 68, adds nothing new.
    addOnce(grids, {previewSide, previewSide});
    for (const double ratio : devicePixelRatios) {
        // Ratios of 1 or less are skipped, because the plain preview grid is already present.
        if (ratio <= 1.0) continue;
        const int side = devicePixels(previewSide, ratio);
        addOnce(grids, {side, side});
    }
    return grids;
}

}  // namespace kelmorite
