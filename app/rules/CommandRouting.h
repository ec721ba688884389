#pragma once

#include <QString>

// Which operation a menu item or a toolbar button reaches: the routing rules, apart from the
// window that acts on them.
namespace CommandRouting {

enum class FileItem { None, Copy, Batch, RecentPair, XOption, Exit };
enum class ToolbarButton { None, Copy, Refresh, Start, Stop, Drive, Bat };

// mnuF by index: 0 copy, 1 batch, 3 to 7 the recent pairs, 9 the XCOPY options, 11 exit.
constexpr FileItem fileItemAt(int index) {
    switch (index) {
    case 0:
        return FileItem::Copy;
    case 1:
        return FileItem::Batch;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        return FileItem::RecentPair;
    case 9:
        return FileItem::XOption;
    case 11:
        return FileItem::Exit;
    default:
        return FileItem::None;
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
