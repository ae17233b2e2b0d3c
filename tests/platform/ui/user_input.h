// Input as the window system delivers it, for what QTest does not send.
#pragma once

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

namespace kelmorite::test {

// One notch of the mouse wheel over a point of the widget: away from the
// user for steps > 0, towards him for steps < 0. Delivered as the window
// system delivers it, to the window, which hands it to the widget under the
// point; so Qt passes it to the parents when a widget ignores it, as it does
// outside a test.
inline void turnWheel(QWidget* widget, QPoint at, int steps)
{
    QWidget* top = widget->window();
    const QPoint inWindow = widget->mapTo(top, at);
    QWheelEvent event(QPointF(inWindow), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, 120 * steps),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::sendEvent(top->windowHandle(), &event);
}

}  // namespace kelmorite::test
