#pragma once

#include "search/walk/DirWalker.h"

#include <QList>
#include <QString>

#include <memory>
#include <string>

// How the walk's workers hand what they met over to the walker's thread (see DirWalker.h): in
// batches merged on their way, within a bound of raised entries in flight that the consumer's
// hold on them keeps taken.
namespace walk {

struct Gathered;

// The room `raised` entries handed over take in the bound, given back when the last copy of what
// this returns goes, on whatever thread that is.
std::shared_ptr<const void> roomFor(const std::shared_ptr<DirWalker::State>& state, qint64 raised);

// On the walker's thread, as it delivers: what was handed over, and what every worker has
// gathered since, while the bound leaves room (else the room given back posts a delivery); the
// raised entries taken count in the bound from then on, and are returned. What was gathered is
// not taken once the walk stops.
qint64 takeDelivery(DirWalker::State& s, QList<Batch>& batches);

// What a worker met in the folders it read since it last handed over. Handing over takes a lock
// that every worker wants; a warm tree of small folders would have them queue for it after each
// folder, so a worker gathers folders for a moment, in a slot of its own (Gathered) that the
// walker's thread collects from whenever it delivers: a worker whose next read hangs does not keep
// back what it met. Storage read by round trips is slower than the lock, and is handed over a
// folder at a time, as is what a worker met before it waits.
class Held final {
public:
    Q_DISABLE_COPY_MOVE(Held)
    Held(DirWalker::State& s, Gathered& slot)
        : m_state(s)
        , m_slot(slot) {}

    // One folder's batch; the path of the last entry it passed over is made only as it leaves the
    // slot, from `folder` and `lastPassedName` (empty: none).
    void add(Batch&& batch, const QString& folder, const std::string& lastPassedName);
    // Adds what was gathered to what is on its way to the walker's thread, waiting for room while
    // the consumer holds too many raised entries; nothing once the walk stops.
    void handOver();

private:
    DirWalker::State& m_state;
    Gathered& m_slot;
    qint64 m_since = 0; // when the slot, found empty, was filled
};

} // namespace walk
