/*
 * Converts between twips and pixels at a given DPI; the widget overloads look the DPI up with
 * dpiOf and pass it on to the numeric ones.
 */
#include "components/Twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace Twips {

double roundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
    return std::nearbyint(value);
}

double dpiOf(const QWidget* widget) {
    if (widget != nullptr)
        return widget->logicalDpiY();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96.0;
}

int toPixels(double twips, double dpi) {
    // At 96 dpi, 100 twips are 6.67 pixels and give 7. lround takes halves away from zero, unlike
    // roundHalfEven, so 2.5 gives 3.
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

double fromPixels(double pixels, double dpi) {
    return pixels * 1440.0 / dpi;
}

int toPixels(double twips, const QWidget* widget) {
    return toPixels(twips, dpiOf(widget));
}

double fromPixels(double pixels, const QWidget* widget) {
    return fromPixels(pixels, dpiOf(widget));
}

} // namespace Twips
