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
            bool post = false;
            {
                std::lock_guard lock(s->outMutex);
                s->pendingRaised -= raised;
                // What the workers gathered meanwhile waited for this room.
                post = s->gatheredWait && s->pendingRaised < kMaxPendingRaised &&
                       !std::exchange(s->posted, true);
                s->gatheredWait = s->gatheredWait && !post;
            }
            s->roomCv.notify_all();
            if (post)
                s->postDelivery();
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

// What `slot` holds, with the path of its last entry passed over made; under its lock.
Batch takeFrom(Gathered& slot) {
    Batch batch = std::exchange(slot.batch, {});
    if (!slot.lastPassedName.empty()) {
        batch.lastPassedPath = FileNames::join(
            slot.lastPassedFolder,
            FileNames::fromBytes(
                QByteArrayView(slot.lastPassedName.data(), qsizetype(slot.lastPassedName.size()))));
        slot.lastPassedName.clear();
    }
    return batch;
}

} // namespace

std::shared_ptr<const void> roomFor(const std::shared_ptr<State>& state, qint64 raised) {
    return std::make_shared<const Room>(state, raised);
}

qint64 takeDelivery(State& s, QList<Batch>& batches) {
    bool room = false;
    {
        std::lock_guard lock(s.outMutex);
        s.posted = false;
        batches.swap(s.outbox);
        room = s.pendingRaised < kMaxPendingRaised;
        s.gatheredWait = !room;
    }
    qint64 raised = 0;
    for (const Batch& batch : batches)
        raised += static_cast<qint64>(batch.raised.size());
    // Collected only after the flag is cleared: a worker sets it once its slot is filled.
    qint64 gathered = 0;
    for (int i = 0; room && s.hands && i < s.maxWorkers; ++i) {
        // A worker notes its thread before it gathers, and the lock it then takes to set the
        // flag makes that seen here: the slots of workers not started are not locked in vain.
        if (s.threadIds[size_t(i)].load(std::memory_order_relaxed) == 0)
            continue;
        Gathered& slot = s.hands[size_t(i)].gathered;
        Batch batch;
        {
            std::lock_guard lock(slot.mutex);
            if (s.stop.load() || isEmptyBatch(slot.batch))
                continue;
            batch = takeFrom(slot);
        }
        gathered += static_cast<qint64>(batch.raised.size());
        batches.append(std::move(batch));
    }
    if (gathered > 0) {
        std::lock_guard lock(s.outMutex);
        s.pendingRaised += gathered;
    }
    return raised + gathered;
}

void Held::add(Batch&& batch, const QString& folder, const std::string& lastPassedName) {
    if (isEmptyBatch(batch))
        return;
    bool filled = false;
    bool full = false;
    {
        std::lock_guard lock(m_slot.mutex);
        if (m_state.stop.load())
            return;
        if (!lastPassedName.empty()) {
            m_slot.lastPassedFolder = folder;
            m_slot.lastPassedName.assign(lastPassedName);
        }
        filled = isEmptyBatch(m_slot.batch);
        if (filled) {
            m_slot.batch = std::move(batch);
            m_since = nowNs();
        } else {
            append(m_slot.batch, std::move(batch));
        }
        const Batch& held = m_slot.batch;
        full = held.raised.size() >= kHeldRaised ||
               held.passedFiles + held.passedFolders >= kHeldPassed ||
               nowNs() - m_since >= kHeldNs ||
               m_state.open.roundTrips.load(std::memory_order_relaxed);
    }
    if (full) {
        handOver();
    } else if (filled) {
        // Set only now that the slot is filled: a delivery that cleared it before collects it.
        bool post = false;
        {
            std::lock_guard lock(m_state.outMutex);
            post = !std::exchange(m_state.posted, true);
        }
        if (post)
            m_state.postDelivery();
    }
}

void Held::handOver() {
    State& s = m_state;
    {
        std::lock_guard lock(m_slot.mutex);
        if (isEmptyBatch(m_slot.batch))
            return;
    }
    bool post = false;
    {
        std::unique_lock lock(s.outMutex);
        s.roomCv.wait(lock, [&] { return s.stop.load() || s.pendingRaised < kMaxPendingRaised; });
        if (s.stop.load())
            return;
        Batch batch;
        {
            std::lock_guard slotLock(m_slot.mutex);
            batch = takeFrom(m_slot);
        }
        if (isEmptyBatch(batch))
            return; // delivered meanwhile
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

} // namespace walk
