#pragma once

#include <QByteArray>
#include <QString>

// What a batch file writer made of the copy pairs: the file's bytes, and the pairs it had to
// leave out because a path or the line cannot be written in that file.
struct PairLines {
    QByteArray bytes;
    qsizetype leftOut = 0;
    QString firstLeftOut; // the path that kept the first one out
};
