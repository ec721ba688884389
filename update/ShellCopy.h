#pragma once

#include <QString>

class QWidget;

namespace ShellTools {

// Copies the i-th source to the i-th target with FileCopier, showing its progress and asking
// before a target that is not older is replaced. Each path in a list ends with a NUL, and one
// more NUL ends the list. 0 when every pair was copied; non-zero on any failure or a cancel.
int CopyFiles(const QString& sources, const QString& targets, int flags, QWidget* owner);

} // namespace ShellTools
