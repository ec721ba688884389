#pragma once

// What a start reports for the tests and benchmarks that watch the program from outside. The
// program itself passes none; tests/support/ProbedMain.cpp builds the same program with them.
struct StartProbes {
    // Once the main window has been painted, print "painted <steady clock in ns>" and exit 0,
    // storing nothing.
    bool exitAfterPaint = false;
    // With exitAfterPaint, first print "frame <x> <y> <width> <height> in <x> <y> <width>
    // <height> at <ratio>": the main window's frame and the available area of its screen, in
    // device-independent pixels, and the screen's device pixels per such pixel.
    bool reportGeometry = false;
    // Print "ready" once the main window is up, and "activated: <caption>" whenever a later start
    // brings it up.
    bool reportActivation = false;
    // Print "phase <step> <steady clock in ns> <CPU time of the window's thread in ns>" as the
    // start passes each step: "application" (the application object made), "title" (the title
    // window painted), "made" (the main window made), "loaded" (its load sequence done) and, with
    // exitAfterPaint, "painted", for the start-up benchmark's account of where the time goes.
    bool reportPhases = false;
};

// The program's entry point. One copy runs per user: a later start hands the caption of the main
// window to the running copy, which brings that window to the front, and ends without opening any
// window. Otherwise the title window shows while the main window loads.
//
// Without a display (no DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM) it says so in one
// line and ends with 1.
int Main(int argc, char** argv, StartProbes probes = {});

// True when Qt has a display to open: a display is named or a platform is chosen explicitly.
bool displayNamed();
