#pragma once

#include <QtGlobal>

// How many workers a walk has: one per core to start with on a local disk, doubling while reads
// block, up to the most the descriptors allow (DirWalker's rules).
namespace walk {

// The cores this process may use: the number of workers a walk on a local disk starts with.
int coreCount();
// The most workers a walk may have: up to 128, within half of the descriptors the process has
// left (`freeDescriptors`; by default, as it has them now).
int mostWorkers();
int mostWorkers(int freeDescriptors);

// The workers of a walk at one look of the one that adds them.
struct Crew {
    int workers = 0;       // started
    int busy = 0;          // with a folder
    qsizetype waiting = 0; // folders no worker has taken yet
    int blocked = 0;       // long in one read, and asleep in it rather than waiting for a core
    int most = 0;
};
// How many workers join: as many again while at least a quarter of them are blocked and more
// folders wait than workers are idle, up to `most`; else none.
int joining(const Crew& crew);

} // namespace walk
