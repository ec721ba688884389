#include "components/files/FileIcons.h"

#include "components/application/process/AppLifetime.h"
#include "components/files/paths/FileTypes.h"
#include "components/icons/ThemeIcons.h"

#include <deque>

namespace FileIcons {

namespace {

struct Icons {
    QIcon icon;
    QIcon large;
    QIcon small;
};

// The icons hold pixmaps, which must go before the GUI does.
std::deque<Icons>& table() {
    return appLifetimeObject<std::deque<Icons>>();
}

QIcon themeIcon(const FileTypes::FileType& type) {
    QIcon icon = ThemeIcons::fromTheme(type.iconName);
    if (icon.isNull())
        icon = ThemeIcons::fromTheme(type.genericIconName);
    // The generic pictures, as QFileIconProvider gives them.
    if (icon.isNull() && type.isDirectory)
        icon = ThemeIcons::standardIcon(QStyle::SP_DirIcon, {QStringLiteral("folder")});
    if (icon.isNull())
        icon = ThemeIcons::standardIcon(QStyle::SP_FileIcon, {QStringLiteral("text-x-generic")});
    return icon;
}

Icons& iconsOf(int typeId) {
    std::deque<Icons>& icons = table();
    while (icons.size() <= std::size_t(typeId))
        icons.emplace_back();
    Icons& entry = icons[std::size_t(typeId)];
    if (entry.icon.isNull())
        entry.icon = themeIcon(FileTypes::type(typeId));
    return entry;
}

// The fixed sizes are drawn when first asked for: the target list needs none of them.
QIcon sized(QIcon& slot, const QIcon& icon, int size) {
    if (slot.isNull())
        slot = QIcon(icon.pixmap(QSize(size, size)));
    return slot;
}

} // namespace

QIcon icon(int typeId) {
    return typeId < 0 ? QIcon() : iconsOf(typeId).icon;
}

QIcon largeIcon(int typeId) {
    if (typeId < 0)
        return {};
    Icons& entry = iconsOf(typeId);
    return sized(entry.large, entry.icon, 32);
}

QIcon smallIcon(int typeId) {
    if (typeId < 0)
        return {};
    Icons& entry = iconsOf(typeId);
    return sized(entry.small, entry.icon, 16);
}

} // namespace FileIcons
