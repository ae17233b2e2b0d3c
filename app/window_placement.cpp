// Placing the window.
#include "app/window_placement.h"

#include <algorithm>

namespace kelmorite::app {

QPoint centredPosition(const QRect& available, const QSize& size)
{
    // Example: a 2000 x 1200 box in the area (0, 0, 1920 x 1080) centres at (-40, -60), which is
    // clamped to (0, 0).
    const QPoint centred = available.center() - QRect(QPoint(0, 0), size).center();
    return {std::max(centred.x(), available.left()), std::max(centred.y(), available.top())};
}

}  // namespace kelmorite::app
