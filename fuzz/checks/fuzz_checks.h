// What each fuzz target checks, on one input: nothing when the program
// behaved, else a text that describes the finding. The fuzzers abort on a
// finding; the regression test replays the kept inputs through the same
// functions on every build.
#pragma once

#include "platform/picture/sampled_picture.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kelmorite::fuzz {

using Finding = std::optional<std::string>;

// The grids the window draws at on displays of scale 1, 1.25, 1.5 and 2 (the
// tile sizes among them).
std::vector<SampleGrid> windowGrids();

// The full BMP decode gives a picture within the pixel cap, every pixel
// written, or one of the reader's own error texts.
Finding checkBmpDecode(std::span<const std::uint8_t> data);

// The sampled reader against the full decode: the same error (text and
// reason), or the same drawing at every grid of the window (the display scales
// 1, 1.25, 1.5 and 2) and of each tile size read on its own as the batch tool
// reads it; and a tile composes from the sampled picture for every size
// choice, on and off the background, as it composes from the full one.
Finding checkBmpSampled(std::span<const std::uint8_t> data);

// INI text of any content: reading never fails, and a value just written is
// the value read back, with every other key as it was.
Finding checkIniText(std::span<const std::uint8_t> data);

}  // namespace kelmorite::fuzz
