// The focus style.
#include "platform/ui/focus_style.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStyleOptionTab>

#include <algorithm>

namespace kelmorite::ui {
namespace {

constexpr int kFrameWidth = 2;  // at least two device pixels at every scale

// The frame around a rectangle that hugs a caption: one pixel outside it
// and one inside, so that it covers no letter.
QRect aroundCaption(const QRect& rect) { return rect.adjusted(-1, -1, 1, 1); }

// Draws the control as the base style does without the focus, then the
// frame: the base styles draw the focus of these with their own primitive,
// which a proxy does not see.
template <typename Option>
bool drawWithFrame(const QStyle& base, QStyle::ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget, QRect (*frameRect)(const QStyle&, const Option&, const QWidget*))
{
    const auto* specific = qstyleoption_cast<const Option*>(option);
    if (specific == nullptr || !(option->state & QStyle::State_HasFocus)) return false;
    Option unfocused = *specific;
    unfocused.state &= ~QStyle::State_HasFocus;
    base.drawControl(element, &unfocused, painter, widget);
    drawFocusFrame(*painter, frameRect(base, *specific, widget), option->palette);
    return true;
}

QRect buttonFrame(const QStyle& style, const QStyleOptionButton& option, const QWidget* widget)
{
    return style.subElementRect(QStyle::SE_PushButtonFocusRect, &option, widget);
}

QRect tabFrame(const QStyle& style, const QStyleOptionTab& option, const QWidget* widget)
{
    const int inset = 1 + style.pixelMetric(QStyle::PM_DefaultFrameWidth, &option, widget);
    return option.rect.adjusted(inset, inset, -inset, -inset);
}

}  // namespace

FocusStyle::FocusStyle() : QProxyStyle(QApplication::style()->name()) {}

void FocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    // A row of an item view keeps the base style's mark; the view frames
    // itself.
    if (element != PE_FrameFocusRect || qobject_cast<const QAbstractItemView*>(widget) != nullptr) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    bool onHighlight = false;
    if (const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option))
        onHighlight = focus->backgroundColor == option->palette.color(QPalette::Highlight);
    drawFocusFrame(*painter, aroundCaption(option->rect), option->palette, onHighlight);
}

void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    if (element == CE_PushButton &&
        drawWithFrame<QStyleOptionButton>(*baseStyle(), element, option, painter, widget, buttonFrame))
        return;
    if (element == CE_TabBarTab &&
        drawWithFrame<QStyleOptionTab>(*baseStyle(), element, option, painter, widget, tabFrame))
        return;
    QProxyStyle::drawControl(element, option, painter, widget);
}

void installFocusStyle()
{
    if (qobject_cast<FocusStyle*>(QApplication::style()) == nullptr) QApplication::setStyle(new FocusStyle);
}

void drawFocusFrame(QPainter& painter, const QRect& rect, const QPalette& palette, bool onHighlight)
{
    // Filled, not stroked, and without smoothing: whole device pixels of
    // the one colour at any display scale.
    const QColor colour = palette.color(onHighlight ? QPalette::HighlightedText : QPalette::Highlight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect r = rect.normalized();
    const int w = std::min(kFrameWidth, std::min(r.width(), r.height()) / 2);
    painter.fillRect(QRect(r.left(), r.top(), r.width(), w), colour);
    painter.fillRect(QRect(r.left(), r.bottom() - w + 1, r.width(), w), colour);
    painter.fillRect(QRect(r.left(), r.top() + w, w, r.height() - 2 * w), colour);
    painter.fillRect(QRect(r.right() - w + 1, r.top() + w, w, r.height() - 2 * w), colour);
    painter.restore();
}

}  // namespace kelmorite::ui
