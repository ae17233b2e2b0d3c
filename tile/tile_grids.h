// The sizes a source picture is drawn at: what the sampled reader reads for.
#pragma once

#include "platform/picture/sampled_picture.h"

#include <vector>

namespace kelmorite {

// One grid per size choice: every tile's drawing rectangle.
std::vector<SampleGrid> TileGrids();

// The tile grids and a square preview of the given side, at the display's
// device pixel ratio too where it magnifies.
std::vector<SampleGrid> PreviewGrids(int previewSide, double devicePixelRatio = 1.0);

}  // namespace kelmorite
