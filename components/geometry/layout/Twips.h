#pragma once

// Lengths of the window arithmetic are twips (1/1440 inch); widgets speak pixels. These are the
// rules by which the two meet and lengths are made whole; components/geometry/WidgetTwips.h applies
// them with a widget's own DPI.
namespace Twips {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double roundHalfEven(double value);

// Halving by integer division that truncates toward zero (3 -> 1, -3 -> -1).
constexpr int halve(int value) {
    return value / 2;
}

int toPixels(double twips, double dpi);
double fromPixels(double pixels, double dpi);

} // namespace Twips
