// The frame filled under its lines.
#include "platform/ui/scaled_frame.h"

#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace kelmorite::ui {

void fillFrameArea(QFrame& frame, const QStyleOptionFrame& option)
{
    // The colour of the frame's left line, as the style draws it on a small
    // frame of the same kind.
    constexpr int kSide = 8;
    QImage sample(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    sample.fill(Qt::transparent);
    QStyleOptionFrame small = option;
    small.rect = sample.rect();
    {
        QPainter painter(&sample);
        frame.style()->drawPrimitive(QStyle::PE_Frame, &small, &painter, &frame);
    }
    const QColor colour = sample.pixelColor(0, kSide / 2);
    if (colour.alpha() == 0) return;  // a style that draws no frame
    QPainter painter(&frame);
    painter.fillRect(frame.rect(), colour);
}

}  // namespace kelmorite::ui
