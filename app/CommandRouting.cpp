#include "app/CommandRouting.h"

#include <QDir>
#include <QList>

namespace CommandRouting {

std::optional<FolderPair> splitRecentPair(const QString& entry,
                                          const std::function<bool(const QString&)>& isFolder) {
    const QChar arrow(0x2192);
    QList<qsizetype> joints;
    for (qsizetype at = entry.indexOf(arrow); at >= 0; at = entry.indexOf(arrow, at + 1))
        joints.append(at);
    if (joints.isEmpty())
        return std::nullopt;

    auto pairAt = [&entry](qsizetype at) { return FolderPair{entry.left(at), entry.mid(at + 1)}; };
    auto beforeAbsolute = [&entry](qsizetype at) {
        return QDir::isAbsolutePath(entry.mid(at + 1));
    };

    std::optional<qsizetype> firstAbsolute;
    for (qsizetype at : joints) {
        if (!beforeAbsolute(at))
            continue;
        if (!firstAbsolute)
            firstAbsolute = at;
        const FolderPair pair = pairAt(at);
        if (isFolder && isFolder(pair.target) && isFolder(pair.root))
            return pair;
    }
    return pairAt(firstAbsolute.value_or(joints.first()));
}

} // namespace CommandRouting
