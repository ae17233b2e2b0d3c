// A click on a source picture, three ways: load it, draw the 205 x 205
// source preview and compose the 68 x 68 tile on its canvas. Each gives a
// value of the drawn pixels, so that the work cannot be optimised away.
#pragma once

#include <cstddef>
#include <string>

namespace kelmorite::bench {

// What the window does: the sampled reader at the preview's and tiles' grids.
std::size_t clickSampled(const std::string& path);
// The full decode, then the same drawing.
std::size_t clickFull(const std::string& path);
// Qt's QImage load and its fast (nearest-neighbour) scaling.
std::size_t clickQt(const std::string& path);

}  // namespace kelmorite::bench
