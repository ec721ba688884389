// The arithmetic of the main window's layout passes: the rectangles the splitters are given, the
// split put back in the middle, and the caption while minimized.
#include "app/rules/LayoutMath.h"

#include "AppInfo.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using LayoutMath::Rect;

struct MainRow {
    const char* name;
    float innerWidth, innerHeight;
    bool coolBar;
    double coolBarHeight;
    bool statusBar;
    double statusBarHeight;
    Rect panes;
    int splitTop;
};

class MainLayoutMath : public ::testing::TestWithParam<MainRow> {};

TEST_P(MainLayoutMath, PanesFillTheInnerAreaBetweenTheVisibleBars) {
    const MainRow& row = GetParam();
    const std::int32_t t = LayoutMath::barShare(row.coolBar, row.coolBarHeight);
    const std::int32_t b = LayoutMath::barShare(row.statusBar, row.statusBarHeight);
    EXPECT_EQ(LayoutMath::panesRect(row.innerWidth, row.innerHeight, t, b), row.panes);
    EXPECT_EQ(LayoutMath::recentredSplitTop(row.innerHeight), row.splitTop);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MainLayoutMath,
    ::testing::Values(
        MainRow{"both_bars", 13035, 9210, true, 585, true, 375, {0, 585, 13035, 8250}, 4605},
        MainRow{"cool_bar_hidden", 13035, 9210, false, 585, true, 375, {0, 0, 13035, 8835}, 4605},
        MainRow{
            "status_bar_hidden", 13035, 9210, true, 585, false, 375, {0, 585, 13035, 8625}, 4605},
        MainRow{"both_hidden", 13035, 9210, false, 585, false, 375, {0, 0, 13035, 9210}, 4605},
        MainRow{
            "inner_height_8835", 13035, 8835, true, 585, true, 375, {0, 585, 13035, 7875}, 4417},
        // Bar heights are made whole with halves to even; the inner height is not, the panes get
        // the fraction.
        MainRow{"halves_to_even",
                9000.5f,
                6000.25f,
                true,
                584.5,
                true,
                375.5,
                {0, 584, 9000.5, 6000.25 - 584 - 376},
                3000},
        // The split is the whole height made whole, halved toward zero.
        MainRow{"split_rounds_then_truncates",
                100,
                8836.5f,
                false,
                0,
                false,
                0,
                {0, 0, 100, 8836.5},
                4418},
        // A window smaller than its bars gives the panes a negative height; the splitter copes.
        MainRow{
            "smaller_than_the_bars", 1500, 600, true, 585, true, 375, {0, 585, 1500, -360}, 300}),
    [](const ::testing::TestParamInfo<MainRow>& info) { return std::string(info.param.name); });

TEST(PaneLayoutMath, TreeAndListGoBelowTheHeading) {
    EXPECT_EQ(LayoutMath::paneSplitRect(13035, 4020, 300), (Rect{0, 300, 13035, 3720}));
    EXPECT_EQ(LayoutMath::paneSplitRect(13035, 4020, 0), (Rect{0, 0, 13035, 4020}));
    EXPECT_EQ(LayoutMath::wholeTwips(299.5), 300);
    EXPECT_EQ(LayoutMath::wholeTwips(300.5), 300);
    EXPECT_EQ(LayoutMath::wholeTwips(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(CaptionRule, MinimizedWindowShowsTheLatestMessage) {
    const QString title = QString::fromUtf8(AppInfo::AppTitle);
    const QString searching = QStringLiteral("ファイル検索中...");
    EXPECT_EQ(LayoutMath::caption(true, searching, title), searching);
    EXPECT_EQ(LayoutMath::caption(false, searching, title), title);
    EXPECT_EQ(LayoutMath::caption(true, QString(), title), title);
    EXPECT_EQ(LayoutMath::caption(false, QString(), title), title);
}

} // namespace
