#pragma once

#include <QString>

#include <optional>

struct stat;

// When one file counts as newer than another: strictly later at whole seconds. The search lists
// by this rule and the copy asks before replacing a target that is not older by it.

// `seconds` is strictly later than `thanSeconds`.
constexpr bool isNewer(qint64 seconds, qint64 thanSeconds) {
    return seconds > thanSeconds;
}

// A path's last-modified time in whole seconds since the epoch, through symbolic links, for a path
// of any length; nothing when the path cannot be examined (vanished, no access).
std::optional<qint64> modifiedSeconds(const QString& path);

// What one stat of a file tells the result list: its size and last-modified time (whole seconds).
struct FileDetails {
    qint64 size = 0;
    qint64 modified = 0;
    bool isDirectory = false;
};

FileDetails detailsOf(const struct stat& st);
// A path's details through symbolic links, for a path of any length; nothing as modifiedSeconds.
std::optional<FileDetails> fileDetails(const QString& path);
