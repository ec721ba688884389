#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>
#include <vector>

// Where a byte copy from one descriptor to another stopped, when it did not reach the end.
struct ByteCopy {
    enum { Done, Cancelled, ReadError, WriteError } outcome = Done;
    int error = 0;
    qint64 written = 0;
};

// Copies from the current offset of `in` to its end into `out`: by the kernel where it can, else
// through `buffer`. `stopped` is asked before each chunk, `progress` told the bytes written after
// each; `expectedSize` is the source's size when the copy began.
ByteCopy copyBytes(int in, int out, qint64 expectedSize, std::vector<char>& buffer,
                   const std::function<bool()>& stopped,
                   const std::function<void(qint64 written)>& progress);

struct stat;

// A durable copy of `in` (whose stat is `st`, read from its start) in a new temporary beside
// `beside`, with its permission bits and times; the temporary's path goes to `temporary`. False,
// with errno set and nothing left behind, when it could not be made, or when `stopped` (asked
// before each chunk) says so (ECANCELED).
bool copyToTemporary(int in, const struct stat& st, const QByteArray& beside, QByteArray& temporary,
                     const std::function<bool()>& stopped = {});
