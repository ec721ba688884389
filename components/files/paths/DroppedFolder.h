#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The folder that a drop of URLs (a text/uri-list, as file managers send) names: the one local
// folder it holds, or the folder of the one local file it holds. Anything else names none: more
// than one entry, a location on another host or scheme, a path that does not exist. The path is
// in the lossless text form of FileNames, so a name of any bytes names its own folder.
namespace DroppedFolder {

std::optional<QString> folderOf(const QList<QUrl>& urls);

} // namespace DroppedFolder
