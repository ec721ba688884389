#pragma once

#include <QString>

// The second start's side of the single instance: it reaches the running copy over the socket
// SingleInstance listens on.
namespace ShellTools {

// Asks the running copy to bring its main window of that caption to the front. False when no
// running copy answered.
bool ActivateWindow(const QString& caption);

} // namespace ShellTools
