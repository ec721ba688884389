/*
 * Turns a path's text back into its bytes and stats it for size, time and kind; a failed stat
 * gives nothing.
 */
#include "components/files/paths/FileTimes.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/LongPaths.h"

#include <sys/stat.h>

std::optional<qint64> modifiedSeconds(const QString& path) {
    struct stat st {};
    if (!LongPaths::statPath(FileNames::toBytes(path), st))
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec);
}

FileDetails detailsOf(const struct stat& st) {
    // The nanoseconds are dropped: 10.2 s and 10.9 s both give 10, so neither isNewer.
    return {qint64(st.st_size), qint64(st.st_mtim.tv_sec), S_ISDIR(st.st_mode)};
}

std::optional<FileDetails> fileDetails(const QString& path) {
    struct stat st {};
    if (!LongPaths::statPath(FileNames::toBytes(path), st))
        return std::nullopt;
    return detailsOf(st);
}
