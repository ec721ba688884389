#pragma once

#include "update/batch/PairLines.h"
#include "update/copy/CopyPair.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The batch file for the Windows command interpreter: one XCOPY line per pair of a checked row
// and its namesake of exactly the same spelling, then PAUSE, in code page 932 with CR LF after
// every line, each path in the form the interpreter resolves here ("Z:" and "\" for "/"). The
// pairs are those of exactly the same spelling (FindPairs with letter case counting). Outputs
// writes it together with Zelvo.sh. Widget-free, so that every rule here is reached by a test
// without a window.
namespace BatchFile {

// The longest command line, CR LF not counted, in bytes. The interpreter takes at most 8,191
// characters; Wine's reads a line in 8,192 bytes and runs the rest as a command of its own, and
// no character takes less than one byte.
inline constexpr qsizetype MaxLineLength = 8191;

// The longest path XCOPY opens, in characters, "Z:" included: MAX_PATH less its NUL. Wine's
// XCOPY finds no longer path, and from a few characters more it misreads its arguments.
inline constexpr qsizetype MaxPathLength = 259;

// True when the interpreter and XCOPY read the absolute path as that very path: no control
// character, none of \ : * ? < > | ", no name ending in "." or " " (folders included), a file
// name that is no device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9, alone or before an
// extension, any letter case) and no more than MaxPathLength characters. A folder of a device's
// name is found as the folder, so it stays.
bool IsInterpreterSafe(const QString& path);

// The one conversion of a path to the bytes of Zelvo.bat: "Z:" and the path with "\" for "/"
// and "%" doubled (the interpreter expands %...% even inside quotes), in code page 932.
// Nothing when the path is not interpreter-safe or has no code page 932 form.
std::optional<QByteArray> PathBytes(const QString& path);

// The text in code page 932, or nothing when any character has no code there (a character that
// would only be written as a look-alike counts as having none). A path component that holds bytes
// which are no UTF-8 (FileNames) is written as those bytes when they are code page 932 text, and
// makes the whole text unwritable otherwise.
std::optional<QByteArray> ToCodePage932(const QString& text);

// The file's content; nothing when the option text cannot be written (a control character or a
// character without a code).
std::optional<PairLines> Build(const QList<CopyPair>& pairs, const QString& option);

// "Zelvo.bat"
QString FileName();

} // namespace BatchFile
