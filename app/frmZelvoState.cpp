// The window state and the one way it changes: the new value first, then the widgets show what
// changed (the panels, the bars, the splits, the check marks and the trees' drive filters). The
// trees and the splitters report the user's changes here; everything else reads the state.
#include "app/frmZelvo.h"

#include "components/geometry/WidgetTwips.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "components/views/Splitters.h"
#include "components/views/StatusBar.h"

#include <QAction>
#include <QLabel>

#include <utility>

namespace {

// The bar at the split; before the splitter is wired, the bar alone, from which it takes it.
void showSplit(SplitterH* splitter, QWidget* bar, float edge) {
    if (splitter == nullptr)
        bar->move(Twips::toPixels(edge, bar), bar->y());
    else if (splitter->barLeft() != edge)
        splitter->setBarLeft(edge);
}

} // namespace

void frmZelvo::setState(const WindowState& next) {
    const WindowState before = std::exchange(m_state, next);
    showState(&before);
}

void frmZelvo::showState(const WindowState* before) {
    const auto changed = [this, before](auto member) {
        return before == nullptr || before->*member != m_state.*member;
    };
    if (changed(&WindowState::folderPath))
        panel(Panel::Folder)->setText(m_state.folderPath);
    if (changed(&WindowState::findPath))
        panel(Panel::Find)->setText(m_state.findPath);
    if (changed(&WindowState::toolBar)) {
        clbZelvo->setVisible(m_state.toolBar);
        action(Command::ToolBar)->setChecked(m_state.toolBar);
    }
    if (changed(&WindowState::statusBar)) {
        stbZelvo->setVisible(m_state.statusBar);
        action(Command::StatusBar)->setChecked(m_state.statusBar);
    }
    if (changed(&WindowState::hPos1))
        showSplit(m_splitH1, picHS1, m_state.hPos1);
    if (changed(&WindowState::hPos2))
        showSplit(m_splitH2, picHS2, m_state.hPos2);
    // The trees show a drive filter's change themselves; no refresh is needed.
    if (changed(&WindowState::removable)) {
        action(Command::Removable)->setChecked(m_state.removable);
        trvFolder->setRemovable(m_state.removable);
        trvFind->setRemovable(m_state.removable);
    }
    if (changed(&WindowState::cdrom)) {
        action(Command::Cdrom)->setChecked(m_state.cdrom);
        trvFolder->setCdrom(m_state.cdrom);
        trvFind->setCdrom(m_state.cdrom);
    }
}

void frmZelvo::setXOption(const QString& option) {
    WindowState next = m_state;
    next.xOption = option;
    setState(next);
}

void frmZelvo::setActivity(Activity activity) {
    m_activity.activity = activity;
    UpdateCommandState();
    // A close that arrived meanwhile goes ahead now that the search's walk or the copy, which
    // ran below it on the stack, is over.
    if (activity == Activity::Idle && m_activity.close)
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void frmZelvo::trvFolder_Change() {
    lsvFolder->setPath(trvFolder->path());
    WindowState next = m_state;
    next.folderPath = trvFolder->path();
    setState(next);
}

void frmZelvo::trvFind_Change() {
    WindowState next = m_state;
    next.findPath = trvFind->path();
    setState(next);
}

void frmZelvo::lsvFolder_ListBegin() {
    ShowInfo(QStringLiteral("ファイル検索中..."));
    m_listingTargets = true;
    UpdateCommandState();
}

void frmZelvo::lsvFolder_ListEnd() {
    ShowInfo(QStringLiteral("ファイル検索終了"));
    m_listingTargets = false;
    UpdateCommandState();
}
