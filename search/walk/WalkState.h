#pragma once

#include "search/walk/DirWalker.h"
#include "search/walk/WalkOpen.h"

#include <QList>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

// What the threads of one walk share, and the steps that the folder reading (DirWalker.cpp) and
// the starting of workers (WalkCrew.cpp) take from each other.
namespace walk {

// What one worker met since it last handed over (Held), under a lock of its own that only the
// walker's thread also takes, as it delivers: so what was met reaches the walker while the
// worker's next read hangs.
struct Gathered {
    std::mutex mutex;
    Batch batch;
    // The last entry passed over, whose path is made only as the batch leaves the slot.
    QString lastPassedFolder;
    std::string lastPassedName;
};

// The folders one worker found and has not read yet, a few (DirWalker.cpp): it reads them
// itself, deepest first, and gives the oldest half to the shared stack when other workers wait for
// work; so the folders of a warm tree pass no lock that every worker wants. Another worker takes
// its lock only to take the older half when it finds nothing else to read, and the walker's
// thread when the walk stops (which lets them go). Beside them waits what the worker met.
struct alignas(64) Hand {
    std::mutex mutex;
    std::vector<Folder> folders;
    std::atomic<qsizetype> count{0}; // of folders, read by others without the lock
    Gathered gathered;
};

struct DirWalker::State {
    explicit State(DirWalker* owner)
        : walker(owner)
        , open(stop) {}
    Q_DISABLE_COPY_MOVE(State)

    // The hand-overs go to the walker, on its own thread, while it is there.
    void postDelivery() { post(&DirWalker::deliver); }
    void postEnd() { post(&DirWalker::end); }
    void post(void (DirWalker::*call)()) {
        std::lock_guard lock(walkerMutex);
        if (walker != nullptr)
            QMetaObject::invokeMethod(walker, call, Qt::QueuedConnection);
    }

    std::mutex walkerMutex;
    DirWalker* walker; // nullptr once it has gone, leaving a worker in a read
    QString rootText;
    std::string pattern; // empty: every entry
    std::shared_ptr<const NameScreen> screen;
    bool fileDetails = false;
    std::atomic<bool> stop{false};
    Opening open;

    std::mutex workMutex;
    std::condition_variable workCv;
    std::vector<Folder> work;      // a stack: depth first keeps the frontier small
    int busy = 0;                  // workers with a folder or a hand of them
    std::atomic<int> idle{0};      // workers waiting for work; changed under workMutex
    std::unique_ptr<Hand[]> hands; // one per worker there may be
    bool walkDone = false;
    // Workers started, how many may be, and where each notes its waits for the system.
    int workers = 0;
    int maxWorkers = 1;
    int firstWorkers = 1; // those start() starts
    std::unique_ptr<ReadClock[]> clocks;
    std::unique_ptr<std::atomic<pid_t>[]> threadIds;
    std::condition_variable growCv;    // wakes the one that adds workers when the walk ends
    std::atomic<bool> fullCrew{false}; // every worker there may be has been called for
    // Each worker's thread in the slot of its number, and the one that adds workers: started by
    // start(), the grower and a worker that meets storage read by round trips (one at a time),
    // joined or let go by the walker's destructor.
    std::mutex startMutex;
    std::unique_ptr<std::jthread[]> threads;
    std::jthread grower;

    std::mutex outMutex;
    std::condition_variable roomCv;
    QList<Batch> outbox;       // handed over and on their way to the walker's thread
    qint64 pendingRaised = 0;  // raised entries in the outbox and in batches not yet let go
    bool posted = false;       // a delivery of the outbox and the gathered batches is on its way
    bool gatheredWait = false; // a delivery left them for want of room

    std::mutex exitMutex;
    std::condition_variable exitCv;
    int running = 0; // threads not yet left, and start() while it starts them
};

using State = DirWalker::State;

// The folders waiting to be read, on the stack and in the workers' hands; under workMutex.
inline qsizetype foldersWaiting(const State& s) {
    qsizetype waiting = qsizetype(s.work.size());
    for (int i = 0; i < s.workers; ++i)
        waiting += s.hands[size_t(i)].count.load(std::memory_order_relaxed);
    return waiting;
}

// A thread of the walk arrives before it starts and leaves as it ends; the last one to leave
// tells the walker's thread, which hands over what is left before the end.
void arrive(State& s);
void leave(State& s);
// A worker reads folders until none is left or the walk stops. It holds what the walk shares for
// as long as it runs: it may outlive the walker.
void runWorker(const std::shared_ptr<State>& shared, int index);
// Starts up to `count` more workers, within the most and not once stopped; how many it could.
int startWorkers(const std::shared_ptr<State>& shared, int count);
// Adds workers while they wait for the storage (joining), until the walk ends or has the most.
void runGrower(const std::shared_ptr<State>& shared);

} // namespace walk
