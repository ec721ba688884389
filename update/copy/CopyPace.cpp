/*
 * Works out the average speed and the time left from the totals so far, and puts sizes, speed and
 * time into Japanese text; until the figures are known, both pace texts are empty.
 */
#include "update/copy/CopyPace.h"

#include <cmath>

namespace {

constexpr qint64 kFirstMs = 1000;

} // namespace

QString ByteCountText(qint64 bytes) {
    if (bytes < 1024)
        return QStringLiteral("%1 バイト").arg(bytes);
    static constexpr const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    // Stops at the last unit, so larger values stay in TB; 1536 bytes give 1.5 KB.
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1String(units[unit]));
}

CopyPace CopyPace::of(qint64 elapsedMs, qint64 bytesDone, qint64 bytesTotal) {
    CopyPace pace;
    // Too early for a steady average; this also keeps both divisions below from dividing by zero.
    if (elapsedMs < kFirstMs || bytesDone <= 0)
        return pace;
    pace.known = true;
    pace.bytesPerSecond = qint64(double(bytesDone) * 1000 / double(elapsedMs));
    // Not below zero when more was copied than the total foresaw. With 1000 of 2500 bytes done in
    // 3000 ms, 1500 are left: 4.5 seconds, shown as 5.
    const qint64 left = qMax<qint64>(0, bytesTotal - bytesDone);
    // Whole seconds, rounded up, from the same average: left / (done / elapsed).
    pace.secondsLeft =
        qint64(std::ceil(double(left) * double(elapsedMs) / double(bytesDone) / 1000));
    return pace;
}

QString CopyPace::speedText() const {
    return known ? ByteCountText(bytesPerSecond) + QStringLiteral("/秒") : QString();
}

QString CopyPace::timeLeftText() const {
    if (!known)
        return {};
    // 3725 seconds split into 1, 2 and 5; with hours shown, the seconds are dropped.
    const qint64 hours = secondsLeft / 3600;
    const qint64 minutes = secondsLeft / 60 % 60;
    const qint64 seconds = secondsLeft % 60;
    if (hours > 0)
        return QStringLiteral("残り %1 時間 %2 分")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'));
    if (minutes > 0)
        return QStringLiteral("残り %1 分 %2 秒")
            .arg(minutes)
            .arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("残り %1 秒").arg(seconds);
}
