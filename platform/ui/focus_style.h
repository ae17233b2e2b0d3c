// The focus drawn plainly on every control: a frame of the highlight colour,
// two pixels wide, from the moment a control has the focus (Qt's own styles
// draw a faint one, and only once a key has moved the focus).
#pragma once

#include <QProxyStyle>

class QPainter;
class QPalette;
class QRect;

namespace kelmorite::ui {

// Over the application's style: the focus frame of buttons, check boxes,
// radio items and tabs becomes the plain frame below. Item views keep their
// rows' own mark: the lists frame themselves (drawFocusFrame).
class FocusStyle : public QProxyStyle {
    Q_OBJECT
public:
    FocusStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
};

// Makes FocusStyle the application's style over the one it has. Safe to
// call more than once.
void installFocusStyle();

// Two pixels of the highlight colour just inside the rectangle; on a
// highlighted background the highlighted text's colour, so that it shows.
void drawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette, bool onHighlight = false);

}  // namespace kelmorite::ui
