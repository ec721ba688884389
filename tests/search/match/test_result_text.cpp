#include "search/match/ResultText.h"

#include <QDate>
#include <QTime>

#include <gtest/gtest.h>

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

} // namespace
