#pragma once

#include <QDateTime>
#include <QString>

// The texts of the result list's size and time columns. Both are made so that the list's text
// order on the column is the order of the values: sizes right-aligned in a fixed field, times
// with four-digit years and two-digit fields.
namespace ResultText {

// Plain decimal bytes, right-aligned in 15 characters with spaces on the left (longer values are
// not cut). Example: 1234 gives eleven spaces followed by 1234.
QString SizeText(qint64 bytes);

// The time as every list shows it (timeText).
QString TimeText(const QDateTime& modified);

// The time texts of many files, the text of TimeText for the local time of each. Made once per
// list of rows: it reads the time zone when made, converts without reading it again, and hands
// consecutive files of the same second one shared text.
class TimeTexts final {
public:
    TimeTexts();

    QString text(qint64 secondsSinceEpoch);

private:
    qint64 m_last = 0;
    QString m_lastText;
};

} // namespace ResultText
