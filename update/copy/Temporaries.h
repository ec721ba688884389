#pragma once

#include "update/copy/SystemFiles.h"

#include <QByteArray>

// The copy's temporary files. Each is held under a shared lock for as long as its copy may still
// rename it, so the cleanup of temporaries that a killed copy left behind never takes one that a
// running copy (of this user or another, in this process or another) is still writing.

// A new temporary file beside `target`, open for writing and held; its path goes to `path`.
// Invalid, with errno set, when none could be made.
Fd createTemporary(const QByteArray& target, QByteArray& path);

// Another descriptor that holds the temporary `fd` refers to, so the writing one can be closed.
Fd holdTemporary(int fd);

// Removes the temporaries of the copy in `dir` that nobody holds.
void removeStaleTemporaries(const QByteArray& dir);
