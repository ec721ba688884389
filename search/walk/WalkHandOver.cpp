#include "search/walk/WalkHandOver.h"

#include "components/files/paths/FileNames.h"
#include "search/walk/WalkOpen.h"
#include "search/walk/WalkState.h"

#include <QByteArray>

#include <iterator>
#include <mutex>
#include <utility>

namespace walk {

namespace {

// Raised entries on their way and held by the consumer: a consumer slower than the walk (the
// window's thread, making a row of each) must not have the walk's entries pile up in memory.
constexpr qint64 kMaxPendingRaised = 1 << 14;
// Batches on their way to the walker's thread are merged up to this many raised entries, so that
// a tree of small folders does not become a queue of tiny allocations.
constexpr size_t kMergeRaised = 4096;
// What one worker gathers at most before it hands over (Held): raised entries, entries passed
// over, and how long it holds the first of them.
constexpr size_t kHeldRaised = 512;
constexpr qint64 kHeldPassed = 8192;
constexpr qint64 kHeldNs = 1'000'000;

// The room that batches handed over take in the bound, given back when their last copy goes, on
// whatever thread that is. A worker let go with the state may still wait for it.
struct Room final {
    Room(const std::shared_ptr<State>& shared, qint64 count)
        : state(shared)
        , raised(count) {}
    ~Room() {
        if (const std::shared_ptr<State> s = state.lock()) {
            {
                std::lock_guard lock(s->outMutex);
                s->pendingRaised -= raised;
            }
            s->roomCv.notify_all();
        }
    }
    Q_DISABLE_COPY_MOVE(Room)

    std::weak_ptr<State> state;
    qint64 raised = 0;
};

bool isEmptyBatch(const Batch& batch) {
    return batch.raised.empty() && batch.passedFiles == 0 && batch.passedFolders == 0 &&
           batch.skipped.count == 0;
}

// `batch` after `into`, as if one.
void append(Batch& into, Batch&& batch) {
    into.raised.insert(into.raised.end(), std::make_move_iterator(batch.raised.begin()),
                       std::make_move_iterator(batch.raised.end()));
    into.passedFiles += batch.passedFiles;
    into.passedFolders += batch.passedFolders;
    if (batch.passedFiles + batch.passedFolders > 0) {
        into.lastPassedPath = std::move(batch.lastPassedPath);
        into.lastPassedIsDirectory = batch.lastPassedIsDirectory;
    }
    into.skipped.merge(batch.skipped);
}

} // namespace

void handOver(State& s, Batch&& batch) {
    if (isEmptyBatch(batch))
        return;
    bool post = false;
    {
        std::unique_lock lock(s.outMutex);
        s.roomCv.wait(lock, [&] { return s.stop.load() || s.pendingRaised < kMaxPendingRaised; });
        if (s.stop.load())
            return;
        s.pendingRaised += static_cast<qint64>(batch.raised.size());
        post = !std::exchange(s.posted, true);
        if (!s.outbox.isEmpty() &&
            s.outbox.last().raised.size() + batch.raised.size() <= kMergeRaised) {
            append(s.outbox.last(), std::move(batch));
        } else {
            s.outbox.append(std::move(batch));
        }
    }
    if (post)
        s.postDelivery();
}

std::shared_ptr<const void> roomFor(const std::shared_ptr<State>& state, qint64 raised) {
    return std::make_shared<const Room>(state, raised);
}

void Held::add(Batch&& batch, const QString& folder, const std::string& lastPassedName) {
    if (isEmptyBatch(batch))
        return;
    if (!lastPassedName.empty()) {
        m_lastPassedFolder = folder;
        m_lastPassedName.assign(lastPassedName);
    }
    if (isEmptyBatch(m_batch)) {
        m_batch = std::move(batch);
        m_since = nowNs();
    } else {
        append(m_batch, std::move(batch));
    }
    if (m_batch.raised.size() >= kHeldRaised ||
        m_batch.passedFiles + m_batch.passedFolders >= kHeldPassed ||
        nowNs() - m_since >= kHeldNs || m_state.open.roundTrips.load(std::memory_order_relaxed))
        handOver();
}

bool Held::isEmpty() const {
    return isEmptyBatch(m_batch);
}

void Held::handOver() {
    if (isEmpty())
        return;
    if (!m_lastPassedName.empty()) {
        m_batch.lastPassedPath = FileNames::join(
            m_lastPassedFolder, FileNames::fromBytes(QByteArrayView(
                                    m_lastPassedName.data(), qsizetype(m_lastPassedName.size()))));
        m_lastPassedName.clear();
    }
    walk::handOver(m_state, std::exchange(m_batch, {}));
}

} // namespace walk
