#include "components/files/paths/TimeText.h"
#include "search/match/ResultText.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

QString spaces(int n) {
    return QString(n, QLatin1Char(' '));
}

TEST(ResultText, SizeTextIsRightAlignedIn15Characters) {
    struct Row {
        qint64 bytes;
        QString text;
    };
    const Row rows[] = {
        {0, spaces(14) + "0"},
        {1234, spaces(11) + "1234"},
        {2147483647, spaces(5) + "2147483647"},
        {2147483648LL, spaces(5) + "2147483648"}, // 2 GiB and more stay positive
        {5LL << 30, spaces(5) + "5368709120"},
        {999999999999999LL, "999999999999999"},
        {10000000000000000LL, "10000000000000000"}, // longer values are not cut
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bytes);
        EXPECT_EQ(ResultText::SizeText(row.bytes), row.text);
    }
}

TEST(ResultText, TimeTextHasFixedFields) {
    EXPECT_EQ(ResultText::TimeText(QDateTime(QDate(2000, 12, 31), QTime(23, 59, 58))),
              "2000/12/31 23:59:58");
    EXPECT_EQ(ResultText::TimeText(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5))),
              "2024/01/02 03:04:05");
}

// The fast texts of many times give what Qt's local time gives, also around the changes of a zone
// with summer time, before 1970, past 2038 and at the end of year 9999, and follow the zone set
// when the texts are made.
TEST(ResultText, TimeTextsAreQtsLocalTimes) {
    const QByteArray savedZone = qgetenv("TZ");
    struct Zone {
        const char* name;
        QList<qint64> times;
    };
    const Zone zones[] = {
        {"Europe/Berlin",
         {1711846799, 1711846800, 1711850400, 1729987199, 1729990799, 1729990800, 1729994400}},
        {"Asia/Tokyo", {0, 1, 946652399, 946652400, 2147483647, 2147483648LL, 253402300799LL}},
        {"America/St_Johns", {1710048599, 1710048600, 1730609999, 1730610000}},
        {"UTC", {-1, -86400 * 365LL, 253402300800LL, 4102444800LL}},
    };
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.name);
        qputenv("TZ", zone.name);
        ::tzset();
        ResultText::TimeTexts texts;
        for (const qint64 base : zone.times) {
            for (const qint64 at : {base, base, base + 1, base - 3600}) {
                SCOPED_TRACE(at);
                EXPECT_EQ(texts.text(at), timeText(QDateTime::fromSecsSinceEpoch(at)));
            }
        }
    }
    if (savedZone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedZone);
    ::tzset();
}

} // namespace
