// Design rectangles that grow to what their controls need: rows move down by what the rows above
// them grew, the window widens to its widest row, spans follow the window's right margin and
// right-aligned buttons keep theirs.
#include "components/geometry/layout/FitRects.h"

#include <gtest/gtest.h>

namespace {

using FitRects::Anchor;
using FitRects::Control;

// A dialog shaped as the option dialog: a message and a text box across, two buttons at the right.
const QSize kWindow(315, 107);
const QRect kMessage(15, 15, 296, 26);
const QRect kBox(10, 50, 296, 21);
const QRect kOk(130, 80, 86, 21);
const QRect kCancel(220, 80, 86, 21);

struct Needs {
    QSize message, box, ok, cancel;
};

FitRects::Fitted fitted(const Needs& needs) {
    return FitRects::fit({{kMessage, needs.message, Anchor::Span},
                          {kBox, needs.box, Anchor::Span},
                          {kOk, needs.ok, Anchor::Right},
                          {kCancel, needs.cancel, Anchor::Right}},
                         kWindow);
}

struct Row {
    const char* name;
    Needs needs;
    QRect message, box, ok, cancel;
    QSize window;
};

const Row kRows[] = {
    {"everything fits: the design stands",
     {{200, 20}, {0, 18}, {60, 20}, {80, 21}},
     kMessage,
     kBox,
     kOk,
     kCancel,
     kWindow},
    {"a wider message widens the window; the box spans, the buttons keep the right margin",
     {{400, 20}, {0, 18}, {60, 20}, {80, 21}},
     {15, 15, 400, 26},
     {10, 50, 400, 21},
     {234, 80, 86, 21},
     {324, 80, 86, 21},
     {419, 107}},
    {"a taller message moves every row below it down",
     {{200, 38}, {0, 18}, {60, 20}, {80, 21}},
     {15, 15, 296, 38},
     {10, 62, 296, 21},
     {130, 92, 86, 21},
     {220, 92, 86, 21},
     {315, 119}},
    {"a taller box moves the buttons, not the message",
     {{200, 20}, {0, 27}, {60, 20}, {80, 21}},
     kMessage,
     {10, 50, 296, 27},
     {130, 86, 86, 21},
     {220, 86, 86, 21},
     {315, 113}},
    {"wider buttons grow to the left, keeping their gap",
     {{200, 20}, {0, 18}, {100, 27}, {120, 27}},
     kMessage,
     kBox,
     {82, 80, 100, 27},
     {186, 80, 120, 27},
     {315, 113}},
    {"buttons wider than the room to their left widen the window",
     {{200, 20}, {0, 18}, {200, 21}, {200, 21}},
     {15, 15, 404, 26},
     {10, 50, 404, 21},
     {10, 80, 200, 21},
     {214, 80, 200, 21},
     {423, 107}},
};

TEST(FitRects, ControlsGrowToWhatTheyNeedKeepingTheDesignsOrder) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const FitRects::Fitted f = fitted(row.needs);
        ASSERT_EQ(f.rects.size(), 4);
        EXPECT_EQ(f.rects[0], row.message);
        EXPECT_EQ(f.rects[1], row.box);
        EXPECT_EQ(f.rects[2], row.ok);
        EXPECT_EQ(f.rects[3], row.cancel);
        EXPECT_EQ(f.window, row.window);
    }
}

TEST(FitRects, AGrownLeftControlPushesItsNeighbourAndTheRowKeepsItsHeightWhereItFits) {
    // Two controls side by side in one row, the second taller by design; the first grows.
    const FitRects::Fitted f = FitRects::fit({{QRect(10, 10, 50, 20), QSize(80, 30), Anchor::Left},
                                              {QRect(70, 5, 40, 40), QSize(0, 0), Anchor::Left},
                                              {QRect(10, 60, 50, 20), QSize(0, 0), Anchor::Left}},
                                             QSize(120, 90));
    EXPECT_EQ(f.rects[0], QRect(10, 10, 80, 30));
    EXPECT_EQ(f.rects[1], QRect(100, 5, 40, 40)) << "pushed right, keeping the gap of 10";
    EXPECT_EQ(f.rects[2], QRect(10, 60, 50, 20)) << "the row ends where it did: nothing moves";
    EXPECT_EQ(f.window, QSize(150, 90)) << "wider by the push, keeping the right margin";
}

} // namespace
