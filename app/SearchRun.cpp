#include "app/SearchRun.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTimes.h"
#include "components/views/FileListView.h"
#include "search/ResultList.h"
#include "search/ResultModel.h"
#include "search/match/RowNotes.h"
#include "search/match/SearchMatcher.h"
#include "search/walk/DirWalker.h"
#include "search/walk/FileFind.h"
#include "search/walk/FileSystems.h"

#include <QDateTime>

#include <vector>

SearchRun::SearchRun(ResultList* results, const FileListView* targets, QObject* parent)
    : QObject(parent)
    , m_engine(new FileFind(this))
    , m_results(results)
    , m_targets(targets) {
    // The walk reads each namesake's details where it meets it, so its row needs no more reads.
    m_engine->setFileDetails(true);
    connect(m_engine, &FileFind::Found, this, &SearchRun::match);
}

SearchRun::~SearchRun() = default;

void SearchRun::run(const QString& root) {
    // Only the target folder's namesakes can give a row: the walk raises those one by one and
    // sums up the others per batch.
    if (!m_index || m_index->folder() != m_targets->path() ||
        m_index->names() != m_targets->Files())
        m_index = std::make_shared<TargetIndex>(m_targets->path(), m_targets->Files());
    m_index->beginSearch();
    m_times = {};
    m_times.start = QDateTime::currentSecsSinceEpoch();
    m_times.targetCoarse = walk::keepsCoarseTimes(FileNames::toBytes(m_index->folder()));
    m_results->resultModel()->setSearchStart(m_times.start);
    m_engine->setScreen(m_index->screen());
    m_running = m_index.get();
    m_engine->FindFiles(root, QStringLiteral("*.*"));
    m_running = nullptr;
    // The ranks and the content check follow on a thread, over the names of each namesake key.
    std::vector<QStringList> namesakes;
    for (int n = 0; m_index->group(n) != nullptr; ++n)
        namesakes.push_back(m_index->group(n)->names());
    m_results->searchEnded(m_index->folder(), std::move(namesakes));
}

void SearchRun::stop() {
    m_engine->setStopped(true);
    m_results->stopContentCheck();
}

bool SearchRun::keepsCoarseTimes(const QString& foundFolder, qint64 later) {
    // Only a difference of a second or two makes the file systems matter.
    if (later > RowNotes::kSlackSeconds)
        return false;
    if (m_times.targetCoarse)
        return true;
    if (!m_times.foundFolderRead || foundFolder != m_times.foundFolder) {
        m_times.foundFolder = foundFolder;
        m_times.foundFolderRead = true;
        m_times.foundCoarse = walk::keepsCoarseTimes(FileNames::toBytes(foundFolder));
    }
    return m_times.foundCoarse;
}

void SearchRun::match(const QString& folder, const QString& name, bool isDirectory,
                      const walk::Facts& facts) {
    if (isDirectory)
        return;
    std::unique_ptr<TargetIndex> own;
    const TargetIndex* targets = m_running;
    if (targets == nullptr) {
        own = std::make_unique<TargetIndex>(m_targets->path(), m_targets->Files());
        targets = own.get();
    }
    // Any failure ends this entry silently; a second row for the same file is refused.
    const std::optional<ListedFound> listed = ListedFile(*targets, folder, name, facts);
    if (!listed)
        return;
    FoundPair pair;
    pair.namesake = facts.namesake >= 0 ? facts.namesake : targets->numberOf(listed->namesakes);
    pair.targets = int(listed->namesakes->names().size());
    pair.targetSeconds = listed->targetSeconds;
    pair.coarseTimes = keepsCoarseTimes(folder, listed->details.modified - listed->targetSeconds);
    m_results->AddFoundFile(folder, name, listed->details, pair);
}
