#pragma once

#include <QString>

#include <functional>

class QWidget;

// Services of the desktop: reaching the running copy, connecting a network location and copying
// files with progress.
namespace ShellTools {

// Asks the running copy to bring its main window of that caption to the front. False when no
// running copy answered.
bool ActivateWindow(const QString& caption);

// The network-location dialog; mounts the location with "gio mount". True when one was mounted.
bool ConnectDrive(QWidget* owner);

// Copies the i-th source to the i-th target. Each path in a list ends with a NUL, and one more NUL
// ends the list. 0 when every pair was copied; non-zero on any failure or a cancel.
int CopyFiles(const QString& sources, const QString& targets, int flags, QWidget* owner);

// Test seams: while set, ConnectDrive returns the handler's answer without a dialog.
using ConnectDriveHandler = std::function<bool(QWidget* owner)>;
void SetConnectDriveHandler(ConnectDriveHandler handler);

} // namespace ShellTools
