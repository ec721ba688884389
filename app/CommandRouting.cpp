/*
 * Splits an entry into two folders at its first arrow.
 */
#include "app/CommandRouting.h"

namespace CommandRouting {

std::optional<FolderPair> splitRecentPair(const QString& entry) {
    const qsizetype at = entry.indexOf(QChar(0x2192));
    if (at < 0)
        return std::nullopt;
    // Either side may be empty: "→B" gives "" and "B".
    return FolderPair{entry.left(at), entry.mid(at + 1)};
}

} // namespace CommandRouting
