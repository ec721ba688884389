#pragma once

#include <optional>

// What the main window is doing, and a close that was asked for: the one record behind the close,
// the command state and the guards against a second search or copy inside a running one.
enum class Activity { Idle, Searching, Copying };

// Why a close was asked for: only a close through the window frame is questioned.
enum class CloseReason { Frame, Program, System };

struct ActivityState {
    Activity activity = Activity::Idle;
    // A close that was asked for and has not happened yet: it goes ahead as soon as the window
    // is idle. A close by the system stays the system's whatever is asked after it.
    std::optional<CloseReason> close;

    void askClose(CloseReason reason) {
        if (close != CloseReason::System)
            close = reason;
    }
    // The reason of a close that arrives now: the one asked for, else the user's through the frame
    // when the window system sent it, else the program's (close() from code).
    CloseReason closeReasonFor(bool spontaneous) const {
        if (close)
            return *close;
        return spontaneous ? CloseReason::Frame : CloseReason::Program;
    }
};
