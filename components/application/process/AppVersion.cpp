/*
 * Builds the version text; appVersionText passes the compiled-in numbers to versionText, which
 * alone holds the format.
 */
#include "components/application/process/AppVersion.h"

#include "AppInfo.h"

QString versionText(int major, int minor, int revision) {
    return QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision);
}

QString appVersionText() {
    return versionText(AppInfo::VersionMajor, AppInfo::VersionMinor, AppInfo::VersionRevision);
}
