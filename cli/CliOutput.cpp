/*
 * Turns paths, texts and times into the forms the command line prints. The functions keep no state
 * between calls, and both the raw and the JSON form of a path lean on FileNames for bytes that are
 * not valid UTF-8.
 */
#include "cli/CliOutput.h"

#include "components/files/paths/FileNames.h"

#include <QDateTime>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace cli {

QByteArray pathBytes(const QString& path) {
    return FileNames::toBytes(path);
}

// Plain stretches are converted in one piece, and a character needing an escape ends the stretch.
// For a"b the quote at index 1 flushes a, then \" is added, and the last flush adds b.
QByteArray jsonString(const QString& text) {
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    qsizetype plainFrom = 0;
    const auto flushPlain = [&](qsizetype upTo) {
        if (upTo > plainFrom)
            out += QStringView(text).mid(plainFrom, upTo - plainFrom).toUtf8();
        // Moves past the character at upTo even when the stretch was empty, since the caller
        // writes that one itself.
        plainFrom = upTo + 1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'"' || c == u'\\') {
            flushPlain(i);
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || FileNames::isEscape(text[i])) {
            flushPlain(i);
            switch (c) {
            case u'\n':
                out += "\\n";
                break;
            case u'\t':
                out += "\\t";
                break;
            case u'\r':
                out += "\\r";
                break;
            default:
                out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0')).toLatin1();
            }
        }
    }
    flushPlain(text.size());
    out += '"';
    return out;
}

QString isoTime(qint64 nanosecondsSinceEpoch) {
    // Floor division, so that a time before 1970 with a fraction shows its own second.
    qint64 seconds = nanosecondsSinceEpoch / 1'000'000'000;
    // Division truncates toward zero: -1.5 s gives -1 with a negative remainder, so it is lowered
    // to -2.
    if (nanosecondsSinceEpoch % 1'000'000'000 < 0)
        --seconds;
    // The C library's local time, as QDateTime's is, but read straight: the conversions of a
    // QDateTime in the local zone were most of the time a long list took to print.
    const time_t at = time_t(seconds);
    struct tm local {};
    // Seconds that do not fit time_t, and years without exactly four digits, go to the QDateTime
    // path below.
    if (qint64(at) == seconds && ::localtime_r(&at, &local) != nullptr &&
        local.tm_year + 1900 >= 1000 && local.tm_year + 1900 <= 9999) {
        char text[32];
        const long offset = local.tm_gmtoff;
        int length = int(std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local));
        // An offset of -12600 seconds prints as -03:30: 12600 / 3600 is 3, and 210 minutes % 60 is
        // 30.
        if (offset == 0)
            length += std::snprintf(text + length, sizeof text - size_t(length), "Z");
        else
            length += std::snprintf(text + length, sizeof text - size_t(length), "%c%02ld:%02ld",
                                    offset >= 0 ? '+' : '-', std::labs(offset) / 3600,
                                    std::labs(offset) / 60 % 60);
        return QString::fromLatin1(text, length);
    }
    const QDateTime dateTime = QDateTime::fromSecsSinceEpoch(seconds);
    // Qt::ISODate writes no offset for a plain local time, so the time is first given its fixed
    // one.
    return dateTime.toOffsetFromUtc(dateTime.offsetFromUtc()).toString(Qt::ISODate);
}

} // namespace cli
