// The composition of a tile.
#include "tile/compose_tile.h"

#include "platform/picture/stretch_draw.h"
#include "tile/tile_size.h"

namespace kelmorite {

// Built once on first call and shared by reference by every caller.
const Bitmap& backgroundPicture()
{
    static const Bitmap canvas(kTwoUnits, kTwoUnits, kMagenta);
    return canvas;
}

Bitmap ComposeTile(const PixelSource& source, int sizeChoice, Background background)
{
    const TileSize size = GetTileSize(sizeChoice);
    // With the background on, the tile is the whole two-unit canvas whatever the choice, so the
    // drawing covers only its top-left part.
    Bitmap tile = background == Background::On ? backgroundPicture() : Bitmap(size.width, size.height);
    stretchDraw(tile, {0, 0, size.width, size.height}, source);
    return tile;
}

}  // namespace kelmorite
