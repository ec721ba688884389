/*
 * Looks up the icons of a file type by its id and keeps them for later calls, so the theme is
 * searched once per type as long as an icon is found. The table fills on demand and has no lock,
 * so calls belong on the GUI thread. Pixmaps taken at first use stay as they are when the theme
 * changes.
 */
#include "components/helpers/FileIcons.h"

#include "components/base/FileTypes.h"

#include <QCoreApplication>
#include <QFileIconProvider>

#include <deque>
#include <memory>

namespace FileIcons {

namespace {

struct Icons {
    QIcon icon;
    QIcon large;
    QIcon small;
};

std::unique_ptr<std::deque<Icons>>& tableHolder() {
    static std::unique_ptr<std::deque<Icons>> table;
    return table;
}

std::deque<Icons>& table() {
    std::unique_ptr<std::deque<Icons>>& holder = tableHolder();
    if (!holder) {
        holder = std::make_unique<std::deque<Icons>>();
        // The icons hold pixmaps, which must go before the GUI does, not at static destruction.
        qAddPostRoutine([] { tableHolder().reset(); });
    }
    return *holder;
}

QIcon themeIcon(const FileTypes::FileType& type) {
    QIcon icon = QIcon::fromTheme(type.iconName);
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName);
    if (icon.isNull()) {
        static const QFileIconProvider provider;
        icon = provider.icon(type.isDirectory ? QAbstractFileIconProvider::Folder
                                              : QAbstractFileIconProvider::File);
    }
    return icon;
}

// Needs an id of 0 or more: -1 cast to size_t would make the loop grow the table without end.
const Icons& iconsOf(int typeId) {
    std::deque<Icons>& icons = table();
    // With 2 entries and id 5, four empty ones are added, for ids 2 to 5.
    while (icons.size() <= std::size_t(typeId))
        icons.emplace_back();
    Icons& entry = icons[std::size_t(typeId)];
    // A null icon marks an entry not filled yet.
    if (entry.icon.isNull()) {
        entry.icon = themeIcon(FileTypes::type(typeId));
        entry.large = QIcon(entry.icon.pixmap(QSize(32, 32)));
        entry.small = QIcon(entry.icon.pixmap(QSize(16, 16)));
    }
    return entry;
}

} // namespace

QIcon icon(int typeId) {
    return typeId < 0 ? QIcon() : iconsOf(typeId).icon;
}

QIcon largeIcon(int typeId) {
    return typeId < 0 ? QIcon() : iconsOf(typeId).large;
}

QIcon smallIcon(int typeId) {
    return typeId < 0 ? QIcon() : iconsOf(typeId).small;
}

} // namespace FileIcons
