// The main window's layout passes on the real widgets: after resizes, drags, a full refresh and a
// restart, and the caption while minimized.
#include "AppInfo.h"
#include "app/frmZelvo.h"
#include "app/rules/LayoutMath.h"
#include "components/geometry/WidgetTwips.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "components/views/Splitters.h"
#include "components/views/StatusBar.h"
#include "search/ResultList.h"
#include "support/Mouse.h"
#include "support/ScriptedDialogs.h"
#include "support/WindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

class WindowLayout : public WindowTestSupport::WindowTest {
protected:
    frmZelvo& open() {
        WindowTest::open();
        QApplication::processEvents();
        EXPECT_EQ(Twips::dpiOf(window.get()), 96.0) << "the pixel figures below assume 96 DPI";
        return *window;
    }

    // Gives the client area this size in pixels by resizing the window around it.
    void setInner(int width, int height) {
        QWidget* client = window->clientArea();
        for (int attempt = 0; attempt < 3 && client->size() != QSize(width, height); ++attempt) {
            window->resize(window->size() + QSize(width, height) - client->size());
            QApplication::processEvents();
        }
        ASSERT_EQ(client->size(), QSize(width, height));
    }

    // The cool bar 585 and the status bar 375 twips high, as on the system this was drawn on.
    void fixBarHeights() {
        window->clbZelvo->setFixedHeight(39);
        window->stbZelvo->setFixedHeight(25);
    }
};

TEST_F(WindowLayout, InnerArea13035By9210WithBothBars) {
    frmZelvo& w = open();
    fixBarHeights();
    setInner(869, 614); // 13035 x 9210 twips
    w.RecentreSplit();
    w.MainLayoutPass();

    EXPECT_DOUBLE_EQ(w.splitterV()->barTop(), 4605);
    EXPECT_EQ(w.clbZelvo->geometry(), QRect(0, 0, 869, 39));
    EXPECT_EQ(w.picFolder->geometry(), QRect(0, 39, 869, 307 - 39));
    EXPECT_EQ(w.picVS->geometry(), QRect(0, 307, 869, 3));
    EXPECT_EQ(w.picFind->geometry(), QRect(0, 310, 869, 614 - 25 - 310));
    EXPECT_EQ(w.stbZelvo->geometry(), QRect(0, 614 - 25, 869, 25));

    // Each pane: the heading across its top, then tree, bar and list, the bar at 3000.
    for (QWidget* pane : {w.picFolder, w.picFind}) {
        const bool folder = pane == w.picFolder;
        QWidget* heading = folder ? static_cast<QWidget*>(w.stbFolder) : w.stbFind;
        QWidget* tree = folder ? static_cast<QWidget*>(w.trvFolder) : w.trvFind;
        QWidget* bar = folder ? w.picHS1 : w.picHS2;
        QWidget* list = folder ? static_cast<QWidget*>(w.lsvFolder) : w.lsvFind;
        const int h = heading->height();
        EXPECT_GT(h, 0);
        EXPECT_EQ(heading->geometry(), QRect(0, 0, 869, h));
        EXPECT_EQ(tree->geometry(), QRect(0, h, 200, pane->height() - h));
        EXPECT_EQ(bar->geometry(), QRect(200, h, 3, pane->height() - h));
        EXPECT_EQ(list->geometry(), QRect(203, h, 869 - 203, pane->height() - h));
    }
}

TEST_F(WindowLayout, HiddenBarsLeaveNoGapAndTheSplitCountsTheWholeHeight) {
    frmZelvo& w = open();
    fixBarHeights();
    setInner(869, 614);
    struct Row {
        bool coolBar, statusBar;
        int top, bottom;
    };
    for (const Row& row : {Row{false, true, 0, 589}, Row{true, false, 39, 614},
                           Row{false, false, 0, 614}, Row{true, true, 39, 589}}) {
        // Through the View menu as the user does: its opening sets the marks from the bars.
        w.mnuView_Click();
        if (w.clbZelvo->isHidden() == row.coolBar)
            w.mnuV[0]->trigger();
        if (w.stbZelvo->isHidden() == row.statusBar)
            w.mnuV[1]->trigger();
        ASSERT_EQ(!w.clbZelvo->isHidden(), row.coolBar);
        ASSERT_EQ(!w.stbZelvo->isHidden(), row.statusBar);
        EXPECT_EQ(w.picFolder->y(), row.top) << row.coolBar << row.statusBar;
        EXPECT_EQ(w.picFind->geometry().bottom() + 1, row.bottom) << row.coolBar << row.statusBar;
        EXPECT_EQ(w.picVS->y(), 307);
    }

    // An inner height of 8835 twips (589 pixels) puts the split at 4417 (pixel 294).
    setInner(869, 589);
    w.RecentreSplit();
    w.MainLayoutPass();
    EXPECT_DOUBLE_EQ(w.splitterV()->barTop(), 4417);
    EXPECT_EQ(w.picVS->y(), 294);
}

