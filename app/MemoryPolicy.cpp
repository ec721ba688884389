#include "app/MemoryPolicy.h"

#include <malloc.h>

namespace {

// Fewer slows the search's hand-over to the window, whose thread then waits for the workers'
// allocations; more keeps most of the waste.
constexpr int kArenas = 4;

} // namespace

void setMemoryPolicy() {
    // Only a hint: where the allocator refuses it, its defaults work as well.
    ::mallopt(M_ARENA_MAX, kArenas);
}
