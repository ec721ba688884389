// The search as the window shows it: the Start and Stop commands, StartSearch around the search
// run's walk, the Found handler of one entry, and the row click that finds a result's namesake.
#include "app/frmZelvo.h"

#include "app/SearchRun.h"
#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTimes.h"
#include "components/settings/RecentPairs.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "search/ResultList.h"
#include "search/walk/DirWalker.h"
#include "search/walk/FileFind.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QLabel>

namespace {

// What the last walk could not read, or that it was stopped; its tooltip names the folders.
void showSkipped(QLabel* panel, const FileFind* finder) {
    const SkippedFolders& skipped = finder->lastSkipped();
    panel->setText(skipped.panelText(finder->lastWalkStopped()));
    panel->setToolTip(skipped.toolTip());
}

} // namespace

void frmZelvo::wireSearch() {
    // The Info panel follows the walk once per batch of entries.
    connect(fndModify, &FileFind::Walked, this,
            [this](const QString& lastPath) { ShowInfo(FileNames::displayText(lastPath)); });
    connect(lsvFind, &ResultList::ItemClick, this, &frmZelvo::lsvFind_ItemClick);
    connect(lsvFind, &ResultList::Click, this, &frmZelvo::UpdateCommandState);
    connect(lsvFind, &ResultList::CompareRequested, this, &frmZelvo::CompareRow);
    // The commands follow the selection however it changes: a click, the keyboard, or rows gone.
    connect(lsvFind->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmZelvo::UpdateCommandState);
    connect(lsvFind->model(), &QAbstractItemModel::modelReset, this, &frmZelvo::UpdateCommandState);
    connect(lsvFind, &ResultList::RowAdded, this,
            [this](qsizetype rows) { panel(Panel::Count)->setText(QString::number(rows)); });
    // Rows will be of the target files' kinds: the list looks them up ahead, while idle.
    connect(lsvFolder, &FileListView::ListEnd, this,
            [this] { lsvFind->prepareKindsOf(lsvFolder->Files()); });
}

void frmZelvo::StartCommand() {
    if (m_recentPairs != nullptr)
        m_recentPairs->Add(RecentPairList::join(m_state.folderPath, m_state.findPath));
    StartSearch();
    UpdateCommandState();
}

void frmZelvo::StopCommand() {
    m_search->stop();
    UpdateCommandState();
}

void frmZelvo::StartSearch() {
    // The Start command is off while a search runs; a direct call must not nest a walk either,
    // which would leave the outer one's state to the inner one's end.
    if (isSearching())
        return;
    setActivity(Activity::Searching);

    // Batched from the start: the earlier rows are then freed once this search has ended.
    lsvFind->setBatched(true);
    panel(Panel::Count)->setText(QStringLiteral("0"));
    lsvFind->removeAllRows();
    lsvFind->clearImages();
    trvFolder->setEnabled(false);
    trvFind->setEnabled(false);
    panel(Panel::Skipped)->clear();
    panel(Panel::Skipped)->setToolTip(QString());
    ShowInfo(QStringLiteral("検索中..."));

    m_search->run(m_state.findPath);
    lsvFind->setBatched(false);

    ShowInfo(QStringLiteral("検索終了"));
    showSkipped(panel(Panel::Skipped), fndModify);
    trvFolder->setEnabled(true);
    trvFind->setEnabled(true);
    setActivity(Activity::Idle);
}

void frmZelvo::Found(const QString& folder, const QString& name) {
    const QString path = FileNames::join(folder, name);
    ShowInfo(FileNames::displayText(path));
    // One look tells what the entry is and, for a file, gives its row its details.
    const std::optional<FileDetails> details = fileDetails(path);
    m_search->match(folder, name, details && details->isDirectory, {details, -1});
}

void frmZelvo::CompareRow(qsizetype row) {
    // The namesake the copy would write first, in the target folder as it is listed now.
    const QString& folder = m_state.folderPath;
    const qsizetype target =
        lsvFolder->findRow(FileListView::keyFor(folder, lsvFind->rowText(row)));
    const QString name = target >= 0 ? lsvFolder->rowText(target) : lsvFind->rowText(row);
    lsvFind->compareRow(row, FileNames::join(folder, name));
}

void frmZelvo::lsvFind_ItemClick(qsizetype row) {
    // The target list keys its rows by the upper-cased path of the shown names, so a difference
    // in case, or a code page 932 name's UTF-8 namesake, still finds the row; a namesake no longer
    // listed selects nothing.
    const QString key = FileListView::keyFor(m_state.folderPath, lsvFind->rowText(row));
    const qsizetype target = lsvFolder->findRow(key);
    if (target >= 0) {
        lsvFolder->selectRow(target);
        lsvFolder->ensureRowVisible(target);
    }
    UpdateCommandState();
}
