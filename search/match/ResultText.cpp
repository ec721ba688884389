/*
 * Formats sizes and times as text of fixed width for ordinary values. TimeTexts writes the digits
 * itself for the usual years, falls back to timeText for the rest, and remembers the last second
 * it converted.
 */
#include "search/match/ResultText.h"

#include "components/files/paths/TimeText.h"

#include <ctime>

namespace ResultText {

QString SizeText(qint64 bytes) {
    return QString::number(bytes).rightJustified(15, QLatin1Char(' '));
}

QString TimeText(const QDateTime& modified) {
    return timeText(modified);
}

namespace {

char* twoDigits(char* at, int value) {
    at[0] = char('0' + value / 10);
    at[1] = char('0' + value % 10);
    return at + 2;
}

} // namespace

TimeTexts::TimeTexts() {
    ::tzset();
}

QString TimeTexts::text(qint64 seconds) {
    // The null check matters on the first call: m_last starts at 0, which is also a valid time.
    if (seconds == m_last && !m_lastText.isNull())
        return m_lastText;
    const time_t at = time_t(seconds);
    struct tm local {};
    // Times before 1970 or after 9999 are left to Qt, as are those the system cannot convert.
    if (seconds >= 0 && ::localtime_r(&at, &local) != nullptr && local.tm_year + 1900 <= 9999) {
        // Exactly the 19 characters of "2024/03/05 07:08:09", with no terminating NUL, so the
        // length is passed on explicitly.
        char text[19];
        const int year = local.tm_year + 1900;
        char* p = twoDigits(text, year / 100);
        p = twoDigits(p, year % 100);
        *p++ = '/';
        p = twoDigits(p, local.tm_mon + 1);
        *p++ = '/';
        p = twoDigits(p, local.tm_mday);
        *p++ = ' ';
        p = twoDigits(p, local.tm_hour);
        *p++ = ':';
        p = twoDigits(p, local.tm_min);
        *p++ = ':';
        twoDigits(p, local.tm_sec);
        m_lastText = QString::fromLatin1(text, sizeof text);
    } else {
        m_lastText = timeText(QDateTime::fromSecsSinceEpoch(seconds));
    }
    m_last = seconds;
    return m_lastText;
}

} // namespace ResultText
