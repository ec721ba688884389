#pragma once

#include "app/rules/ActivityState.h"
#include "app/rules/CommandRouting.h"

// Which commands are available: the one rule behind every action, menu item and toolbar button
// alike, so that a shortcut follows the selection as the button beside it does.
struct CommandInputs {
    Activity activity = Activity::Idle;
    bool rowSelected = false;    // a result row is selected (check marks play no part)
    bool listingTargets = false; // the target list is reading its folder
    bool hasRows = false;        // the result list has rows
    bool oneRowSelected = false; // exactly one result row is selected

    friend bool operator==(const CommandInputs&, const CommandInputs&) = default;
};

constexpr bool commandEnabled(CommandRouting::Command command, const CommandInputs& in) {
    using CommandRouting::Command;
    const bool idle = in.activity == Activity::Idle;
    switch (command) {
    case Command::Start:
    case Command::Refresh:
        return idle && !in.listingTargets;
    case Command::Stop:
        return in.activity == Activity::Searching;
    case Command::Copy:
    case Command::Batch:
        return idle && in.rowSelected;
    case Command::Removable:
        return in.activity != Activity::Searching;
    case Command::NewestCandidates:
    case Command::UncheckSameContent:
        return idle && in.hasRows;
    case Command::Compare:
        return idle && in.oneRowSelected;
    default:
        return true;
    }
}
