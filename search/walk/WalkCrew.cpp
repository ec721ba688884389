#include "search/walk/WalkCrew.h"

#include "search/walk/FileSystems.h"
#include "search/walk/WalkOpen.h"
#include "search/walk/WalkState.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include <sched.h>

namespace walk {

namespace {

// The most workers of one walk: a cold disk gains nothing past this many reads in flight.
constexpr int kMostWorkers = 128;
// How often the walk looks whether its workers are waiting for the storage, and how long one read
// must have waited to count.
constexpr auto kGrowTick = std::chrono::milliseconds(2);
constexpr qint64 kSlowReadNs = 500'000;

// The workers that have been in one read for long; with `asleep`, only those the system shows
// waiting for the storage (one long in a read on a busy machine may only be waiting for a core).
int slowReaders(const State& s, qint64 now, bool asleep) {
    int slow = 0;
    for (int i = 0; i < s.workers; ++i) {
        const qint64 since = s.clocks[size_t(i)].load(std::memory_order_relaxed);
        if (since == 0 || now - since <= kSlowReadNs)
            continue;
        const pid_t tid = s.threadIds[size_t(i)].load(std::memory_order_relaxed);
        slow += !asleep || (tid != 0 && waitsForStorage(tid)) ? 1 : 0;
    }
    return slow;
}

} // namespace

int coreCount() {
    // The cores this process may run on, which a container or taskset may hold below the
    // machine's.
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (::sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0)
        return CPU_COUNT(&cores);
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

int mostWorkers() {
    return mostWorkers(descriptorsFree());
}

int mostWorkers(int freeDescriptors) {
    // Each worker holds a folder open, and opening one anew from the root takes two for a moment;
    // the folders held for their subfolders have a budget of their own.
    return std::clamp(freeDescriptors / 8, 1, kMostWorkers);
}

int joining(const Crew& crew) {
    if (crew.workers >= crew.most || crew.waiting <= crew.workers - crew.busy ||
        crew.blocked == 0 || crew.blocked * 4 < crew.workers)
        return 0;
    return std::min(std::max(crew.workers, 1), crew.most - crew.workers);
}

// Starts up to `count` more workers, within the most and not once stopped; how many it could.
int startWorkers(const std::shared_ptr<State>& shared, int count) {
    State& s = *shared;
    for (int i = 0; i < count; ++i) {
        std::lock_guard starting(s.startMutex);
        int index = 0;
        {
            std::lock_guard lock(s.workMutex);
            if (s.workers >= s.maxWorkers || s.stop.load())
                return i;
            index = s.workers++;
        }
        arrive(s);
        try {
            s.threads[size_t(index)] = std::jthread(runWorker, shared, index);
        } catch (const std::system_error&) {
            leave(s);
            std::lock_guard lock(s.workMutex);
            --s.workers;
            return i;
        }
    }
    return count;
}

// Reads in flight are what a cold disk is read at, not cores: the crew doubles while enough of it
// waits for the storage (joining).
void runGrower(const std::shared_ptr<State>& shared) {
    State& s = *shared;
    std::unique_lock lock(s.workMutex);
    while (!s.stop.load() && !s.walkDone && s.workers < s.maxWorkers) {
        s.growCv.wait_for(lock, kGrowTick);
        if (s.stop.load() || s.walkDone)
            break;
        // The system is asked what the slow ones wait for only once enough of them look slow.
        const qint64 now = nowNs();
        Crew crew{s.workers, s.busy, foldersWaiting(s), slowReaders(s, now, false), s.maxWorkers};
        if (joining(crew) == 0)
            continue;
        crew.blocked = slowReaders(s, now, true);
        const int more = joining(crew);
        if (more == 0)
            continue;
        lock.unlock();
        const bool started = startWorkers(shared, more) == more;
        lock.lock();
        if (!started)
            break;
    }
    lock.unlock();
    leave(s);
}

} // namespace walk
