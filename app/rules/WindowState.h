#pragma once

#include <QString>

// What the main window shows and keeps between runs, in one value: the widgets show it and change
// it through the window's one setter, the commands read it, and the settings table loads and
// stores it whole (WindowSettings).
struct WindowState {
    // The target folder and the search root as the trees last reported them; empty until a tree
    // has reported one. The Folder and Find panels show them.
    QString folderPath;
    QString findPath;
    bool toolBar = false;
    bool statusBar = false;
    // The left edges of the bars in the two panes, in twips: the split the user chose, also where
    // a narrow window clamps the bar for now.
    float hPos1 = 0;
    float hPos2 = 0;
    QString xOption;
    bool removable = false;
    bool cdrom = false;

    friend bool operator==(const WindowState&, const WindowState&) = default;
};
