/*
 * Pins the title window down from its arithmetic to its pixels. A table of worked rows fixes what
 * computeTitleGeometry returns in twips, a second test fixes the two text builders, and the last
 * loads a real window. That last test feeds the labels' own size hints through the same
 * computeTitleGeometry and converts the result back to pixels, so its expectations follow whatever
 * fonts and screen the machine has. Load has to run before the labels are read, since their texts
 * and sizes come from it.
 */
#include "app/frmTitle.h"

#include "components/application/process/AppVersion.h"
#include "components/geometry/WidgetTwips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// One worked case in twips: the eight inputs in the order of computeTitleGeometry's parameters,
// then the expected results. Inputs are doubles so that a row can land exactly on a half.
struct GeometryRow {
    const char* name;
    double commentW, commentH, versionW, versionH, frameW, frameH, screenW, screenH;
    // The label width is the wider label rounded half to even (2500.5 gives 2500, 3501.5 gives
    // 3502). The window adds 2000 and the frame: 3000 + 2000 + 120 = 5120 wide, and 500 + 400 +
    // 2000 + 300 = 3200 high.
    double labelWidth, windowWidth, windowHeight;
    // Half of what the screen leaves over, as in (19200 - 5120) / 2 = 7040. The integer halving
    // truncates, so -3 gives -1 where a floor would give -2.
    int left, top;
};

// Screen minus window of 2.5 rounds to 2 and halves to 1; 3.5 rounds to 4 and halves to 2; a
// window wider than the screen halves toward zero.
const GeometryRow kRows[] = {
    {"difference 2.5", 3000, 500, 2000, 400, 0, 0, 5002.5, 2902.5, 3000, 5000, 2900, 1, 1},
    {"difference 3.5", 3000, 500, 2000, 400, 0, 0, 5003.5, 2903.5, 3000, 5000, 2900, 2, 2},
    {"window 3 wider", 3000, 500, 2000, 400, 0, 0, 4997, 2897, 3000, 5000, 2900, -1, -1},
    {"window 2.5 wider", 3000, 500, 2000, 400, 0, 0, 4997.5, 2897.5, 3000, 5000, 2900, -1, -1},
    {"version wider, half to even", 1000, 450, 2500.5, 300, 0, 0, 14400, 10800, 2500, 4500, 2750,
     4950, 4025},
    {"comment wider, half to even up", 3501.5, 450, 2000, 300, 0, 0, 14400, 10800, 3502, 5502, 2750,
     4449, 4025},
    {"with a frame", 3000, 500, 2000, 400, 120, 300, 19200, 14400, 3000, 5120, 3200, 7040, 5600},
};

} // namespace

TEST(TitleGeometry, LabelsGetAThousandTwipsEachWayAndTheWindowIsCentred) {
    for (const GeometryRow& row : kRows) {
        SCOPED_TRACE(row.name);
        const TitleGeometry g =
            computeTitleGeometry(row.commentW, row.commentH, row.versionW, row.versionH, row.frameW,
                                 row.frameH, row.screenW, row.screenH);
        EXPECT_EQ(g.commentLeft, 1000);
        EXPECT_EQ(g.commentTop, 1000);
        EXPECT_EQ(g.versionLeft, 1000);
        EXPECT_EQ(g.versionTop, row.commentH + 1000) << "directly under the title line";
        EXPECT_EQ(g.labelWidth, row.labelWidth);
        EXPECT_EQ(g.windowWidth, row.windowWidth);
        EXPECT_EQ(g.windowHeight, row.windowHeight);
        EXPECT_EQ(g.left, row.left);
        EXPECT_EQ(g.top, row.top);
    }
}

// An empty title falls back to a fixed word, while other text passes through unchanged. Version
// parts are joined without padding.
TEST(TitleTexts, EmptyTitleReadsApplicationAndVersionIsPlainDecimal) {
    EXPECT_EQ(titleCommentText(QString()), "Application");
    EXPECT_EQ(titleCommentText("Zelvo フォルダ更新ツール"), "Zelvo フォルダ更新ツール");
    EXPECT_EQ(versionText(6, 0, 71), "Version 6.0.71");
    EXPECT_EQ(versionText(10, 2, 0), "Version 10.2.0");
    EXPECT_EQ(versionText(1, 20, 300), "Version 1.20.300");
}

TEST(TitleWindow, LoadLaysOutTheLabelsShowsAndPaints) {
    frmTitle title;
    title.Load(QString(), 6, 0, 71);
    EXPECT_TRUE(title.isVisible());
    EXPECT_TRUE(title.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(title.windowType(), Qt::SplashScreen) << "no task-bar entry";
    EXPECT_EQ(title.palette().color(QPalette::Window), QColor(255, 192, 192));
    EXPECT_TRUE(title.autoFillBackground());

    QLabel* comment = title.lblComment;
    QLabel* version = title.lblVersion;
    EXPECT_EQ(comment->text(), "Application");
    EXPECT_EQ(version->text(), "Version 6.0.71");
    for (QLabel* label : {comment, version}) {
        EXPECT_TRUE(label->font().bold());
        EXPECT_EQ(label->alignment(), Qt::AlignCenter);
        // The labels must not fill their own background, or they would cover the window's colour.
        EXPECT_FALSE(label->autoFillBackground());
        EXPECT_EQ(label->font().styleHint(), QFont::Serif);
        EXPECT_EQ(label->font().families().value(0), "Times New Roman");
    }
    EXPECT_EQ(comment->font().pointSizeF(), 21.75);
    EXPECT_EQ(version->font().pointSizeF(), 15.75);

    // The window follows the labels' own sizes through the twips arithmetic.
    const auto tw = [&](int pixels) { return Twips::fromPixels(pixels, &title); };
    const auto px = [&](double twips) { return Twips::toPixels(twips, &title); };
    const QSize commentSize = comment->sizeHint();
    const QSize versionSize = version->sizeHint();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The frame is passed as zero because the window is frameless.
    const TitleGeometry g = computeTitleGeometry(tw(commentSize.width()), tw(commentSize.height()),
                                                 tw(versionSize.width()), tw(versionSize.height()),
                                                 0, 0, tw(screen.width()), tw(screen.height()));
    EXPECT_EQ(comment->geometry(),
              QRect(px(1000), px(1000), px(g.labelWidth), commentSize.height()));
    // QRect::bottom() is top + height - 1, so the next free pixel row is one further down.
    EXPECT_EQ(version->geometry(), QRect(px(1000), comment->geometry().bottom() + 1,
                                         px(g.labelWidth), versionSize.height()));
    // The computed position is relative to the screen, whose own origin need not be (0, 0).
    EXPECT_EQ(title.geometry(), QRect(screen.x() + px(g.left), screen.y() + px(g.top),
                                      px(g.windowWidth), px(g.windowHeight)));
    EXPECT_GT(commentSize.width(), versionSize.width()) << "the title line is the wider here";

    // Drawn once when the display lets it draw, and at once again when asked after that.
    int painted = 0;
    QObject::connect(&title, &frmTitle::painted, [&] { ++painted; });
    title.paintNow();
    EXPECT_EQ(painted, 1);
    title.paintNow();
    EXPECT_EQ(painted, 2);
}
