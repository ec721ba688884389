// Where a window goes within the available area of its screen.
#include "components/geometry/layout/ScreenFit.h"

#include <gtest/gtest.h>

// Size is settled before position: each side is cut to the area but not below the minimum, then
// the corner moves just far enough. At x 800 a 640-wide frame would end at 1440, so x becomes 1024
// - 640 = 384.
TEST(ScreenFit, TheFrameShrinksToTheAreaAndMovesTheLeastWayIntoIt) {
    // A 1024 x 768 screen with a 32-pixel panel at its top, and a second screen to its right.
    const QRect screen(0, 32, 1024, 736);
    const QRect second(1024, 0, 1280, 1024);
    struct Row {
        const char* name;
        QRect frame;
        QRect area;
        QSize minimum;
        QRect fitted;
    };
    // An empty area leaves the frame alone. The minimum outranks the area: 1100 stays wider than
    // 1024, and x rests at the area's left edge with 76 pixels hanging over. An area need not
    // start at 0: on the second screen the right limit is 1024 + 1280 = 2304, so x is 2304 - 800 =
    // 1504.
    const Row rows[] = {
        {"inside: stays", {100, 100, 640, 480}, screen, {}, {100, 100, 640, 480}},
        {"wider and higher than the area: fills it",
         {0, 0, 1308, 990},
         screen,
         {},
         {0, 32, 1024, 736}},
        {"past the right edge: moves left", {800, 100, 640, 480}, screen, {}, {384, 100, 640, 480}},
        {"above the panel: moves down", {100, 0, 640, 480}, screen, {}, {100, 32, 640, 480}},
        {"stored far off screen: pulled back",
         {-3000, 5000, 640, 480},
         screen,
         {},
         {0, 288, 640, 480}},
        {"too wide only: keeps its top", {50, 100, 1400, 300}, screen, {}, {0, 100, 1024, 300}},
        {"never below its minimum; its corner in the area",
         {0, 0, 1308, 990},
         screen,
         {1100, 500},
         {0, 32, 1100, 736}},
        {"on the second screen: fits that one",
         {2000, 100, 800, 1200},
         second,
         {},
         {1504, 0, 800, 1024}},
        {"no area known: unchanged", {10, 10, 3000, 3000}, {}, {}, {10, 10, 3000, 3000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ScreenFit::within(row.frame, row.area, row.minimum), row.fitted);
    }
}
