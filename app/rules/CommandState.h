#pragma once

// Which toolbar commands are available: the one rule behind the toolbar buttons.
struct CommandState {
    bool start = false;
    bool stop = false;
    bool copy = false;
    bool bat = false;
    bool refresh = false;
    // The Drive button is never disabled.
    static constexpr bool drive = true;

    friend bool operator==(const CommandState&, const CommandState&) = default;
};

constexpr CommandState commandStateFor(bool searching, bool rowSelected) {
    if (searching)
        return {.start = false, .stop = true, .copy = false, .bat = false, .refresh = false};
    return {.start = true, .stop = false, .copy = rowSelected, .bat = rowSelected, .refresh = true};
}
