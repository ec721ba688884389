#pragma once

#include "search/walk/DirWalker.h"

#include <QString>

#include <memory>
#include <string>

// How the walk's workers hand what they met over to the walker's thread (see DirWalker.h): in
// batches merged on their way, within a bound of raised entries in flight that the consumer's
// hold on them keeps taken.
namespace walk {

// Adds `batch` to what is on its way to the walker's thread, waiting for room while the consumer
// holds too many raised entries; nothing once the walk stops.
void handOver(DirWalker::State& s, Batch&& batch);

// The room `raised` entries handed over take in the bound, given back when the last copy of what
// this returns goes, on whatever thread that is.
std::shared_ptr<const void> roomFor(const std::shared_ptr<DirWalker::State>& state, qint64 raised);

// What a worker met in the folders it read since it last handed over. Handing over takes a lock
// that every worker wants; a warm tree of small folders would have them queue for it after each
// folder, so a worker gathers folders for a moment. Storage read by round trips is slower than
// the lock, and is handed over a folder at a time, as is what a worker met before it waits.
class Held final {
public:
    Q_DISABLE_COPY_MOVE(Held)
    explicit Held(DirWalker::State& s)
        : m_state(s) {}

    // One folder's batch; the path of the last entry it passed over is made only as it is handed
    // over, from `folder` and `lastPassedName` (empty: none).
    void add(Batch&& batch, const QString& folder, const std::string& lastPassedName);
    bool isEmpty() const;
    void handOver();

private:
    DirWalker::State& m_state;
    Batch m_batch;
    qint64 m_since = 0;
    QString m_lastPassedFolder;
    std::string m_lastPassedName;
};

} // namespace walk
