#pragma once

class QWidget;

// Keeps windows within the screen they open on, whatever the font's dots per inch make of their
// designed sizes: a window larger than the screen's available area is shrunk to it, one that
// would stand partly off it (a stored or inherited position) is moved back onto it.
namespace WindowFit {

// Fits the window, frame and all, in the available area of its screen now.
void fit(QWidget* window);
// From now on every main window and dialog of the application is fitted as it is shown.
void fitEveryWindow();

} // namespace WindowFit
