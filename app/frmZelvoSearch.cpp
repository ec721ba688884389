// The search run: the Start and Stop commands, StartSearch around the folder walk, the handling
// of each entry the walk reports, and the row click that finds a result's namesake.
#include "app/frmZelvo.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTimes.h"
#include "components/settings/RecentPairs.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "search/ResultList.h"
#include "search/ResultModel.h"
#include "search/match/RowNotes.h"
#include "search/match/SearchMatcher.h"
#include "search/walk/DirWalker.h"
#include "search/walk/FileFind.h"
#include "search/walk/FileSystems.h"

#include <QDateTime>
#include <QItemSelectionModel>
#include <QLabel>

void frmZelvo::wireSearch() {
    // The walk reads each namesake's details where it meets it, so its row needs no more reads.
    fndModify->setFileDetails(true);
    connect(fndModify, &FileFind::Found, this, &frmZelvo::FoundEntry);
    connect(fndModify, &FileFind::Walked, this, &frmZelvo::fndModify_Walked);
    connect(lsvFind, &ResultList::ItemClick, this, &frmZelvo::lsvFind_ItemClick);
    connect(lsvFind, &ResultList::Click, this, &frmZelvo::UpdateCommandState);
    connect(lsvFind, &ResultList::CompareRequested, this, &frmZelvo::CompareRow);
    // A selection made with the keyboard enables the copy and batch commands as a click does.
    connect(lsvFind->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &frmZelvo::UpdateCommandState);
    connect(lsvFind, &ResultList::RowAdded, this, [this](qsizetype rows) {
        panel(QStringLiteral("Count"))->setText(QString::number(rows));
    });
    // Rows will be of the target files' kinds: the list looks them up ahead, while idle.
    connect(lsvFolder, &FileListView::ListEnd, this,
            [this] { lsvFind->prepareKindsOf(lsvFolder->Files()); });
}

bool frmZelvo::isSearching() const {
    return m_searchRunning || !fndModify->Stopped();
}

void frmZelvo::StartCommand() {
    // A shortcut can arrive while a search runs (the menu enabled it when last opened, idle);
    // a walk inside the walk would leave the outer one's state to the inner one's end.
    if (isSearching())
        return;
    if (m_recentPairs != nullptr)
        m_recentPairs->Add(RecentPairList::join(trvFolder->path(), trvFind->path()));
    StartSearch();
    UpdateCommandState();
}

void frmZelvo::StopCommand() {
    fndModify->setStopped(true);
    lsvFind->stopContentCheck();
    UpdateCommandState();
}

