#pragma once

#include <QString>

#include <cstdint>

// The arithmetic of the main window's layout passes, in twips, free of widgets. Inner extents
// arrive as single-precision numbers, bar heights are made whole (halves to the even neighbour)
// into 32-bit integers, and the remaining heights are subtracted in double precision.
namespace LayoutMath {

struct Rect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const Rect&, const Rect&) = default;
};

// A length made whole: nearest integer, halves to the even neighbour.
std::int32_t wholeTwips(double length);

// What a docked bar takes from the inner height: its whole height while it shows, else 0.
std::int32_t barShare(bool visible, double height);

// The rectangle the vertical splitter is given: the inner area between the cool bar's share `t`
// at the top and the status bar's share `b` at the bottom.
Rect panesRect(float innerWidth, float innerHeight, std::int32_t t, std::int32_t b);

// The rectangle a pane's splitter is given: the pane's inner area below its heading of height h.
Rect paneSplitRect(float innerWidth, float innerHeight, std::int32_t h);

// The top of the bar between the panes when it is put back in the middle: the whole inner height
// (bars included) made whole, then halved toward zero.
int recentredSplitTop(float innerHeight);

// A minimized window shows the latest status message as its caption; otherwise the title.
QString caption(bool minimized, const QString& info, const QString& appTitle);

} // namespace LayoutMath
