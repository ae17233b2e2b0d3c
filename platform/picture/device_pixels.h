// Lengths on a display that magnifies: the one place a length in the
// window's pixels becomes a length in the display's pixels.
#pragma once

#include <cmath>

namespace kelmorite {

// The length at the display's device pixel ratio, rounded to the nearest
// pixel: the size a picture drawn over that length is drawn at.
inline int devicePixels(int length, double devicePixelRatio) { return int(std::lround(length * devicePixelRatio)); }

}  // namespace kelmorite
