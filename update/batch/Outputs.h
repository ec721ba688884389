#pragma once

#include "update/copy/CopyPair.h"

#include <QByteArray>
#include <QFileDevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The batch files of a folder update, side by side: Zelvo.bat for the Windows command interpreter
// (BatchFile) and Zelvo.sh for this system's shell (ShellScript), written together into the
// desktop folder, and what the user is told after the attempt. Neither writer knows the other.
namespace Outputs {

// How a message is to be taken; the message box turns it into its style.
enum class Severity { Information, Warning };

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
    Severity severity = Severity::Warning;
};

// Builds Zelvo.bat and Zelvo.sh and writes them into the desktop folder (empty text: none is
// known).
Outcome Create(const QString& desktopFolder, const QList<CopyPair>& pairs, const QString& option);
// The same with the copy's pairs for Zelvo.sh (`copyPairs`, letter case ignored) beside the
// case-exact ones for Zelvo.bat, which are among them; the message counts the pairs that only
// the letter case kept out of Zelvo.bat.
Outcome Create(const QString& desktopFolder, const QList<CopyPair>& pairs,
               const QList<CopyPair>& copyPairs, const QString& option);

} // namespace Outputs
