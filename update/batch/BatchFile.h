#pragma once

#include "update/copy/CopyLists.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The batch file for the Windows command interpreter: one XCOPY line per pair of a checked row
// and its namesake of exactly the same spelling, then PAUSE, in code page 932 with CR LF after
// every line. Widget-free, so that every rule here is reached by a test without a window.
namespace BatchFile {

struct Pair {
    QString source;
    QString target;
};

// Pairs by name with letter case counting, in row order.
QList<Pair> MatchPairs(const QList<ResultRowData>& rows, const QStringList& targetNames,
                       const QString& folder);

// The command line of one pair, before encoding. A "%" in a path is doubled: the interpreter
// expands %...% even inside quotes. The option text follows " /D " unchanged.
QString CommandLine(const Pair& pair, const QString& option);

// The text in code page 932, or nothing when any character has no code there (a character that
// would only be written as a look-alike counts as having none). A path component that holds bytes
// which are no UTF-8 (FileNames) is written as those bytes when they are code page 932 text, and
// makes the whole text unwritable otherwise.
std::optional<QByteArray> ToCodePage932(const QString& text);

// True when the path can stand between the quotes of a command line as it is.
bool IsWritablePath(const QString& path);

struct Content {
    QByteArray bytes;
    // Pairs left out because a path cannot be written; the first such path.
    qsizetype leftOut = 0;
    QString firstLeftOut;
    // The option text cannot be written (a line break or a character without a code): no file.
    bool optionUnwritable = false;
};

Content Build(const QList<Pair>& pairs, const QString& option);

// "Zelvo.bat"
QString FileName();

// Writes the file whole into the folder, making the folder when missing; an earlier file is
// replaced only once the new one is complete. Empty text on success, else the reason.
QString Write(const QString& folder, const QByteArray& bytes);

// What the user is told after an attempt.
struct Outcome {
    bool written = false;
    QString path;
    QString info;    // the Info panel's text
    QString message; // the message box's text
    int style = 0;   // the message box's style
};

// Builds and writes the file into the desktop folder (empty text: none is known).
Outcome Create(const QString& desktopFolder, const QList<Pair>& pairs, const QString& option);

} // namespace BatchFile
