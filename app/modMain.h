#pragma once

// The program's entry point. One copy runs per user: a later start hands the caption of the main
// window to the running copy, which brings that window to the front, and ends without opening any
// window. Otherwise the title window shows while the main window loads.
//
// Without a display (no DISPLAY, no WAYLAND_DISPLAY and no QT_QPA_PLATFORM) it says so in one
// line and ends with 1. In builds made with the tests (BUILD_TESTING), two environment switches
// serve the tests and benchmarks:
//   ZELVO_EXIT_AFTER_PAINT=1        once the main window has been painted, print
//                                   "painted <steady clock in ns>" and exit 0, storing nothing;
//   ZELVO_TEST_REPORT_ACTIVATION=1  print "ready" once the main window is up, and
//                                   "activated: <caption>" whenever a later start brings it up.
int Main(int argc, char** argv);

// True when Qt has a display to open: a display is named or a platform is chosen explicitly.
bool displayNamed();
