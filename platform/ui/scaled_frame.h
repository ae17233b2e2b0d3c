// A list's frame that shows whole at every display scale.
#pragma once

class QFrame;
class QStyleOptionFrame;

namespace kelmorite::ui {

// Fills the frame's whole area with the colour its style draws the frame
// in; called before the frame is drawn. At a display scale that is not
// whole, a one-pixel frame line of the style may fall on a device pixel the
// inner area covers, or just outside the control, and be lost; so every
// device pixel that the inner area and the scroll bars leave shows the
// frame's colour. At whole scales the style's lines cover the same pixels.
void fillFrameArea(QFrame& frame, const QStyleOptionFrame& option);

}  // namespace kelmorite::ui
