#pragma once

#include <QByteArray>
#include <QString>

// The two printed forms of a path and a time. The tab form gives a path as its bytes on disk;
// JSON gives it as text, where each byte that is not part of valid UTF-8 is written as the
// escape \udcXX (U+DC00 + the byte: the form FileNames keeps such bytes in, which Python's
// "surrogateescape" decodes back to the same bytes).
namespace cli {

QByteArray pathBytes(const QString& path);
// A JSON string, quotes included.
QByteArray jsonString(const QString& text);
// ISO 8601 with seconds and the local zone's offset, such as 2024-05-01T12:00:00+09:00.
QString isoTime(qint64 nanosecondsSinceEpoch);

} // namespace cli
