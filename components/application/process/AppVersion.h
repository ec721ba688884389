#pragma once

#include <QString>

// How the program names its version: "Version 6.0.71", each number in plain decimal.
QString versionText(int major, int minor, int revision);

// The version of this build, from the project's version.
QString appVersionText();
