// A source of the batch tool read as a picture: only a regular file that
// holds pixels makes a tile.
#pragma once

#include "platform/picture/sampled_picture.h"
#include "platform/system/memory_budget.h"

#include <string>

namespace kelmorite::cli {

// Reads the picture of the source for drawing at the grid, within the
// budget, with loadSampledPicture's checks and errors. Besides those, a
// source that is not a regular file once links are followed (a named pipe,
// a device) is refused before it is opened, so that none can block the run:
// "Cannot open file "%s". The file is not a regular file". A picture without
// pixels (an empty file) raises "Bitmap image is not valid", so that no
// blank tile replaces a good one. (The window reads both as an empty
// picture, which it shows as nothing.)
SampledPicture readSourcePicture(const std::string& path, const SampleGrid& grid, MemoryBudget& budget);

}  // namespace kelmorite::cli
