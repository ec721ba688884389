// The menus' openings, the item handlers by index, the toolbar dispatch by key, the operation of
// each command, the View switches, the full refresh and the small commands: the recent pair pick,
// the about box and Exit.
#include "app/frmZelvo.h"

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

using CommandRouting::commandAt;

// --- menu openings ---
// The items follow the command state wherever it changes; an opening only shows the bars'
// visibility in the View menu's check marks.

void frmZelvo::mnuFile_Click() {
    UpdateCommandState();
}

void frmZelvo::mnuSearch_Click() {
    UpdateCommandState();
}

void frmZelvo::mnuView_Click() {
    action(Command::ToolBar)->setChecked(!clbZelvo->isHidden());
    action(Command::StatusBar)->setChecked(!stbZelvo->isHidden());
    UpdateCommandState();
}

// --- item handlers ---

void frmZelvo::mnuF_Click(int index) {
    const std::optional<Command> command = commandAt(CommandRouting::FileMenu, index);
    if (command == Command::Exit) {
        Exit();
        return;
    }
    if (command)
        runCommand(*command);
    UpdateCommandState();
}

void frmZelvo::mnuS_Click(int index) {
    if (const std::optional<Command> command = commandAt(CommandRouting::SearchMenu, index))
        runCommand(*command);
    UpdateCommandState();
}

void frmZelvo::mnuV_Click(int index) {
    if (const std::optional<Command> command = commandAt(CommandRouting::ViewMenu, index))
        runCommand(*command);
    UpdateCommandState();
    MainLayoutPass();
}

void frmZelvo::mnuE_Click(int index) {
    if (const std::optional<Command> command = commandAt(CommandRouting::EditMenu, index))
        runCommand(*command);
    UpdateCommandState();
}

void frmZelvo::mnuH_Click(int index) {
    if (const std::optional<Command> command = commandAt(CommandRouting::HelpMenu, index))
        runCommand(*command);
    UpdateCommandState();
}

void frmZelvo::tlbZelvo_ButtonClick(const QString& key) {
    if (const std::optional<Command> command = CommandRouting::toolbarCommandFor(key))
        runCommand(*command);
    UpdateCommandState();
}

void frmZelvo::runCommand(Command command) {
    switch (command) {
    case Command::Copy:
        CopyCheckedFiles();
        break;
    case Command::Batch:
        CreateBatchFile();
        break;
    case Command::RecentPair1:
    case Command::RecentPair2:
    case Command::RecentPair3:
    case Command::RecentPair4:
    case Command::RecentPair5:
        RecentPairPick(action(command));
        break;
    case Command::XOption: {
        frmXOption dialog(this);
        setXOption(dialog.ShowEx(this, XOption()));
        break;
    }
    case Command::Exit:
        Exit();
        break;
    case Command::Start:
        StartCommand();
        break;
    case Command::Stop:
        StopCommand();
        break;
    case Command::ToolBar:
        toggle(&WindowState::toolBar);
        break;
    case Command::StatusBar:
        toggle(&WindowState::statusBar);
        break;
    case Command::Removable:
        toggle(&WindowState::removable);
        break;
    case Command::Cdrom:
        toggle(&WindowState::cdrom);
        break;
    case Command::NetworkDrive:
        NetworkDriveCommand();
        break;
    case Command::Refresh:
    case Command::FullRefresh:
        RefreshAll();
        break;
    case Command::NewestCandidates:
        lsvFind->checkNewestCandidates();
        break;
    case Command::UncheckSameContent:
        lsvFind->uncheckSameContent();
        break;
    case Command::Compare:
        if (const qsizetype row = lsvFind->singleSelectedRow(); row >= 0)
            CompareRow(row);
        break;
    case Command::About:
        MessageDialogs::ShowAbout(this, QCoreApplication::instance(), QString());
        break;
    }
}

// A switch turns its option around; its check mark and what it stands for follow.
void frmZelvo::toggle(bool WindowState::*option) {
    WindowState next = m_state;
    next.*option = !(m_state.*option);
    setState(next);
}

// --- view commands ---

void frmZelvo::NetworkDriveCommand() {
    if (!ShellTools::ConnectDrive(this))
        return;
    repaint();
    RefreshAll();
}

void frmZelvo::RefreshAll() {
    trvFolder->Refresh();
    lsvFolder->Refresh();
    trvFind->Refresh();
    lsvFind->removeAllRows();
    panel(Panel::Count)->setText(QStringLiteral("0"));
    RecentreSplit();
    MainLayoutPass();
}

// --- small commands ---

void frmZelvo::RecentPairPick(const QAction* item) {
    if (m_recentPairs == nullptr)
        return;
    // The entry itself, not the caption, which escapes "&" for the menu.
    const auto pair = RecentPairList::split(m_recentPairs->entryOf(item));
    if (!pair)
        return;

    QStringList missing;
    if (!trvFolder->setPath(pair->target))
        missing.append(pair->target);
    if (!trvFind->setPath(pair->root))
        missing.append(pair->root);
    lsvFind->removeAllRows();
    // A folder gone since the pair was recorded leaves its tree where it was; say which one.
    if (!missing.isEmpty())
        ShowInfo(
            QStringLiteral("フォルダが見つかりません: %1").arg(missing.join(QStringLiteral(", "))));
}

void frmZelvo::Exit() {
    // A close asked for by the program: it goes ahead without a question, also during a search,
    // whose walk the close request stops first.
    m_activity.askClose(CloseReason::Program);
    close();
}
