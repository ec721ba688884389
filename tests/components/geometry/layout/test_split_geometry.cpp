// Where a splitter puts its bar and its two sides for an area: the minimums, areas too short for
// them, and lengths that never become negative.
#include "components/geometry/layout/SplitGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Inputs come first, then the two lengths expected. Where the bar fits, they share what it leaves:
// 10000 - 45 - 3000 = 6955. In a short area the first side's minimum is served first: of 3000 - 45
// = 2955 it takes 2000 and the second gets 955.
struct GeometryRow {
    const char* name;
    double extent, bar, split, min1, min2;
    double first, second;
};

class SplitGeometryTest : public ::testing::TestWithParam<GeometryRow> {};

TEST_P(SplitGeometryTest, PlacesTheBarWithinTheArea) {
    const GeometryRow& row = GetParam();
    const SplitGeometry::Sides sides =
        SplitGeometry::lay(row.extent, row.bar, row.split, row.min1, row.min2);
    EXPECT_DOUBLE_EQ(sides.first, row.first);
    EXPECT_DOUBLE_EQ(sides.barStart, row.first);
    EXPECT_DOUBLE_EQ(sides.second, row.second);
    // Holds also where the area is negative or shorter than the bar.
    EXPECT_GE(sides.first, 0);
    EXPECT_GE(sides.second, 0);
    // The bar keeps its full thickness even in an area of 30, so the second side then starts at
    // 45, past the end.
    EXPECT_DOUBLE_EQ(sides.secondStart, sides.first + row.bar);
}

// NaN compares false with everything, so a plain clamp could let it through; the row using it
// expects the first minimum, 2000.
const double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Rows, SplitGeometryTest,
    ::testing::Values(
        GeometryRow{"kept_where_it_fits", 10000, 45, 3000, 0, 0, 3000, 6955},
        GeometryRow{"kept_between_minimums", 10000, 45, 3000, 2000, 2000, 3000, 6955},
        GeometryRow{"first_side_held_at_its_minimum", 10000, 45, 500, 2000, 2000, 2000, 7955},
        GeometryRow{"second_side_held_at_its_minimum", 10000, 45, 9000, 2000, 2000, 7955, 2000},
        GeometryRow{"exactly_bar_and_minimums", 4045, 45, 100, 2000, 2000, 2000, 2000},
        GeometryRow{"no_minimums_past_the_end", 10000, 45, 20000, 0, 0, 9955, 0},
        GeometryRow{"no_minimums_before_the_start", 10000, 45, -300, 0, 0, 0, 9955},
        GeometryRow{"short_area_second_side_gives_way", 3000, 45, 2500, 2000, 2000, 2000, 955},
        GeometryRow{"shorter_than_the_first_minimum", 1000, 45, 500, 2000, 2000, 955, 0},
        GeometryRow{"shorter_than_the_bar", 30, 45, 10, 2000, 2000, 0, 0},
        GeometryRow{"negative_area", -500, 45, 10, 0, 0, 0, 0},
        GeometryRow{"unreadable_split", 10000, 45, nan, 2000, 0, 2000, 7955}),
    [](const ::testing::TestParamInfo<GeometryRow>& info) { return std::string(info.param.name); });

} // namespace
