#pragma once

#include "update/batch/PairLines.h"
#include "update/copy/CopyPair.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFileDevice>
#include <QList>
#include <QString>

#include <optional>

// Zelvo.sh, the batch file's counterpart for this system's own shell: "#!/bin/sh" and a header
// comment, then for each pair `cp --preserve=timestamps -u -- 'SOURCE' 'TARGET'` over the paths'
// own bytes, each line run whatever the one before did; then a pause like PAUSE's where standard
// input is a terminal, and the exit status 0 when every cp succeeded, 1 otherwise; LF line ends.
// The XCOPY options are the interpreter's syntax and stay out.
namespace ShellScript {

// The one conversion of a path to the bytes of Zelvo.sh: the name's bytes on disk (FileNames'
// lossless form). Nothing when the text is no such form, since its bytes would name another file.
std::optional<QByteArray> PathBytes(const QString& path);

// The bytes in single quotes, each "'" written as '\''. The shell takes everything between
// single quotes as it is, so this holds for any byte but NUL, which no path holds.
QByteArray Quoted(QByteArrayView bytes);

struct BytePair {
    QByteArray source;
    QByteArray target;
};

// The whole script over paths already in bytes.
QByteArray Script(const QList<BytePair>& pairs);

// The script of the pairs; a pair whose path has no bytes is left out and counted.
PairLines Build(const QList<CopyPair>& pairs);

// "Zelvo.sh"
QString FileName();

// rwxr-xr-x less the user's umask, as a new executable of the user's would get.
QFileDevice::Permissions Permissions();

} // namespace ShellScript
