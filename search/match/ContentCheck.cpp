/*
 * Ranks the found files that share a target name from newest to oldest, then finds those whose
 * bytes equal all their targets. One worker thread does both steps, ranks first, and hands its
 * results through handOver to the owner's thread. Two flags end it: the worker reads m_stop
 * between jobs, and calls already queued read m_stopped, so that nothing still waiting is emitted
 * after a stop.
 */
#include "search/match/ContentCheck.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTimes.h"
#include "components/files/paths/SameContent.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

// Results reach the owner in batches of this many rows (and at the end), each a short event.
constexpr qsizetype kBatchRows = 256;

} // namespace

ContentCheck::ContentCheck(QString targetFolder, std::vector<QStringList> targetNames, Jobs jobs,
                           QObject* parent)
    : QObject(parent)
    , m_targetFolder(std::move(targetFolder))
    , m_targetNames(std::move(targetNames))
    , m_jobs(std::move(jobs)) {}

ContentCheck::~ContentCheck() {
    stop();
}

void ContentCheck::start() {
    // The thread object stays until stop, so a second start is ignored even after the run has
    // ended.
    if (m_thread != nullptr)
        return;
    m_thread = QThread::create([this] {
        run();
        // Freed here, so that a large search's jobs do not hold up the window when it ends.
        Jobs().swap(m_jobs);
        std::vector<QStringList>().swap(m_targetNames);
        m_targetSizes.clear();
    });
    // Comes after a run cut short by requestStop as well, where Finished does not.
    connect(m_thread, &QThread::finished, this, &ContentCheck::Done);
    m_thread->start(QThread::LowPriority);
}

// Returns at once; the thread is still to be joined by stop.
void ContentCheck::requestStop() {
    m_stopped = true;
    m_stop.store(true);
}

void ContentCheck::stop() {
    m_stopped = true;
    if (m_thread == nullptr)
        return;
    m_stop.store(true);
    // Must come before the delete: a QThread may not be destroyed while it runs, and run uses this
    // object's members.
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

template <typename Emit> void ContentCheck::handOver(Emit emitIt) {
    QMetaObject::invokeMethod(
        this,
        [this, emitIt = std::move(emitIt)] {
            // Looked at on delivery, not when queued, so batches sent before a stop are dropped
            // too.
            if (!m_stopped)
                emitIt();
        },
        Qt::QueuedConnection);
}

void ContentCheck::rank() {
    std::vector<std::vector<quint32>> groups;
    for (size_t i = 0; i < m_jobs.size(); ++i) {
        const int number = m_jobs[i].namesake;
        if (number < 0)
            continue;
        if (size_t(number) >= groups.size())
            groups.resize(size_t(number) + 1);
        groups[size_t(number)].push_back(quint32(i));
    }
    QList<Rank> ranks;
    for (std::vector<quint32>& group : groups) {
        if (group.size() < 2)
            continue;
        // Equal times go by path: the walk's order differs from run to run, and the ranks (and
        // so the newest-only checks) must not.
        std::sort(group.begin(), group.end(), [this](quint32 a, quint32 b) {
            const Job& x = m_jobs[a];
            const Job& y = m_jobs[b];
            // Newest first: times 50, 90 and 70 give ranks 3, 1 and 2, each of 3.
            if (x.foundSeconds != y.foundSeconds)
                return x.foundSeconds > y.foundSeconds;
            return x.found.text() < y.found.text();
        });
        for (size_t k = 0; k < group.size(); ++k) {
            ranks.append({m_jobs[group[k]].found, int(k + 1), int(group.size())});
            if (ranks.size() >= kBatchRows)
                handOver([this, r = std::exchange(ranks, {})] { emit Ranked(r); });
        }
    }
    if (!ranks.isEmpty())
        handOver([this, r = std::move(ranks)] { emit Ranked(r); });
}

std::optional<qint64> ContentCheck::targetSize(const QString& name) {
    // Each target's size is read once per check, however many rows share its name.
    auto at = m_targetSizes.constFind(name);
    if (at == m_targetSizes.constEnd()) {
        const std::optional<FileDetails> details =
            fileDetails(FileNames::join(m_targetFolder, name));
        // A failed read is kept as nullopt, so it is not tried again for later rows.
        at = m_targetSizes.insert(name,
                                  details ? std::optional<qint64>(details->size) : std::nullopt);
    }
    return *at;
}

bool ContentCheck::sameAsTargets(const Job& job) {
    if (job.namesake < 0 || size_t(job.namesake) >= m_targetNames.size())
        return false;
    const QStringList& names = m_targetNames[size_t(job.namesake)];
    const QString foundPath = job.found.text();
    const std::optional<FileDetails> found = fileDetails(foundPath);
    // all_of is true for no names, so an empty list must be turned away here.
    if (!found || names.isEmpty())
        return false;
    // Files of different sizes differ; only equal sizes are read.
    return std::all_of(names.begin(), names.end(), [&](const QString& name) {
        // A nullopt size equals no number, so one target without details makes the answer false
        // before its bytes are compared.
        return targetSize(name) == found->size &&
               SameContent::compare(foundPath, FileNames::join(m_targetFolder, name), &m_stop).same;
    });
}

void ContentCheck::run() {
    rank();
    QList<RowKey> same;
    for (const Job& job : m_jobs) {
        if (m_stop.load())
            return;
        if (sameAsTargets(job))
            same.append(job.found);
        if (same.size() >= kBatchRows)
            handOver([this, s = std::exchange(same, {})] { emit Same(s); });
    }
    if (!same.isEmpty())
        handOver([this, s = std::move(same)] { emit Same(s); });
    // Queued last, so it is delivered after the batches.
    handOver([this] { emit Finished(); });
}
