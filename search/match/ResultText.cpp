#include "search/match/ResultText.h"

#include "components/base/TimeText.h"

namespace ResultText {

QString SizeText(qint64 bytes) {
    return QString::number(bytes).rightJustified(15, QLatin1Char(' '));
}

QString TimeText(const QDateTime& modified) {
    return timeText(modified);
}

} // namespace ResultText
