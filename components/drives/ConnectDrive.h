#pragma once

#include <QString>

#include <functional>

class QWidget;

// ShellTools' network drive: the dialog that mounts a network location. The other services of
// ShellTools are the single instance's ActivateWindow (components/instance/ActivateWindow.h) and
// the folder update's CopyFiles (update/ShellCopy.h).
namespace ShellTools {

// The network-location dialog; mounts the location with "gio mount". True when one was mounted.
bool ConnectDrive(QWidget* owner);

// Test seams: while set, ConnectDrive returns the handler's answer without a dialog.
using ConnectDriveHandler = std::function<bool(QWidget* owner)>;
void SetConnectDriveHandler(ConnectDriveHandler handler);

} // namespace ShellTools
