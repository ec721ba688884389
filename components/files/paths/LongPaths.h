#pragma once

#include <QByteArray>

#include <sys/stat.h>

// Paths of any length. The system refuses a path of PATH_MAX bytes or more; such a path is taken
// a stretch of whole components at a time, each stretch relative to the folder reached before it,
// which resolves it exactly as the system would (links followed where it would follow them).
namespace LongPaths {

// open(2) of a folder: O_DIRECTORY | O_CLOEXEC and `flags`. -1 with errno on failure.
int openFolder(const QByteArray& path, int flags = 0);

// stat(2), or lstat(2) with `follow` false. False with errno on failure.
bool statPath(const QByteArray& path, struct stat& st, bool follow = true);

} // namespace LongPaths
