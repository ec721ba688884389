#pragma once

#include <QString>
#include <QtGlobal>

// "512 バイト", "1.5 KB", "12.3 MB", "1.2 GB": a byte count as the progress shows it.
QString ByteCountText(qint64 bytes);

// How fast a copy goes and when it will be done, from the bytes written since it started: the
// average over the whole copy, which a short stall or burst does not throw about. Nothing is
// said in the first second, nor before a byte was written.
struct CopyPace {
    bool known = false;
    qint64 bytesPerSecond = 0;
    qint64 secondsLeft = 0; // rounded up: a copy under way is never "0 秒" from its end

    static CopyPace of(qint64 elapsedMs, qint64 bytesDone, qint64 bytesTotal);

    // "12.3 MB/秒"; empty while unknown.
    QString speedText() const;
    // "残り 8 秒", "残り 2 分 05 秒", "残り 1 時間 02 分"; empty while unknown.
    QString timeLeftText() const;
};
