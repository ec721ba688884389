#pragma once

#include <QString>

#include <functional>

class QWidget;

// Services of the desktop: connecting a network location. Reaching the running copy,
// ShellTools::ActivateWindow, belongs to the single instance
// (components/instance/ActivateWindow.h), the copy with its progress dialog, ShellTools::CopyFiles,
// to the folder update (update/ShellCopy.h).
namespace ShellTools {

// The network-location dialog; mounts the location with "gio mount". True when one was mounted.
bool ConnectDrive(QWidget* owner);

// Test seams: while set, ConnectDrive returns the handler's answer without a dialog.
using ConnectDriveHandler = std::function<bool(QWidget* owner)>;
void SetConnectDriveHandler(ConnectDriveHandler handler);

} // namespace ShellTools
