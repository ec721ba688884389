/*
 * Checks the rules that tie toolbar keys and menu places to commands, and those that decide which
 * commands are enabled. The routing tests look keys and menu indexes up and expect either a
 * command or an empty optional. The state tests run tables of inputs through commandEnabled, which
 * gets the command and the inputs as arguments, so no window is needed and the rows don't depend
 * on each other.
 */
#include "app/rules/CommandRouting.h"
#include "app/rules/CommandState.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using CommandRouting::Command;

TEST(CommandRouting, ToolbarKeysCompareExactly) {
    struct Row {
        const char* key;
        std::optional<Command> command;
    };
    // The near misses pin the exact match: "copy" would pass a lookup that ignores case, and "Copy
    // " one that trims.
    const Row rows[] = {
        {"Copy", Command::Copy}, {"Refresh", Command::Refresh},    {"Start", Command::Start},
        {"Stop", Command::Stop}, {"Drive", Command::NetworkDrive}, {"Bat", Command::Batch},
        {"copy", std::nullopt},  {"Copy ", std::nullopt},          {"View", std::nullopt},
        {"", std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CommandRouting::toolbarCommandFor(QString::fromUtf8(row.key)), row.command)
            << '"' << row.key << '"';
    // Each button's own key reaches its own command.
    for (const CommandRouting::ToolbarButton& button : CommandRouting::Toolbar) {
        // A button may have no key; there is then nothing to look up, and the null pointer must
        // not reach the string or the failure message.
        if (button.key != nullptr) {
            EXPECT_EQ(CommandRouting::toolbarCommandFor(QLatin1String(button.key)), button.command)
                << button.key;
        }
    }
}

// Every command has one place in one menu, so its one action is one item; the toolbar's refresh,
// whose availability differs from the View menu's, is a button alone.
TEST(CommandRouting, EachCommandSitsInOneMenuOnce) {
    // A multiset keeps duplicates, so a command placed in two menus counts 2 instead of passing
    // unseen.
    std::multiset<Command> placed;
    for (const CommandRouting::Menu menu : {CommandRouting::Menu(CommandRouting::FileMenu),
                                            CommandRouting::Menu(CommandRouting::EditMenu),
                                            CommandRouting::Menu(CommandRouting::SearchMenu),
                                            CommandRouting::Menu(CommandRouting::ViewMenu),
                                            CommandRouting::Menu(CommandRouting::HelpMenu)}) {
        for (const CommandRouting::MenuItem& item : menu) {
            // An empty item holds a place in the menu but no command.
            if (item)
                placed.insert(*item);
        }
    }
    // Counted by hand for its button; were it also put in a menu, its count would be 2 and the
    // loop below would fail.
    placed.insert(Command::Refresh);
    // The cast needs the commands numbered from 0 without gaps. A new command left out of the
    // menus counts 0 and fails here, with its number printed.
    for (std::size_t i = 0; i < CommandRouting::CommandCount; ++i)
        EXPECT_EQ(placed.count(static_cast<Command>(i)), 1u) << i;
    // Empty items count as places: index 10 of the File menu gives no command, yet Exit comes
    // after it at 11. A negative index gives none either.
    EXPECT_EQ(CommandRouting::commandAt(CommandRouting::FileMenu, 11), Command::Exit);
    EXPECT_EQ(CommandRouting::commandAt(CommandRouting::FileMenu, 10), std::nullopt);
    EXPECT_EQ(CommandRouting::commandAt(CommandRouting::ViewMenu, 9), std::nullopt);
    EXPECT_EQ(CommandRouting::commandAt(CommandRouting::ViewMenu, -1), std::nullopt);
}

TEST(CommandState, FollowsTheActivityAndTheSelection) {
    struct Row {
        const char* name;
        CommandInputs in;
        bool start, stop, copy, refresh, removable;
    };
    // The inputs are the activity, whether a row is selected and whether the target list is being
    // read. That reading turns off Start and Refresh but leaves Copy on.
    const Row rows[] = {
        {"idle, none selected", {Activity::Idle, false, false}, true, false, false, true, true},
        {"idle, a row selected", {Activity::Idle, true, false}, true, false, true, true, true},
        {"idle, the target list reading",
         {Activity::Idle, true, true},
         false,
         false,
         true,
         false,
         true},
        {"searching, a row selected",
         {Activity::Searching, true, false},
         false,
         true,
         false,
         false,
         false},
        {"copying, a row selected",
         {Activity::Copying, true, false},
         false,
         false,
         false,
         false,
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(commandEnabled(Command::Start, row.in), row.start);
        EXPECT_EQ(commandEnabled(Command::Stop, row.in), row.stop);
        EXPECT_EQ(commandEnabled(Command::Copy, row.in), row.copy);
        // Batch has no column of its own: it must follow Copy in each row.
        EXPECT_EQ(commandEnabled(Command::Batch, row.in), row.copy);
        EXPECT_EQ(commandEnabled(Command::Refresh, row.in), row.refresh);
        EXPECT_EQ(commandEnabled(Command::Removable, row.in), row.removable);
        // Never off: the network drive, the other switches, the options, Exit and About.
        // The View menu's full refresh (F5) stays available while the toolbar's waits.
        for (const Command always :
             {Command::NetworkDrive, Command::Cdrom, Command::ToolBar, Command::FullRefresh,
              Command::XOption, Command::Exit, Command::About})
            EXPECT_TRUE(commandEnabled(always, row.in));
    }
}

// The edit commands want rows and no search or copy; the comparison one selected row.
TEST(CommandState, TheEditCommandsFollowTheRowsAndTheOneSelectedRow) {
    struct Row {
        const char* name;
        CommandInputs in;
        bool marks, compare;
    };
    // The last two inputs are whether there are rows and whether exactly one is selected. With two
    // selected the marks stay on and only the comparison goes off. The searching and copying rows
    // keep all the inputs the comparison needs, so only the activity can turn it off.
    const Row rows[] = {
        {"idle, no rows", {Activity::Idle, false, false, false, false}, false, false},
        {"idle, rows, none selected", {Activity::Idle, false, false, true, false}, true, false},
        {"idle, rows, one selected", {Activity::Idle, true, false, true, true}, true, true},
        {"idle, rows, two selected", {Activity::Idle, true, false, true, false}, true, false},
        {"searching", {Activity::Searching, true, false, true, true}, false, false},
        {"copying", {Activity::Copying, true, false, true, true}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(commandEnabled(Command::NewestCandidates, row.in), row.marks);
        EXPECT_EQ(commandEnabled(Command::UncheckSameContent, row.in), row.marks);
        EXPECT_EQ(commandEnabled(Command::Compare, row.in), row.compare);
    }
}

} // namespace
