#pragma once

#include "update/copy/CopyLists.h"

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The batch file for the Windows command interpreter: one XCOPY line per pair of a checked row
// and its namesake of exactly the same spelling, then PAUSE, in code page 932 with CR LF after
// every line, each path in the form the interpreter resolves here ("Z:" and "\" for "/"). Bat
// writes it together with Zelvo.sh (ShellScript.h). Widget-free, so that every rule here is
// reached by a test without a window.
namespace BatchFile {

struct Pair {
    QString source;
    QString target;
};

// Pairs by name with letter case counting (Zelvo.bat's), or ignoring it as the copy pairs them
// (Zelvo.sh's), in row order.
QList<Pair> MatchPairs(const QList<ResultRowData>& rows, const QStringList& targetNames,
                       const QString& folder, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive);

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

struct Content {
    QByteArray bytes;
    // Pairs left out because a path or the line cannot be written; the first such path.
    qsizetype leftOut = 0;
    QString firstLeftOut;
    // The option text cannot be written (a control character or a character without a code).
    bool optionUnwritable = false;
};

Content Build(const QList<Pair>& pairs, const QString& option);

// "Zelvo.bat"
QString FileName();

// A file to write into the desktop folder; permissions, when given, replace the default ones
// and those of an earlier file.
struct OutputFile {
    QString name;
    QByteArray bytes;
    std::optional<QFileDevice::Permissions> permissions;
};

struct WriteResult {
    QString error;       // empty on success
    QString failedPath;  // the file (or folder) that could not be written
    QStringList written; // the files replaced, in order; all of them on success
};

// Writes the files whole into the folder, making the folder when missing. Each file replaces
// its earlier one only once every file is complete, so a full disk or a name that cannot be
// written leaves all earlier files as they were.
WriteResult Write(const QString& folder, const QList<OutputFile>& files);

// What the user is told after an attempt.
struct Outcome {
    bool written = false;
    QString path;
    QString info;    // the Info panel's text
    QString message; // the message box's text
    int style = 0;   // the message box's style
};

// Builds Zelvo.bat and Zelvo.sh and writes them into the desktop folder (empty text: none is
// known).
Outcome Create(const QString& desktopFolder, const QList<Pair>& pairs, const QString& option);
// The same with the copy's pairs for Zelvo.sh (`copyPairs`, letter case ignored) beside the
// case-exact ones for Zelvo.bat, which are among them; the message counts the pairs that only
// the letter case kept out of Zelvo.bat.
Outcome Create(const QString& desktopFolder, const QList<Pair>& pairs, const QList<Pair>& copyPairs,
               const QString& option);

} // namespace BatchFile
