/*
 * Turns a drop into one clean absolute folder path through a chain of checks, any of which ends in
 * nothing when it fails.
 */
#include "components/base/DroppedFolder.h"

#include "components/base/FileNames.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace DroppedFolder {

std::optional<QString> folderOf(const QList<QUrl>& urls) {
    if (urls.size() != 1)
        return std::nullopt;
    const QUrl& url = urls.first();
    if (!url.isLocalFile() || (!url.host().isEmpty() && url.host() != QLatin1String("localhost")))
        return std::nullopt;
    // The path's own bytes: a name that is not text would come back as another path.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString text = QFile::decodeName(bytes);
    if (QFile::encodeName(text) != bytes)
        return std::nullopt;
    const QString path = QDir::cleanPath(text);
    struct stat st {};
    if (!path.startsWith(u'/') || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // stat has followed links, so a link to a folder counts as a folder. Anything else gives its
    // parent: /a/b.txt gives /a.
    return S_ISDIR(st.st_mode) ? path : FileNames::parentOf(path);
}

} // namespace DroppedFolder
