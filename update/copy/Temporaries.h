#pragma once

#include "update/copy/SystemFiles.h"

#include <QByteArray>

struct stat;

// The copy's temporary files. Each is held under a shared lock for as long as its copy may still
// rename it, so the cleanup of temporaries that a killed copy left behind never takes one that a
// running copy (of this user or another, in this process or another) is still writing.
//
// A name alone proves nothing: a user may have a file called like one. A temporary is the copy's
// own when it carries the copy's extended attribute naming its own inode, or when the record of
// the process that made it (kept in the user's state folder, held while that process lives)
// lists it; any other file is left alone.

// A new temporary file beside `target`, open for writing, held and marked; its path goes to
// `path`. `recorded` false leaves it out of the record (the trash's markers, which a killed copy
// must leave for the trash's own cleanup). Invalid, with errno set, when none could be made.
Fd createTemporary(const QByteArray& target, QByteArray& path, bool recorded = true);

// Another descriptor that holds the temporary `fd` refers to, so the writing one can be closed.
Fd holdTemporary(int fd);

// Whether the open file `fd` carries the copy's mark for itself.
bool isMarkedTemporary(int fd);

// Takes the mark off a temporary that is now a user's file, put in place as its target.
void unmarkTemporary(int fd);

// Said before `temporary` (the file `made`) and `target` (the file `old`) are exchanged, so that
// the recovery after a kill can put the old content back where it was.
void recordExchange(const struct stat& old, const struct stat& made, const QByteArray& temporary,
                    const QByteArray& target);

// Removes the temporaries in `dir` that carry the copy's mark and that nobody holds.
void removeStaleTemporaries(const QByteArray& dir);

// By the records of this user's copies that were killed: puts each old content that was swapped
// out back at its target where the target is still the new file, and removes the temporaries
// listed there that nobody holds.
void recoverKilledCopies();

// While one lives, the process keeps its record open; when the last ends, the record is emptied,
// since every temporary it listed has been put in place or removed by then.
class TemporaryRecordScope final {
public:
    TemporaryRecordScope();
    ~TemporaryRecordScope();
    TemporaryRecordScope(const TemporaryRecordScope&) = delete;
    TemporaryRecordScope& operator=(const TemporaryRecordScope&) = delete;
};

// The folder of the records: $XDG_STATE_HOME/Zelvo/copies (~/.local/state by default).
QByteArray temporaryRecordFolder();
