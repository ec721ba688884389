/*
 * Reads a file's modification time in whole seconds, following links; nothing when stat fails.
 */
#include "components/base/FileTimes.h"

#include <QFile>

#include <sys/stat.h>

std::optional<qint64> modifiedSeconds(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return qint64(st.st_mtim.tv_sec);
}
