// The copy's speed and time left, from the bytes written and the time since the start.
#include "update/copy/CopyPace.h"

#include <gtest/gtest.h>

// The unit changes at 1024, so 1023 is still a plain count, and a scaled number keeps one decimal:
// 1536 / 1024 gives 1.5 KB.
TEST(CopyPace, ByteCounts) {
    EXPECT_EQ(ByteCountText(0), "0 バイト");
    EXPECT_EQ(ByteCountText(1023), "1023 バイト");
    EXPECT_EQ(ByteCountText(1536), "1.5 KB");
    EXPECT_EQ(ByteCountText(200ll << 20), "200.0 MB");
    // 3 << 30 does not fit a 32-bit int, hence the long long literals.
    EXPECT_EQ(ByteCountText(3ll << 30), "3.0 GB");
}

TEST(CopyPace, SpeedAndTimeLeftFromTheAverageSinceTheStart) {
    constexpr qint64 MiB = 1 << 20;
    struct Row {
        const char* name;
        qint64 elapsedMs, done, total;
        const char* speed;
        const char* left;
    };
    // The time left is the rest divided by the average speed, rounded up: 125 MiB at 1 MiB a
    // second is 125 s, or 2 minutes 05, and 1 MiB at 15 MiB a second counts as 1 s.
    const Row rows[] = {
        {"nothing said in the first second", 999, 50 * MiB, 100 * MiB, "", ""},
        {"nor before a byte was written", 5000, 0, 100 * MiB, "", ""},
        {"half done in a second", 1000, 50 * MiB, 100 * MiB, "50.0 MB/秒", "残り 1 秒"},
        {"a part second left counts as one", 2000, 30 * MiB, 31 * MiB, "15.0 MB/秒", "残り 1 秒"},
        {"minutes with two-digit seconds", 10000, 10 * MiB, 135 * MiB, "1.0 MB/秒",
         "残り 2 分 05 秒"},
        {"hours with two-digit minutes", 1000, 1024, 1024 * 3720LL + 1024, "1.0 KB/秒",
         "残り 1 時間 02 分"},
        {"slow: bytes a second", 4000, 2000, 4000, "500 バイト/秒", "残り 4 秒"},
        {"done", 3000, 9 * MiB, 9 * MiB, "3.0 MB/秒", "残り 0 秒"},
        {"more written than planned (a file grew)", 1000, 12 * MiB, 10 * MiB, "12.0 MB/秒",
         "残り 0 秒"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CopyPace pace = CopyPace::of(row.elapsedMs, row.done, row.total);
        // An empty speed in a row stands for an unknown pace, where both texts have to be empty.
        EXPECT_EQ(pace.known, *row.speed != '\0');
        EXPECT_EQ(pace.speedText(), QString::fromUtf8(row.speed));
        EXPECT_EQ(pace.timeLeftText(), QString::fromUtf8(row.left));
    }
}
