#pragma once

#include <QString>

// Which operation a menu item or a toolbar button reaches: the routing rules, apart from the
// window that acts on them.
namespace CommandRouting {

// Where the items that do something sit in their menus; the separators sit between them.
namespace FileIndex {
inline constexpr int Copy = 0;
inline constexpr int Batch = 1;
inline constexpr int FirstRecentPair = 3;
inline constexpr int LastRecentPair = 7;
inline constexpr int XOption = 9;
inline constexpr int Exit = 11;
} // namespace FileIndex
namespace SearchIndex {
inline constexpr int Start = 0;
inline constexpr int Stop = 1;
} // namespace SearchIndex
namespace ViewIndex {
inline constexpr int ToolBar = 0;
inline constexpr int StatusBar = 1;
inline constexpr int Removable = 3;
inline constexpr int Cdrom = 4;
inline constexpr int NetworkDrive = 6;
inline constexpr int Refresh = 8;
} // namespace ViewIndex
namespace HelpIndex {
inline constexpr int About = 0;
} // namespace HelpIndex

enum class FileItem { None, Copy, Batch, RecentPair, XOption, Exit };
enum class ViewItem { None, ToolBar, StatusBar, Removable, Cdrom, NetworkDrive, Refresh };
enum class ToolbarButton { None, Copy, Refresh, Start, Stop, Drive, Bat };

constexpr FileItem fileItemAt(int index) {
    if (index >= FileIndex::FirstRecentPair && index <= FileIndex::LastRecentPair)
        return FileItem::RecentPair;
    switch (index) {
    case FileIndex::Copy:
        return FileItem::Copy;
    case FileIndex::Batch:
        return FileItem::Batch;
    case FileIndex::XOption:
        return FileItem::XOption;
    case FileIndex::Exit:
        return FileItem::Exit;
    default:
        return FileItem::None;
    }
}

constexpr ViewItem viewItemAt(int index) {
    switch (index) {
    case ViewIndex::ToolBar:
        return ViewItem::ToolBar;
    case ViewIndex::StatusBar:
        return ViewItem::StatusBar;
    case ViewIndex::Removable:
        return ViewItem::Removable;
    case ViewIndex::Cdrom:
        return ViewItem::Cdrom;
    case ViewIndex::NetworkDrive:
        return ViewItem::NetworkDrive;
    case ViewIndex::Refresh:
        return ViewItem::Refresh;
    default:
        return ViewItem::None;
    }
}

// The button's key against the six keys, exactly and letter case included, in the order Copy,
// Refresh, Start, Stop, Drive, Bat; the first equal key wins.
inline ToolbarButton toolbarButtonFor(const QString& key) {
    struct Entry {
        const char* key;
        ToolbarButton button;
    };
    static constexpr Entry order[] = {
        {"Copy", ToolbarButton::Copy},   {"Refresh", ToolbarButton::Refresh},
        {"Start", ToolbarButton::Start}, {"Stop", ToolbarButton::Stop},
        {"Drive", ToolbarButton::Drive}, {"Bat", ToolbarButton::Bat},
    };
    for (const Entry& entry : order) {
        if (key.compare(QLatin1String(entry.key), Qt::CaseSensitive) == 0)
            return entry.button;
    }
    return ToolbarButton::None;
}

} // namespace CommandRouting
