// Where the window opens on its screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace kelmorite::app {

// Centred in the screen's available area, but never with its top or left
// edge (and so its title bar and close box) outside it: a window larger than
// the area (a small screen, a large display scale) opens at the area's
// top-left corner.
QPoint centredPosition(const QRect& available, const QSize& size);

}  // namespace kelmorite::app
