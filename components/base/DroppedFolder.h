#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The folder that a drop of URLs (a text/uri-list, as file managers send) names: the one local
// folder it holds, or the folder of the one local file it holds. Anything else names none: more
// than one entry, a location on another host or scheme, a path that does not exist, or bytes that
// do not survive as text (the text would name another path).
namespace DroppedFolder {

std::optional<QString> folderOf(const QList<QUrl>& urls);

} // namespace DroppedFolder
