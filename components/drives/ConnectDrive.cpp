/*
 * Opens the network-location dialog, provided the gio program is found, and reports whether a
 * location was mounted. A handler that is set answers before the search for gio, so neither the
 * program nor a dialog is needed then.
 */
#include "components/drives/ConnectDrive.h"

#include "AppInfo.h"
#include "components/application/MessageDialogs.h"
#include "components/drives/ConnectDriveDialog.h"
#include "components/drives/mounts/NetworkLocation.h"

#include <QStandardPaths>

#include <utility>

namespace {

ShellTools::ConnectDriveHandler& connectDriveHandler() {
    static ShellTools::ConnectDriveHandler handler;
    return handler;
}

} // namespace

namespace ShellTools {

bool ConnectDrive(QWidget* owner) {
    if (const ConnectDriveHandler& handler = connectDriveHandler())
        return handler(owner);
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty()) {
        MessageDialogs::Show(owner, NetworkLocation::missingGioMessage(),
                             MessageDialogs::StyleExclamation, QLatin1String(AppInfo::ExeName));
        return false;
    }
    ConnectDriveDialog dialog(owner, gio);
    // The dialog accepts itself only after a successful mount, so Accepted means mounted.
    return dialog.exec() == QDialog::Accepted;
}

void SetConnectDriveHandler(ConnectDriveHandler handler) {
    connectDriveHandler() = std::move(handler);
}

} // namespace ShellTools
