#pragma once

#include <QDateTime>
#include <QString>

// How every list, message and confirmation shows a time: "yyyy/MM/dd HH:mm:ss", four-digit year
// and two-digit fields, so that text order is time order; the time as given (local time for a
// file's modification time).
inline QString timeText(const QDateTime& time) {
    return time.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}
