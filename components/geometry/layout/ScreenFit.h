#pragma once

#include <QRect>
#include <QSize>

// Where a window goes so that the user sees all of it: within the available area of its screen
// (the screen less its panels and docks), shrunk where it is larger, no smaller than it can be.
namespace ScreenFit {

// The frame, shrunk to the available area (never below `minimum`) and moved the least distance
// that brings it inside; one still larger than the area keeps its top-left corner in it.
QRect within(const QRect& frame, const QRect& available, const QSize& minimum = {});

} // namespace ScreenFit
