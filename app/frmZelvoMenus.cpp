// The menus' openings, the item handlers by index, the toolbar dispatch by key, the View items,
// the full refresh and the three small commands: the recent pair pick, the about box and Exit.
#include "app/frmZelvo.h"

#include "app/rules/CommandRouting.h"
#include "components/application/MessageDialogs.h"
#include "components/drives/ConnectDrive.h"
#include "components/settings/RecentPairs.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "components/views/StatusBar.h"
#include "search/ResultList.h"
#include "update/frmXOption.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>

namespace {

QAction* itemAt(const QList<QAction*>& items, int index) {
    return index >= 0 && index < items.size() ? items.at(index) : nullptr;
}

void enableItem(const QList<QAction*>& items, int index, bool enabled) {
    if (QAction* item = itemAt(items, index))
        item->setEnabled(enabled);
}

void checkItem(const QList<QAction*>& items, int index, bool checked) {
    if (QAction* item = itemAt(items, index))
        item->setChecked(checked);
}

// A switch item reverses its own mark and answers the new one.
bool reverseMark(const QList<QAction*>& items, int index) {
    QAction* item = itemAt(items, index);
    if (item == nullptr)
        return false;
    item->setCheckable(true);
    item->setChecked(!item->isChecked());
    return item->isChecked();
}

} // namespace

using namespace CommandRouting;

// --- menu openings: the only place where the items' states are set ---

void frmZelvo::mnuFile_Click() {
    if (!isSearching()) {
        enableItem(mnuF, FileIndex::Copy, HasSelectedItem(lsvFind));
        enableItem(mnuF, FileIndex::Batch, HasSelectedItem(lsvFind));
    } else {
        enableItem(mnuF, FileIndex::Copy, false);
        enableItem(mnuF, FileIndex::Batch, false);
    }
    UpdateCommandState();
}

void frmZelvo::mnuSearch_Click() {
    const bool searching = isSearching();
    enableItem(mnuS, SearchIndex::Start, !searching);
    enableItem(mnuS, SearchIndex::Stop, searching);
    UpdateCommandState();
}

void frmZelvo::mnuView_Click() {
    checkItem(mnuV, ViewIndex::ToolBar, clbZelvo != nullptr && !clbZelvo->isHidden());
    checkItem(mnuV, ViewIndex::StatusBar, stbZelvo != nullptr && !stbZelvo->isHidden());
    enableItem(mnuV, ViewIndex::Removable, !isSearching());
    UpdateCommandState();
}

// --- item handlers ---

void frmZelvo::mnuF_Click(int index) {
    switch (fileItemAt(index)) {
    case FileItem::Copy:
        CopyCheckedFiles();
        break;
    case FileItem::Batch:
        CreateBatchFile();
        break;
    case FileItem::RecentPair:
        RecentPairPick(index);
        break;
    case FileItem::XOption: {
        frmXOption dialog(this);
        setXOption(dialog.ShowEx(this, XOption()));
        break;
    }
    case FileItem::Exit:
        Exit();
        return;
    case FileItem::None:
        break;
    }
    UpdateCommandState();
}

void frmZelvo::mnuS_Click(int index) {
    if (index == SearchIndex::Start)
        StartCommand();
    else if (index == SearchIndex::Stop)
        StopCommand();
    UpdateCommandState();
}

void frmZelvo::mnuV_Click(int index) {
    switch (viewItemAt(index)) {
    case ViewItem::ToolBar: {
        const bool show = reverseMark(mnuV, index);
        if (clbZelvo != nullptr)
            clbZelvo->setVisible(show);
        break;
    }
    case ViewItem::StatusBar: {
        const bool show = reverseMark(mnuV, index);
        if (stbZelvo != nullptr)
            stbZelvo->setVisible(show);
        break;
    }
    case ViewItem::Removable: {
        // The trees show the change themselves; no refresh is needed.
        const bool show = reverseMark(mnuV, index);
        if (trvFolder != nullptr)
            trvFolder->setRemovable(show);
        if (trvFind != nullptr)
            trvFind->setRemovable(show);
        break;
    }
    case ViewItem::Cdrom: {
        const bool show = reverseMark(mnuV, index);
        if (trvFolder != nullptr)
            trvFolder->setCdrom(show);
        if (trvFind != nullptr)
            trvFind->setCdrom(show);
        break;
    }
    case ViewItem::NetworkDrive:
        NetworkDriveCommand();
        break;
    case ViewItem::Refresh:
        RefreshAll();
        break;
    case ViewItem::None:
        break;
    }
    UpdateCommandState();
    MainLayoutPass();
}

void frmZelvo::mnuH_Click(int index) {
    if (index == HelpIndex::About)
        MessageDialogs::ShowAbout(this, QCoreApplication::instance(), QString());
    UpdateCommandState();
}

void frmZelvo::tlbZelvo_ButtonClick(const QString& key) {
    switch (toolbarButtonFor(key)) {
    case ToolbarButton::Copy:
        CopyCheckedFiles();
        break;
    case ToolbarButton::Refresh:
        RefreshAll();
        break;
    case ToolbarButton::Start:
        StartCommand();
        break;
    case ToolbarButton::Stop:
        StopCommand();
        break;
    case ToolbarButton::Drive:
        NetworkDriveCommand();
        break;
    case ToolbarButton::Bat:
        CreateBatchFile();
        break;
    case ToolbarButton::None:
        break;
    }
    UpdateCommandState();
}

// --- view commands ---

void frmZelvo::NetworkDriveCommand() {
    if (!ShellTools::ConnectDrive(this))
        return;
    repaint();
    RefreshAll();
}

void frmZelvo::RefreshAll() {
    if (trvFolder != nullptr)
        trvFolder->Refresh();
    if (lsvFolder != nullptr)
        lsvFolder->Refresh();
    if (trvFind != nullptr)
        trvFind->Refresh();
    if (lsvFind != nullptr)
        lsvFind->removeAllRows();
    if (QLabel* count = panel(QStringLiteral("Count")))
        count->setText(QStringLiteral("0"));
    RecentreSplit();
    MainLayoutPass();
}

// --- small commands ---

void frmZelvo::RecentPairPick(int index) {
    QAction* item = itemAt(mnuF, index);
    if (item == nullptr || m_recentPairs == nullptr)
        return;
    // The entry itself, not the caption, which escapes "&" for the menu.
    const auto pair = RecentPairList::split(m_recentPairs->entryOf(item));
    if (!pair)
        return;

    QStringList missing;
    if (trvFolder != nullptr && !trvFolder->setPath(pair->target))
        missing.append(pair->target);
    if (trvFind != nullptr && !trvFind->setPath(pair->root))
        missing.append(pair->root);
    if (lsvFind != nullptr)
        lsvFind->removeAllRows();
    // A folder gone since the pair was recorded leaves its tree where it was; say which one.
    if (!missing.isEmpty())
        ShowInfo(
            QStringLiteral("フォルダが見つかりません: %1").arg(missing.join(QStringLiteral(", "))));
}

void frmZelvo::Exit() {
    // A close asked for by the program: it goes ahead without a question, also during a search,
    // whose walk the close request stops first.
    m_closeByProgram = true;
    close();
}
