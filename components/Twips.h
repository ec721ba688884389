#pragma once

class QWidget;

// Lengths of the window arithmetic are twips (1/1440 inch); widgets speak pixels.
// These helpers are the one place where the two meet, and where lengths are made whole.
namespace Twips {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double roundHalfEven(double value);

// Halving by integer division that truncates toward zero (3 -> 1, -3 -> -1).
constexpr int halve(int value) {
    return value / 2;
}

// Logical DPI of the widget's screen (96 where none is known).
double dpiOf(const QWidget* widget);

int toPixels(double twips, double dpi);
double fromPixels(double pixels, double dpi);

int toPixels(double twips, const QWidget* widget);
double fromPixels(double pixels, const QWidget* widget);

} // namespace Twips
