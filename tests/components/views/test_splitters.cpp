// The splitters on real widgets: the bar and the two sides laid out for a rectangle, the minimums
// on whole pixels, and dragging the bar with the mouse.
#include "components/geometry/WidgetTwips.h"
#include "components/views/Splitters.h"
#include "support/Mouse.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

double twips(int pixels, const QWidget* w) {
    return Twips::fromPixels(pixels, w);
}

// A host 600 x 400 pixels (9000 x 6000 twips at 96 DPI) with two panes and a bar.
class SplitterWidgets : public ::testing::Test {
protected:
    void SetUp() override {
        host.resize(600, 400);
        first = new QWidget(&host);
        bar = new QWidget(&host);
        second = new QWidget(&host);
        host.show();
        ASSERT_EQ(Twips::dpiOf(&host), 96.0) << "the pixel figures below assume 96 DPI";
    }

    QWidget host;
    QWidget* first = nullptr;
    QWidget* bar = nullptr;
    QWidget* second = nullptr;
};

TEST_F(SplitterWidgets, HorizontalSplitterLaysOutSideBySide) {
    SplitterH splitter;
    splitter.SetBar(bar);
    splitter.SetLeft(first);
    splitter.SetRight(second);
    splitter.setBarWidth(45);
    splitter.setBarLeft(3000);
    splitter.Move(0, 450, 9000, 5550);

    EXPECT_EQ(bar->cursor().shape(), Qt::SplitHCursor);
    EXPECT_EQ(first->geometry(), QRect(0, 30, 200, 370));
    EXPECT_EQ(bar->geometry(), QRect(200, 30, 3, 370));
    EXPECT_EQ(second->geometry(), QRect(203, 30, 397, 370));
    EXPECT_DOUBLE_EQ(splitter.barLeft(), 3000);
    EXPECT_DOUBLE_EQ(splitter.barWidth(), 45);

    // A later rectangle keeps the split.
    splitter.Move(0, 0, 6000, 6000);
    EXPECT_EQ(bar->x(), 200);
    EXPECT_EQ(second->geometry(), QRect(203, 0, 197, 400));
}

TEST_F(SplitterWidgets, VerticalSplitterStacksAndKeepsTheSplitOnlyWhereItFits) {
    SplitterV splitter;
    splitter.SetBar(bar);
    splitter.SetTop(first);
    splitter.SetBottom(second);
    splitter.setBarHeight(45);
    splitter.setBarTop(3000);
    splitter.Move(0, 585, 9000, 5000);

    EXPECT_EQ(bar->cursor().shape(), Qt::SplitVCursor);
    EXPECT_EQ(first->geometry(), QRect(0, 39, 600, 161));
    EXPECT_EQ(bar->geometry(), QRect(0, 200, 600, 3));
    EXPECT_EQ(second->geometry(), QRect(0, 203, 600, 169));

    // A rectangle that ends above the split shows the bar at its end, and gives it back when the
    // rectangle grows again: the split asked for is kept.
    splitter.Move(0, 0, 9000, 1500);
    EXPECT_EQ(bar->y(), 97);
    EXPECT_EQ(second->height(), 0);
    EXPECT_DOUBLE_EQ(splitter.barTop(), 3000);
    splitter.Move(0, 0, 9000, 6000);
    EXPECT_EQ(bar->y(), 200);
}

