#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <span>

// The main window's commands and where they sit: one action per command, shared by the menu item
// and the toolbar button that show it. The window keeps the actions in a table indexed by
// Command; the menus' item arrays and the toolbar are laid out from the tables below.
namespace CommandRouting {

enum class Command {
    Copy,
    Batch,
    RecentPair1,
    RecentPair2,
    RecentPair3,
    RecentPair4,
    RecentPair5,
    XOption,
    Exit,
    Start,
    Stop,
    ToolBar,
    StatusBar,
    Removable,
    Cdrom,
    NetworkDrive,
    // The toolbar's refresh, which waits while a search runs or the target list reads, and the
    // View menu's, which stays available then: two commands with one operation.
    Refresh,
    FullRefresh,
    NewestCandidates,
    UncheckSameContent,
    Compare,
    About,
};
inline constexpr std::size_t CommandCount = static_cast<std::size_t>(Command::About) + 1;

constexpr std::size_t indexOf(Command command) {
    return static_cast<std::size_t>(command);
}

// A menu's items in order; an empty entry is a separator.
using MenuItem = std::optional<Command>;
using Menu = std::span<const MenuItem>;

inline constexpr MenuItem FileMenu[] = {
    Command::Copy,        Command::Batch,       std::nullopt,         Command::RecentPair1,
    Command::RecentPair2, Command::RecentPair3, Command::RecentPair4, Command::RecentPair5,
    std::nullopt,         Command::XOption,     std::nullopt,         Command::Exit,
};
inline constexpr MenuItem EditMenu[] = {
    Command::NewestCandidates,
    Command::UncheckSameContent,
    std::nullopt,
    Command::Compare,
};
inline constexpr MenuItem SearchMenu[] = {Command::Start, Command::Stop};
inline constexpr MenuItem ViewMenu[] = {
    Command::ToolBar, Command::StatusBar,    std::nullopt, Command::Removable,   Command::Cdrom,
    std::nullopt,     Command::NetworkDrive, std::nullopt, Command::FullRefresh,
};
inline constexpr MenuItem HelpMenu[] = {Command::About};

// The command of a menu's item by its index; nothing for a separator or an index past the menu.
constexpr std::optional<Command> commandAt(Menu menu, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= menu.size())
        return std::nullopt;
    return menu[static_cast<std::size_t>(index)];
}

inline constexpr std::array<Command, 5> RecentPairSlots = {
    Command::RecentPair1, Command::RecentPair2, Command::RecentPair3,
    Command::RecentPair4, Command::RecentPair5,
};

// The toolbar from left to right: each button's command and key; an empty key is a separator.
struct ToolbarButton {
    const char* key = nullptr;
    Command command = Command::Copy;
};
inline constexpr ToolbarButton Toolbar[] = {
    {"Start", Command::Start},        {"Stop", Command::Stop},       {},
    {"Copy", Command::Copy},          {"Bat", Command::Batch},       {},
    {"Drive", Command::NetworkDrive}, {"Refresh", Command::Refresh},
};

// The command a toolbar button's key selects: the key against the six keys, exactly and letter
// case included, in the order Copy, Refresh, Start, Stop, Drive, Bat; the first equal key wins.
inline std::optional<Command> toolbarCommandFor(const QString& key) {
    static constexpr ToolbarButton order[] = {
        {"Copy", Command::Copy}, {"Refresh", Command::Refresh},    {"Start", Command::Start},
        {"Stop", Command::Stop}, {"Drive", Command::NetworkDrive}, {"Bat", Command::Batch},
    };
    for (const ToolbarButton& entry : order) {
        if (key.compare(QLatin1String(entry.key), Qt::CaseSensitive) == 0)
            return entry.command;
    }
    return std::nullopt;
}

} // namespace CommandRouting
