// Composing a tile from a source picture.
#pragma once

#include "platform/picture/bitmap.h"

namespace kelmorite {

enum class Background { Off, On };

// The tile for a size choice: the source stretched by nearest neighbour into
// the top-left width x height pixels of the background with the background
// on, or onto a white width x height canvas without it. An empty source
// leaves the canvas as it was prepared.
Bitmap ComposeTile(const PixelSource& source, int sizeChoice, Background background);

// The background: a canvas of two units each way (139 x 139 pixels), every
// pixel magenta. The window also shows it (hidden).
const Bitmap& backgroundPicture();

}  // namespace kelmorite