TEST_F(SplitterWidgets, MinimumsHoldOnWholePixelsAndShortRectanglesGiveNoNegativeSizes) {
    SplitterH splitter;
    splitter.SetBar(bar);
    splitter.SetLeft(first);
    splitter.SetRight(second);
    splitter.SetMin1(2000);
    splitter.SetMin2(2000);
    splitter.setBarWidth(45);

    splitter.setBarLeft(100);
    splitter.Move(0, 0, 9000, 6000);
    EXPECT_GE(twips(first->width(), &host), 2000);
    splitter.setBarLeft(8900);
    splitter.Move(0, 0, 9000, 6000);
    EXPECT_GE(twips(second->width(), &host), 2000);

    struct Short {
        double width;
        int firstWidth;
        int secondWidth;
    };
    // 3000 wide: the right side gives way first; 1000 wide: the left side too; below the bar,
    // and a negative rectangle, nothing is left for either side.
    for (const Short& row :
         {Short{3000, 134, 63}, Short{1000, 64, 0}, Short{30, 0, 0}, Short{-600, 0, 0}}) {
        splitter.Move(0, 0, row.width, 6000);
        EXPECT_EQ(first->width(), row.firstWidth) << row.width;
        EXPECT_EQ(second->width(), row.secondWidth) << row.width;
        EXPECT_GE(first->x(), 0);
        EXPECT_GE(second->x(), bar->x());
    }
}

TEST_F(SplitterWidgets, DraggingTheBarMovesTheSplitWithinTheMinimums) {
    SplitterH splitter;
    splitter.SetBar(bar);
    splitter.SetLeft(first);
    splitter.SetRight(second);
    splitter.SetMin1(2000);
    splitter.SetMin2(2000);
    splitter.setBarWidth(45);
    splitter.setBarLeft(3000);
    splitter.Move(0, 0, 9000, 6000);
    QSignalSpy dragged(&splitter, &AxisSplitter::Dragged);

    dragBar(bar, 100, 0);
    EXPECT_EQ(bar->x(), 300);
    EXPECT_DOUBLE_EQ(splitter.barLeft(), 4500);
    ASSERT_EQ(dragged.count(), 1) << "the drag is told once, as the button is let go";
    EXPECT_DOUBLE_EQ(dragged.at(0).at(0).toDouble(), 4500);
    EXPECT_EQ(first->width(), 300);
    EXPECT_EQ(second->x(), 303);

    // Far past either end: each side keeps its 2000 twips.
    dragBar(bar, -1000, 0);
    EXPECT_DOUBLE_EQ(splitter.barLeft(), 2000);
    EXPECT_GE(twips(first->width(), &host), 2000);
    dragBar(bar, 1000, 0);
    EXPECT_DOUBLE_EQ(splitter.barLeft(), 9000 - 45 - 2000);
    EXPECT_GE(twips(second->width(), &host), 2000);

    // Moving without a pressed button does not drag.
    const int before = bar->x();
    sendMouse(bar, QEvent::MouseMove, QPoint(-50, 1), Qt::NoButton);
    EXPECT_EQ(bar->x(), before);
    EXPECT_EQ(dragged.count(), 3);
}

TEST_F(SplitterWidgets, DraggingTheVerticalBarFollowsThePointer) {
    SplitterV splitter;
    splitter.SetBar(bar);
    splitter.SetTop(first);
    splitter.SetBottom(second);
    splitter.setBarHeight(45);
    splitter.setBarTop(3000);
    splitter.Move(0, 0, 9000, 6000);

    dragBar(bar, 0, 40);
    EXPECT_EQ(bar->y(), 240);
    EXPECT_DOUBLE_EQ(splitter.barTop(), 3600);
    EXPECT_EQ(first->height(), 240);
    EXPECT_EQ(second->y(), 243);

    dragBar(bar, 0, -1000);
    EXPECT_EQ(bar->y(), 0);
    EXPECT_EQ(first->height(), 0);
}

TEST_F(SplitterWidgets, APaneThatIsGoneIsSkipped) {
    SplitterH splitter;
    splitter.SetBar(bar);
    splitter.SetLeft(first);
    splitter.SetRight(second);
    splitter.setBarWidth(45);
    splitter.setBarLeft(3000);
    delete first;
    first = nullptr;
    splitter.Move(0, 0, 9000, 6000);
    EXPECT_EQ(bar->x(), 200);
    EXPECT_EQ(second->geometry(), QRect(203, 0, 397, 400));

    delete bar;
    bar = nullptr;
    EXPECT_DOUBLE_EQ(splitter.barWidth(), 0);
    splitter.Move(0, 0, 6000, 6000);
    EXPECT_EQ(second->width(), 400 - 200);
}

} // namespace
