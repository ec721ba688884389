#pragma once

#include "components/geometry/layout/Twips.h"

class QWidget;

// Twips and pixels for a widget on its own screen.
namespace Twips {

// Logical DPI of the widget's screen (96 where none is known).
double dpiOf(const QWidget* widget);

int toPixels(double twips, const QWidget* widget);
double fromPixels(double pixels, const QWidget* widget);

} // namespace Twips
