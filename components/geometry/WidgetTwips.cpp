/*
 * Finds a DPI for a widget, falling back to the primary screen and then to 96, and hands it to the
 * twips conversions that take a plain DPI.
 */
#include "components/geometry/WidgetTwips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace Twips {

double dpiOf(const QWidget* widget) {
    if (widget != nullptr)
        return widget->logicalDpiY();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    return 96.0;
}

int toPixels(double twips, const QWidget* widget) {
    return toPixels(twips, dpiOf(widget));
}

double fromPixels(double pixels, const QWidget* widget) {
    return fromPixels(pixels, dpiOf(widget));
}

} // namespace Twips