TEST_F(WindowLayout, MinimizedCaptionFollowsTheInfoPanel) {
    const QString title = QString::fromUtf8(AppInfo::AppTitle);
    {
        // With no message: the caption stays the title, also without the load's splitters.
        frmZelvo fresh;
        fresh.show();
        QApplication::processEvents();
        fresh.SetInfoText(QString());
        fresh.showMinimized();
        QApplication::processEvents();
        ASSERT_TRUE(fresh.isMinimized());
        ASSERT_TRUE(fresh.panel(frmZelvo::Panel::Info)->text().isEmpty());
        EXPECT_EQ(fresh.windowTitle(), title);
    }

    frmZelvo& w = open();
    w.SetInfoText(QStringLiteral("ファイル検索中..."));
    w.showMinimized();
    QApplication::processEvents();
    ASSERT_TRUE(w.isMinimized());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("ファイル検索中..."));

    w.showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(w.isMinimized());
    EXPECT_EQ(w.windowTitle(), title);
}

TEST_F(WindowLayout, SearchPaneKeepsItsMinimumsAndTheTargetPaneHasNone) {
    frmZelvo& w = open();
    setInner(600, 500);

    dragBar(w.picHS2, -1000, 0);
    EXPECT_GE(Twips::fromPixels(w.trvFind->width(), &w), 2000);
    dragBar(w.picHS2, 2000, 0);
    EXPECT_GE(Twips::fromPixels(w.lsvFind->width(), &w), 2000);
    EXPECT_GT(w.picHS2->x(), 300);

    dragBar(w.picHS1, -1000, 0);
    EXPECT_EQ(w.trvFolder->width(), 0);
    EXPECT_EQ(w.picHS1->x(), 0);

    // A window narrower than the search pane's bar and minimums: no side gets a negative size.
    setInner(200, 120);
    for (QWidget* part : std::initializer_list<QWidget*>{w.trvFind, w.lsvFind, w.trvFolder,
                                                         w.lsvFolder, w.picFolder, w.picFind}) {
        EXPECT_GE(part->width(), 0);
        EXPECT_GE(part->height(), 0);
    }
    EXPECT_GE(w.trvFind->width(), 134);
}

TEST_F(WindowLayout, FullRefreshRecentresTheSplitAndKeepsThePaneSplits) {
    frmZelvo& w = open();
    setInner(869, 614);
    const int middle = w.picVS->y();
    ASSERT_EQ(middle, Twips::toPixels(4605, &w));

    dragBar(w.picVS, 0, 80);
    dragBar(w.picHS1, 40, 0);
    dragBar(w.picHS2, 60, 0);
    ASSERT_EQ(w.picVS->y(), middle + 80);
    ASSERT_EQ(w.picHS1->x(), 240);
    ASSERT_EQ(w.picHS2->x(), 260);
    // The panes followed the drag.
    EXPECT_EQ(w.picFind->y(), middle + 83);
    EXPECT_EQ(w.lsvFind->x(), 263);

    w.mnuV[8]->trigger(); // "最新情報に更新"
    EXPECT_EQ(w.picVS->y(), middle);
    EXPECT_EQ(w.picFind->y(), middle + 3);
    EXPECT_EQ(w.picHS1->x(), 240);
    EXPECT_EQ(w.picHS2->x(), 260);
}

TEST_F(WindowLayout, PaneSplitsSurviveARestartAndThePaneSplitDoesNot) {
    frmZelvo& first = open();
    setInner(869, 614);
    const int middle = first.picVS->y();
    dragBar(first.picVS, 0, -70);
    dragBar(first.picHS1, 40, 0);
    dragBar(first.picHS2, -30, 0);
    ASSERT_EQ(first.picVS->y(), middle - 70);
    closeByProgram();

    frmZelvo& second = open();
    EXPECT_EQ(second.picHS1->x(), 240);
    EXPECT_EQ(second.picHS2->x(), 170);
    const double inner = Twips::fromPixels(second.clientArea()->height(), &second);
    EXPECT_EQ(second.picVS->y(), Twips::toPixels(LayoutMath::recentredSplitTop(inner), &second));
}

} // namespace
