#include "search/match/ContentCheck.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTimes.h"
#include "components/files/paths/SameContent.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

namespace {

// Results reach the owner in batches of this many rows (and at the end), each a short event.
constexpr qsizetype kBatchRows = 256;

} // namespace

ContentCheck::ContentCheck(QString targetFolder, std::vector<QStringList> targetNames,
                           RowStore::View rows, QObject* parent)
    : QObject(parent)
    , m_targetFolder(std::move(targetFolder))
    , m_targetNames(std::move(targetNames))
    , m_rows(std::move(rows)) {}

ContentCheck::~ContentCheck() {
    stop();
}

void ContentCheck::start() {
    if (m_thread != nullptr)
        return;
    m_thread = QThread::create([this] {
        run();
        // Let go here, so that a large search's rows, once the list has dropped them too, are not
        // freed by the window.
        m_rows = RowStore::View();
        std::vector<QStringList>().swap(m_targetNames);
        m_targetSizes.clear();
    });
    connect(m_thread, &QThread::finished, this, &ContentCheck::Done);
    m_thread->start(QThread::LowPriority);
}

void ContentCheck::requestStop() {
    m_stopped = true;
    m_stop.store(true);
}

void ContentCheck::stop() {
    m_stopped = true;
    if (m_thread == nullptr)
        return;
    m_stop.store(true);
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

template <typename Emit> void ContentCheck::handOver(Emit emitIt) {
    QMetaObject::invokeMethod(
        this,
        [this, emitIt = std::move(emitIt)] {
            if (!m_stopped)
                emitIt();
        },
        Qt::QueuedConnection);
}

void ContentCheck::rank() {
    std::vector<std::vector<qsizetype>> groups;
    for (qsizetype i = m_rows.first(); i < m_rows.end(); ++i) {
        const int number = m_rows[i].namesake;
        if (number < 0)
            continue;
        if (size_t(number) >= groups.size())
            groups.resize(size_t(number) + 1);
        groups[size_t(number)].push_back(i);
    }
    QList<Rank> ranks;
    for (std::vector<qsizetype>& group : groups) {
        if (group.size() < 2)
            continue;
        // Equal times go by path: the walk's order differs from run to run, and the ranks (and
        // so the newest-only checks) must not. The paths are made once for the group.
        std::vector<QString> paths;
        paths.reserve(group.size());
        for (const qsizetype row : group)
            paths.push_back(m_rows.path(row));
        std::vector<size_t> order(group.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const qint64 x = m_rows[group[a]].foundSeconds;
            const qint64 y = m_rows[group[b]].foundSeconds;
            if (x != y)
                return x > y;
            return paths[a] < paths[b];
        });
        for (size_t k = 0; k < group.size(); ++k) {
            ranks.append({group[order[k]], int(k + 1), int(group.size())});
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
        at = m_targetSizes.insert(name,
                                  details ? std::optional<qint64>(details->size) : std::nullopt);
    }
    return *at;
}

bool ContentCheck::sameAsTargets(qsizetype row) {
    const int namesake = m_rows[row].namesake;
    if (namesake < 0 || size_t(namesake) >= m_targetNames.size())
        return false;
    const QStringList& names = m_targetNames[size_t(namesake)];
    const QString foundPath = m_rows.path(row);
    const std::optional<FileDetails> found = fileDetails(foundPath);
    if (!found || names.isEmpty())
        return false;
    // Files of different sizes differ; only equal sizes are read.
    return std::all_of(names.begin(), names.end(), [&](const QString& name) {
        return targetSize(name) == found->size &&
               SameContent::compare(foundPath, FileNames::join(m_targetFolder, name), &m_stop).same;
    });
}

void ContentCheck::run() {
    rank();
    QList<qsizetype> same;
    for (qsizetype row = m_rows.first(); row < m_rows.end(); ++row) {
        if (m_stop.load())
            return;
        if (sameAsTargets(row))
            same.append(row);
        if (same.size() >= kBatchRows)
            handOver([this, s = std::exchange(same, {})] { emit Same(s); });
    }
    if (!same.isEmpty())
        handOver([this, s = std::move(same)] { emit Same(s); });
    handOver([this] { emit Finished(); });
}
