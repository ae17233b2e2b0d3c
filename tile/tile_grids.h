// The sizes a source picture is drawn at: what the sampled reader reads for.
#pragma once

#include "platform/picture/sampled_picture.h"

#include <span>
#include <vector>

namespace kelmorite {

// One grid per size choice: every tile's drawing rectangle.
std::vector<SampleGrid> TileGrids();

// The tile grids and a square preview of the given side, also at each of the
// displays' device pixel ratios that magnifies; each grid once.
std::vector<SampleGrid> PreviewGrids(int previewSide, std::span<const double> devicePixelRatios = {});

}  // namespace kelmorite
