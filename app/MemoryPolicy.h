#pragma once

// How the program's allocator keeps its memory, set before any thread starts (Main; the
// benchmarks that stand for the window's process call it as well).
//
// glibc gives each thread that meets a locked arena an arena of its own, up to eight per core.
// The walk's workers (up to dozens) allocate the names that become the result list's rows, so
// every worker's arena keeps a share of the rows and, beside it, the freed remains of the
// batches it made, which no other thread reuses. A few arenas shared by all threads keep that
// waste small. The walk's workers spend their time in the system's reads rather than in the
// allocator, and the other threads (the copy, the content check, the undo) reuse their buffers,
// so sharing the arenas costs them little.
void setMemoryPolicy();
