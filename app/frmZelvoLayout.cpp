// The three layout passes of the main window and the recentring of the split between the panes.
// Every step stands on its own: a part that is missing is skipped and the pass goes on.
#include "app/frmZelvo.h"

#include "AppInfo.h"
#include "app/rules/LayoutMath.h"
#include "components/geometry/WidgetTwips.h"
#include "components/views/Splitters.h"
#include "components/views/StatusBar.h"

#include <QLabel>

#include <algorithm>

namespace {

// The height a docked bar takes by itself; Qt widgets have no such height until a layout gives
// them one, so it is read from the bar's own size hint within its limits.
int naturalHeight(const QWidget* bar) {
    const int hint = bar->sizeHint().height();
    if (hint < 0)
        return bar->height();
    return std::clamp(hint, bar->minimumHeight(),
                      std::max(bar->minimumHeight(), bar->maximumHeight()));
}

float innerWidth(const QWidget* area) {
    return static_cast<float>(Twips::fromPixels(area->width(), area));
}

float innerHeight(const QWidget* area) {
    return static_cast<float>(Twips::fromPixels(area->height(), area));
}

bool shows(const QWidget* bar) {
    return bar != nullptr && !bar->isHidden();
}

void paneLayoutPass(QWidget* pane, StatusBar* heading, SplitterH* splitter) {
    if (pane == nullptr)
        return;
    const float width = innerWidth(pane);
    const float height = innerHeight(pane);

    // 1. The heading across the top of the pane.
    if (heading != nullptr)
        heading->setGeometry(0, 0, Twips::toPixels(width, pane), naturalHeight(heading));

    // 2. The heading's height; 0 when there is none to read.
    const std::int32_t h =
        heading == nullptr ? 0 : LayoutMath::wholeTwips(Twips::fromPixels(heading->height(), pane));

    // 3. Tree, bar and list below it.
    if (splitter != nullptr) {
        const LayoutMath::Rect r = LayoutMath::paneSplitRect(width, height, h);
        splitter->Move(r.left, r.top, r.width, r.height);
    }
}

} // namespace

void frmZelvo::MainLayoutPass() {
    // The cool bar and the status bar are docked: they follow the client area's width, at their
    // own heights, before the panes are given what lies between them.
    if (m_client != nullptr && clbZelvo != nullptr)
        clbZelvo->setGeometry(0, 0, m_client->width(), naturalHeight(clbZelvo));
    if (m_client != nullptr && stbZelvo != nullptr) {
        const int height = naturalHeight(stbZelvo);
        stbZelvo->setGeometry(0, m_client->height() - height, m_client->width(), height);
    }

    std::int32_t t = 0;
    std::int32_t b = 0;
    if (shows(clbZelvo))
        t = LayoutMath::barShare(true, Twips::fromPixels(clbZelvo->height(), clbZelvo));
    if (shows(stbZelvo))
        b = LayoutMath::barShare(true, Twips::fromPixels(stbZelvo->height(), stbZelvo));

    if (m_splitV != nullptr && m_client != nullptr) {
        const LayoutMath::Rect r =
            LayoutMath::panesRect(innerWidth(m_client), innerHeight(m_client), t, b);
        m_splitV->Move(r.left, r.top, r.width, r.height);
    }

    const QLabel* info = panel(Panel::Info);
    setWindowTitle(LayoutMath::caption(isMinimized(), info != nullptr ? info->text() : QString(),
                                       QString::fromUtf8(AppInfo::AppTitle)));
}

void frmZelvo::FolderPaneLayoutPass() {
    paneLayoutPass(picFolder, stbFolder, m_splitH1);
}

void frmZelvo::FindPaneLayoutPass() {
    paneLayoutPass(picFind, stbFind, m_splitH2);
}

void frmZelvo::RecentreSplit() {
    if (m_client == nullptr)
        return;
    const int top = LayoutMath::recentredSplitTop(innerHeight(m_client));
    if (m_splitV != nullptr)
        m_splitV->setBarTop(top);
    else if (picVS != nullptr)
        picVS->move(picVS->x(), Twips::toPixels(top, picVS));
}
