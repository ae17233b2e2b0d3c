// The grids the window draws a source at, for the tests of the picture layer
// (which knows no tile sizes or window): the four tile rectangles and the
// 205 x 205 source preview, also at a display's scale.
#pragma once

#include "platform/picture/sampled_picture.h"

#include <cmath>
#include <vector>

namespace kelmorite::test {

inline std::vector<SampleGrid> windowGrids(double devicePixelRatio = 1.0)
{
    std::vector<SampleGrid> grids{{68, 68}, {68, 139}, {139, 68}, {139, 139}, {205, 205}};
    if (devicePixelRatio > 1.0) {
        const int side = int(std::lround(205 * devicePixelRatio));
        grids.push_back({side, side});
    }
    return grids;
}

}  // namespace kelmorite::test
