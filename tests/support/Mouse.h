#pragma once

#include <QEvent>
#include <QPoint>

class QWidget;

// Sends one mouse event (press, move or release of the left button) at pos in target's coordinates.
void sendMouse(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons);

// A left click as the window system delivers it: press, then release, at one point.
void click(QWidget* widget, QPoint at);

// Drags a split bar by (dx, dy) pixels as a user does: press on its middle, move in two steps,
// release. Each event is given in the bar's coordinates at the moment it is sent, as the bar moves.
void dragBar(QWidget* bar, int dx, int dy);
