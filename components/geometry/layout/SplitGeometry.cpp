/*
 * Limits the bar's start to a range that favours the first side's minimum, then derives both sides
 * from it.
 */
#include "components/geometry/layout/SplitGeometry.h"

#include <algorithm>
#include <cmath>

namespace SplitGeometry {

namespace {

// Negative, infinite and NaN lengths all count as 0.
double nonNegative(double value) {
    return std::isfinite(value) && value > 0 ? value : 0;
}

} // namespace

double clampSplit(double extent, double bar, double split, double min1, double min2) {
    const double room = std::max(0.0, nonNegative(extent) - nonNegative(bar));
    const double low = std::min(nonNegative(min1), room);
    // For extent 100, bar 10 and minimums 60 and 50, room is 90 and both bounds become 60, leaving
    // the second side 30.
    const double high = std::max(low, room - nonNegative(min2));
    // std::clamp would hand a NaN straight back.
    if (std::isnan(split))
        return low;
    return std::clamp(split, low, high);
}

Sides lay(double extent, double bar, double split, double min1, double min2) {
    const double room = std::max(0.0, nonNegative(extent) - nonNegative(bar));
    Sides sides;
    sides.first = clampSplit(extent, bar, split, min1, min2);
    sides.barStart = sides.first;
    sides.secondStart = sides.first + nonNegative(bar);
    sides.second = room - sides.first;
    return sides;
}

} // namespace SplitGeometry
