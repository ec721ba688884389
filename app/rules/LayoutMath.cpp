/*
 * Rounds lengths to whole twips and works out splitter rectangles, the bar position and the
 * caption, each from its arguments alone with no state kept.
 */
#include "app/rules/LayoutMath.h"

#include "components/geometry/layout/Twips.h"

#include <cmath>
#include <limits>

namespace LayoutMath {

std::int32_t wholeTwips(double length) {
    // Rounded before the range test, so 2147483647.5, which becomes 2147483648, is caught and the
    // cast below stays defined.
    const double whole = Twips::roundHalfEven(length);
    // A length no widget can have (unreadable, or beyond any screen) counts as none.
    if (!std::isfinite(whole) || whole > std::numeric_limits<std::int32_t>::max() ||
        whole < std::numeric_limits<std::int32_t>::min())
        return 0;
    return static_cast<std::int32_t>(whole);
}

std::int32_t barShare(bool visible, double height) {
    return visible ? wholeTwips(height) : 0;
}

Rect panesRect(float innerWidth, float innerHeight, std::int32_t t, std::int32_t b) {
    // Shares are widened to double before subtracting, so large ones cannot overflow 32 bits: 6000
    // less 600 and 300 leaves 5100.
    return {0, static_cast<double>(t), static_cast<double>(innerWidth),
            static_cast<double>(innerHeight) - static_cast<double>(t) - static_cast<double>(b)};
}

Rect paneSplitRect(float innerWidth, float innerHeight, std::int32_t h) {
    return {0, static_cast<double>(h), static_cast<double>(innerWidth),
            static_cast<double>(innerHeight) - static_cast<double>(h)};
}

int recentredSplitTop(float innerHeight) {
    // Rounding comes first: 4501.5 becomes 4502, then 2251.
    return Twips::halve(wholeTwips(innerHeight));
}

QString caption(bool minimized, const QString& info, const QString& appTitle) {
    return minimized && !info.isEmpty() ? info : appTitle;
}

} // namespace LayoutMath
