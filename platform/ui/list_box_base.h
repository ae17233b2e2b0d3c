// What the program's lists share: a frame that shows whole at every display
// scale and is plainly marked while the list has the keyboard focus, and a
// wheel that scrolls only the list that has the focus.
#pragma once

#include "platform/ui/focus_style.h"
#include "platform/ui/scaled_frame.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QWheelEvent>

namespace kelmorite::ui {

// A list view (List: QListView or QListWidget) with that frame and wheel.
template <typename List>
class ListBoxBase : public List {
public:
    using List::List;

protected:
    bool event(QEvent* event) override
    {
        // The list's own paint event draws its frame (the viewport's goes to
        // paintEvent); the frame's colour goes under it first, so that the
        // frame shows whole at every display scale.
        if (event->type() == QEvent::Paint) {
            QStyleOptionFrame option;
            this->initStyleOption(&option);
            fillFrameArea(*this, option);
        }
        return List::event(event);
    }

    void paintEvent(QPaintEvent* event) override
    {
        List::paintEvent(event);
        // The focused list is framed in the highlight colour, also when no
        // row holds the focus (an empty list, or the focus came by a click
        // beside the rows).
        if (!this->hasFocus()) return;
        QPainter painter(this->viewport());
        drawFocusFrame(painter, this->viewport()->rect(), this->palette());
    }

    void wheelEvent(QWheelEvent* event) override
    {
        // Only the list that has the keyboard focus scrolls; the wheel
        // passing over another moves nothing.
        if (!this->hasFocus()) {
            event->ignore();
            return;
        }
        List::wheelEvent(event);
    }
};

}  // namespace kelmorite::ui
