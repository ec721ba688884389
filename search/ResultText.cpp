/*
 * Formats byte counts, right-aligned in 15 characters, and times as digits from year to second.
 */
#include "search/ResultText.h"

namespace ResultText {

QString SizeText(qint64 bytes) {
    return QString::number(bytes).rightJustified(15, QLatin1Char(' '));
}

QString TimeText(const QDateTime& modified) {
    return modified.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

} // namespace ResultText
