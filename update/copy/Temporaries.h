#pragma once

#include "update/copy/SystemFiles.h"

#include <QByteArray>

// A new temporary file beside `target`, open for writing; its path goes to `path`. Invalid, with
// errno set, when none could be made.
Fd createTemporary(const QByteArray& target, QByteArray& path);

// Removes the temporaries of the copy in `dir` that a copy killed earlier left behind.
void removeStaleTemporaries(const QByteArray& dir);
