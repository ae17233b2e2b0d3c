// Sample grids from the size table.
#include "tile/tile_grids.h"

#include "tile/tile_size.h"

#include <algorithm>
#include <cmath>

namespace kelmorite {
namespace {

void addOnce(std::vector<SampleGrid>& grids, const SampleGrid& grid)
{
    if (std::none_of(grids.begin(), grids.end(),
                     [&](const SampleGrid& g) { return g.width == grid.width && g.height == grid.height; }))
        grids.push_back(grid);
}

}  // namespace

std::vector<SampleGrid> TileGrids()
{
    std::vector<SampleGrid> grids;
    for (const int choice : {0, 1, 2, 3}) {
        const TileSize size = GetTileSize(choice);
        addOnce(grids, {size.width, size.height});
    }
    return grids;
}

std::vector<SampleGrid> PreviewGrids(int previewSide, double devicePixelRatio)
{
    std::vector<SampleGrid> grids = TileGrids();
    addOnce(grids, {previewSide, previewSide});
    if (devicePixelRatio > 1.0) {
        const int side = int(std::lround(previewSide * devicePixelRatio));
        addOnce(grids, {side, side});
    }
    return grids;
}

}  // namespace kelmorite
