#include "app/SearchRun.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTimes.h"
#include "components/views/FileListView.h"
#include "search/ResultList.h"
#include "search/match/SearchMatcher.h"
#include "search/walk/DirWalker.h"
#include "search/walk/FileFind.h"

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
    m_engine->setScreen(m_index->screen());
    m_running = m_index.get();
    m_engine->FindFiles(root, QStringLiteral("*.*"));
    m_running = nullptr;
}

void SearchRun::stop() {
    m_engine->setStopped(true);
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
    // The walk's screen numbers the names as the index does.
    const TargetIndex::Namesakes* namesakes =
        facts.namesake >= 0 ? targets->group(facts.namesake) : targets->find(name);
    if (namesakes == nullptr)
        return;
    // Any failure from here ends this entry silently.
    const std::optional<FileDetails> found =
        facts.details ? facts.details : fileDetails(FileNames::join(folder, name));
    if (!found)
        return;
    for (qsizetype i = 0; i < namesakes->names().size(); ++i) {
        const std::optional<qint64> target = targets->modifiedOf(*namesakes, i);
        if (!target)
            return;
        if (isNewer(found->modified, *target) && !m_results->AddFoundFile(folder, name, *found))
            return;
    }
}