void frmZelvo::StartSearch() {
    if (isSearching())
        return;
    m_searchRunning = true;

    // Batched from the start: the earlier rows are then freed once this search has ended.
    lsvFind->setBatched(true);
    panel(QStringLiteral("Count"))->setText(QStringLiteral("0"));
    lsvFind->removeAllRows();
    lsvFind->clearImages();
    trvFolder->setEnabled(false);
    trvFind->setEnabled(false);
    ShowInfo(QStringLiteral("検索中..."));

    // Only the target folder's namesakes can give a row: the walk raises those one by one and
    // sums up the others per batch.
    // The index serves the next searches too while the target list stays the same.
    if (!m_targetIndex || m_targetIndex->folder() != lsvFolder->path() ||
        m_targetIndex->names() != lsvFolder->Files())
        m_targetIndex = std::make_shared<TargetIndex>(lsvFolder->path(), lsvFolder->Files());
    m_targetIndex->beginSearch();
    m_searchPair = {QDateTime::currentSecsSinceEpoch(),
                    walk::keepsCoarseTimes(FileNames::toBytes(m_targetIndex->folder())),
                    {},
                    false};
    lsvFind->resultModel()->setSearchStart(m_searchPair.start);
    fndModify->setScreen(m_targetIndex->screen());
    fndModify->FindFiles(panel(QStringLiteral("Find"))->text(), QStringLiteral("*.*"));
    lsvFind->setBatched(false);
    std::vector<QStringList> namesakes;
    for (int n = 0; m_targetIndex->group(n) != nullptr; ++n)
        namesakes.push_back(m_targetIndex->group(n)->names());
    lsvFind->searchEnded(m_targetIndex->folder(), std::move(namesakes));

    ShowInfo(QStringLiteral("検索終了"));
    trvFolder->setEnabled(true);
    trvFind->setEnabled(true);
    m_searchRunning = false;
    UpdateCommandState();

    if (m_closeAfterSearch) {
        // A close by the program arrived during the walk; it goes ahead now that the walk is over.
        m_closeAfterSearch = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
}

void frmZelvo::Found(const QString& folder, const QString& name) {
    const QString path = FileNames::join(folder, name);
    ShowInfo(FileNames::displayText(path));
    // One look tells what the entry is and, for a file, gives its row its details.
    const std::optional<FileDetails> details = fileDetails(path);
    FoundEntry(folder, name, details && details->isDirectory, {details, -1});
}

void frmZelvo::FoundEntry(const QString& folder, const QString& name, bool isDirectory,
                          const walk::Facts& facts) {
    if (!CommandStateShown) {
        UpdateCommandState();
        CommandStateShown = true;
    }
    if (isDirectory)
        return;

    // Outside a search (a direct call) the target folder is indexed for this one entry.
    std::unique_ptr<TargetIndex> own;
    const TargetIndex* targets = m_searchRunning ? m_targetIndex.get() : nullptr;
    if (targets == nullptr) {
        own = std::make_unique<TargetIndex>(lsvFolder->path(), lsvFolder->Files());
        targets = own.get();
    }
    // The walk's screen numbers the names as the index does.
    const TargetIndex::Namesakes* namesakes =
        facts.namesake >= 0 ? targets->group(facts.namesake) : targets->find(name);
    if (namesakes != nullptr) {
        // Any failure from here ends this entry silently and leaves CommandStateShown as it is.
        const std::optional<FileDetails> found =
            facts.details ? facts.details : fileDetails(FileNames::join(folder, name));
        if (!found)
            return;
        FoundPair pair;
        pair.namesake = facts.namesake >= 0 ? facts.namesake : targets->numberOf(namesakes);
        pair.targets = int(namesakes->names().size());
        for (qsizetype i = 0; i < namesakes->names().size(); ++i) {
            const std::optional<qint64> target = targets->modifiedOf(*namesakes, i);
            if (!target)
                return;
            if (!isNewer(found->modified, *target))
                continue;
            pair.targetSeconds = *target;
            pair.coarseTimes = keepsCoarseTimes(folder, found->modified - *target);
            if (!lsvFind->AddFoundFile(folder, name, *found, pair))
                return;
        }
    }
    CommandStateShown = false;
}

bool frmZelvo::keepsCoarseTimes(const QString& foundFolder, qint64 later) {
    // Only a difference of a second or two makes the file systems matter; each is asked once per
    // folder, the target's once per search.
    if (later > RowNotes::kSlackSeconds)
        return false;
    if (m_searchPair.targetCoarse)
        return true;
    if (!m_searchPair.foundFolderRead || foundFolder != m_searchPair.foundFolder) {
        m_searchPair.foundFolder = foundFolder;
        m_searchPair.foundFolderRead = true;
        m_searchPair.foundCoarse = walk::keepsCoarseTimes(FileNames::toBytes(foundFolder));
    }
    return m_searchPair.foundCoarse;
}

void frmZelvo::fndModify_Walked(const QString& lastPath, bool lastIsDirectory, qint64 passedFiles,
                                qint64 passedFolders) {
    ShowInfo(FileNames::displayText(lastPath));
    const PassedEntries passed =
        passOver(CommandStateShown, passedFiles, passedFolders, lastIsDirectory);
    if (passed.refreshes)
        UpdateCommandState();
    CommandStateShown = passed.shownAfter;
}

void frmZelvo::CompareRow(qsizetype row) {
    // The namesake the copy would write first, in the target folder as it is listed now.
    const QString folder = panel(QStringLiteral("Folder"))->text();
    const qsizetype target =
        lsvFolder->findRow(FileListView::keyFor(folder, lsvFind->rowText(row)));
    const QString name = target >= 0 ? lsvFolder->rowText(target) : lsvFind->rowText(row);
    lsvFind->compareRow(row, FileNames::join(folder, name));
}

void frmZelvo::lsvFind_ItemClick(qsizetype row) {
    // The target list keys its rows by the upper-cased path of the shown names, so a difference
    // in case, or a code page 932 name's UTF-8 namesake, still finds the row; a namesake no longer
    // listed selects nothing.
    const QString key =
        FileListView::keyFor(panel(QStringLiteral("Folder"))->text(), lsvFind->rowText(row));
    const qsizetype target = lsvFolder->findRow(key);
    if (target >= 0) {
        lsvFolder->selectRow(target);
        lsvFolder->ensureRowVisible(target);
    }
    UpdateCommandState();
}
