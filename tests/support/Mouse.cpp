/*
 * Builds left-button events and passes them straight to a widget with QApplication::sendEvent, so
 * each one is handled before the next is built.
 */
#include "support/Mouse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    // Qt names no button as the cause of a move; those held down travel in `buttons`.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void dragBar(QWidget* bar, int dx, int dy) {
    // Kept in the parent's coordinates, which stay put while the bar moves. With the bar at x 100,
    // width 6 and dx 50, the press is at 103, local 3; the half-way point 128 is local 3 again
    // once the bar has reached 125.
    const QPoint start = bar->pos() + QPoint(bar->width() / 2, bar->height() / 2);
    auto local = [bar](QPoint inParent) { return bar->mapFromParent(inParent); };
    sendMouse(bar, QEvent::MouseButtonPress, local(start), Qt::LeftButton);
    sendMouse(bar, QEvent::MouseMove, local(start + QPoint(dx / 2, dy / 2)), Qt::LeftButton);
    sendMouse(bar, QEvent::MouseMove, local(start + QPoint(dx, dy)), Qt::LeftButton);
    sendMouse(bar, QEvent::MouseButtonRelease, local(start + QPoint(dx, dy)), Qt::NoButton);
}

void click(QWidget* widget, QPoint at) {
    sendMouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(widget, QEvent::MouseButtonRelease, at, Qt::NoButton);
}
