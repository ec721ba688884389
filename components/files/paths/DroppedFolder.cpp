#include "components/files/paths/DroppedFolder.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/LongPaths.h"

#include <QDir>

#include <sys/stat.h>

namespace DroppedFolder {

std::optional<QString> folderOf(const QList<QUrl>& urls) {
    if (urls.size() != 1)
        return std::nullopt;
    const QUrl& url = urls.first();
    if (!url.isLocalFile() || (!url.host().isEmpty() && url.host() != QLatin1String("localhost")))
        return std::nullopt;
    // The path's own bytes, held losslessly: a name that is not UTF-8 is a folder like any other.
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    const QString path = QDir::cleanPath(FileNames::fromBytes(bytes));
    struct stat st {};
    if (!path.startsWith(u'/') || !LongPaths::statPath(FileNames::toBytes(path), st))
        return std::nullopt;
    return S_ISDIR(st.st_mode) ? path : FileNames::parentOf(path);
}

} // namespace DroppedFolder
