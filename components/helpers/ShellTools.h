#pragma once

#include <QString>

#include <functional>

class QWidget;

// Services of the desktop: reaching the running copy and connecting a network location. The copy
// with its progress dialog, ShellTools::CopyFiles, belongs to the folder update:
// update/ShellCopy.h.
namespace ShellTools {

// Asks the running copy to bring its main window of that caption to the front. False when no
// running copy answered.
bool ActivateWindow(const QString& caption);

// The network-location dialog; mounts the location with "gio mount". True when one was mounted.
bool ConnectDrive(QWidget* owner);

// Test seams: while set, ConnectDrive returns the handler's answer without a dialog.
using ConnectDriveHandler = std::function<bool(QWidget* owner)>;
void SetConnectDriveHandler(ConnectDriveHandler handler);

} // namespace ShellTools
