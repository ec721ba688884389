// The notes a result row carries, as a function of its pair's facts, and the byte comparison
// behind "内容が同じ", over real files.
#include "search/match/RowNotes.h"
#include "search/match/SameContent.h"
#include "support/TempTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

constexpr qint64 kTarget = 1'700'000'000;

RowNotes::PairFacts later(qint64 seconds) {
    RowNotes::PairFacts facts;
    facts.targetSeconds = kTarget;
    facts.foundSeconds = kTarget + seconds;
    facts.searchStartSeconds = kTarget + 10 * 86400;
    return facts;
}

} // namespace

TEST(RowNotesTest, EachNoteAndTheirOrder) {
    struct Case {
        const char* name;
        RowNotes::PairFacts facts;
        const char* text;
    };
    auto with = [](RowNotes::PairFacts f, auto change) {
        change(f);
        return f;
    };
    const Case cases[] = {
        {"plain newer", later(100), ""},
        {"one hour", later(3600), "1時間差"},
        {"two hours", later(7200), "2時間差"},
        {"an hour and a second", later(3601), "1時間差"},
        {"an hour less two seconds", later(3598), "1時間差"},
        {"an hour and three seconds", later(3603), ""},
        {"fourteen hours", later(14 * 3600 + 2), "14時間差"},
        {"fifteen hours", later(15 * 3600), ""},
        {"two seconds, coarse", with(later(2), [](auto& f) { f.coarseTimes = true; }), "2秒以内"},
        {"three seconds, coarse", with(later(3), [](auto& f) { f.coarseTimes = true; }), ""},
        {"two seconds, fine times", later(2), ""},
        {"future", with(later(100), [](auto& f) { f.searchStartSeconds = f.foundSeconds - 301; }),
         "未来の日時"},
        {"five minutes ahead is not future",
         with(later(100), [](auto& f) { f.searchStartSeconds = f.foundSeconds - 300; }), ""},
        {"one candidate is none", with(later(100), [](auto& f) { f.candidates = 1; }), ""},
        {"every note, in order",
         with(later(3600),
              [](auto& f) {
                  f.sameContent = true;
                  f.candidateRank = 2;
                  f.candidates = 3;
                  f.searchStartSeconds = f.foundSeconds - 1000;
                  f.targets = 2;
              }),
         "内容が同じ、候補 2/3、1時間差、未来の日時、同名の比較対象が複数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RowNotes::text(c.facts), QString::fromUtf8(c.text));
    }
}

TEST(SameContentTest, ComparesBytesAndFindsTheFirstDifference) {
    TempTree tree;
    const QByteArray big(300 * 1024, 'x'); // over two reads' worth
    QByteArray changed = big;
    changed[200 * 1024 + 7] = 'y';
    struct Case {
        const char* name;
        QByteArray a, b;
        bool same;
        std::optional<qint64> at;
    };
    const Case cases[] = {
        {"both empty", {}, {}, true, std::nullopt},
        {"equal", big, big, true, std::nullopt},
        {"differ deep in", big, changed, false, 200 * 1024 + 7},
        {"differ at the first byte", "abc", "xbc", false, 0},
        {"a prefix", big, big + "tail", false, big.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SameContent::Outcome got =
            SameContent::compare(tree.file("a", c.a), tree.file("b", c.b));
        EXPECT_TRUE(got.readable);
        EXPECT_EQ(got.same, c.same);
        EXPECT_EQ(got.firstDifference, c.at);
    }
    const SameContent::Outcome gone = SameContent::compare(tree.file("a", "x"), tree.path("none"));
    EXPECT_FALSE(gone.readable);
    EXPECT_FALSE(gone.same);
}

// Only rows whose file holds the bytes of every namesake are handed back; files of other sizes
// are not read.
TEST(ContentCheckTest, HandsBackTheRowsOfEqualBytes) {
    TempTree tree;
    const QString target = tree.dir("target");
    tree.file("target/same.txt", "hello");
    tree.file("target/diff.txt", "hello");
    tree.file("target/size.txt", "hello");
    tree.file("target/both.txt", "one");
    tree.file("target/BOTH.TXT", "two");
    std::vector<ContentCheck::Job> jobs;
    for (const char* name : {"same.txt", "diff.txt", "size.txt"})
        jobs.push_back({RowKey::of(tree.dir("root"), name), {QString::fromUtf8(name)}});
    jobs.push_back({RowKey::of(tree.dir("root"), "both.txt"), {"both.txt", "BOTH.TXT"}});
    tree.file("root/same.txt", "hello");
    tree.file("root/diff.txt", "hellO");
    tree.file("root/size.txt", "hello!");
    tree.file("root/both.txt", "one");

    ContentCheck check(target, std::move(jobs));
    QSignalSpy same(&check, &ContentCheck::Same);
    QSignalSpy finished(&check, &ContentCheck::Finished);
    check.start();
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_EQ(same.size(), 1);
    const auto keys = same.at(0).at(0).value<QList<RowKey>>();
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].name, "same.txt");
}

// A stopped check sends nothing more, even what its thread had queued before the stop.
TEST(ContentCheckTest, NoSignalAfterStop) {
    TempTree tree;
    std::vector<ContentCheck::Job> jobs;
    for (int i = 0; i < 2000; ++i) {
        const QString name = QString("f%1").arg(i);
        tree.file("target/" + name, "same");
        tree.file("root/" + name, "same");
        jobs.push_back({RowKey::of(tree.path("root"), name), {name}});
    }
    ContentCheck check(tree.path("target"), std::move(jobs));
    QSignalSpy same(&check, &ContentCheck::Same);
    QSignalSpy finished(&check, &ContentCheck::Finished);
    check.start();
    QElapsedTimer waited;
    waited.start();
    while (check.isRunning() && waited.elapsed() < 5000)
        QThread::msleep(1); // let its thread queue batches that the stop must drop
    check.stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(same.size(), 0);
    EXPECT_EQ(finished.size(), 0);
}
