#pragma once

// Where a splitter puts its bar along one axis. All lengths are twips from the start of the area.
// While the area is long enough, the bar stays where it was asked to be as far as both sides keep
// their minimums; when it is too short for the bar and both minimums, the second side gives way
// first, then the first side, and no length ever becomes negative.
namespace SplitGeometry {

struct Sides {
    double first = 0;    // length of the first side (top or left); also where the bar starts
    double barStart = 0; // equal to first
    double secondStart = 0;
    double second = 0; // length of the second side (bottom or right)
};

// The bar start nearest to `split` that the area allows.
double clampSplit(double extent, double bar, double split, double min1, double min2);

// The two sides and the bar for an area of `extent` with the bar asked to start at `split`.
Sides lay(double extent, double bar, double split, double min1, double min2);

} // namespace SplitGeometry
