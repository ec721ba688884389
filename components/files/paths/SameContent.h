#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <optional>

// Whether two files hold the same bytes, read side by side with an early stop at the first
// difference. The list's notes, the comparison window and the copy ask it.
namespace SameContent {

struct Outcome {
    bool readable = false; // both files could be read to the end (or to a difference)
    bool same = false;
    // The offset of the first differing byte; the shorter file's size when one is a prefix of
    // the other; nothing when the files are the same or unreadable.
    std::optional<qint64> firstDifference;
};

// Compares the files at the two paths; a set `stop` ends it early as unreadable.
Outcome compare(const QString& a, const QString& b, const std::atomic<bool>* stop = nullptr);

// The file's first `limit` + 1 bytes at most, so that a longer file shows as longer than
// `limit`; nothing when it cannot be read.
std::optional<QByteArray> readUpTo(const QString& path, qint64 limit);

} // namespace SameContent
