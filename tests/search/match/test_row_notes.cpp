// The notes a result row carries, as a function of its pair's facts, and the byte comparison
// behind "内容が同じ", over real files.
#include "components/files/paths/SameContent.h"
#include "search/match/ContentCheck.h"
#include "search/match/RowNotes.h"
#include "support/TempTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A fixed base that the pairs' times are offsets from, so no case depends on the clock.
constexpr qint64 kTarget = 1'700'000'000;

// The namesake is an index into the list of names handed to the check, with -1 for a row that
// belongs to none. The folder is looked up before the record is added, so no other call on the
// store comes between taking the reference and filling it.
void add(RowStore& rows, const QString& folder, const QString& name, int namesake, qint64 seconds) {
    const quint32 at = rows.folderFor(folder, folder);
    RowStore::Record& r = rows.add(name);
    r.folder = at;
    r.namesake = namesake;
    r.foundSeconds = seconds;
}

// The search starts ten days after the target's time, far beyond the largest offset used here (15
// hours), so the note on future times appears only where a case moves the start.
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
    // Takes the facts by value, so a change stays within its own case.
    auto with = [](RowNotes::PairFacts f, auto change) {
        change(f);
        return f;
    };
    // The boundaries come in pairs. A whole number of hours may be off by two seconds: 3598 and
    // 3601 count as one hour, 3603 does not. Fourteen hours still give a note and fifteen do not.
    // A found time 301 seconds past the start of the search is in the future, 300 is not.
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
                  // 1000 seconds is beyond the 300 allowed, so the future note joins the hour note
                  // that the offset of 3600 already gives.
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
    // Byte 204807, well past the start, so the offset reported must count from the beginning of
    // the file and not of the last read.
    changed[200 * 1024 + 7] = 'y';
    struct Case {
        const char* name;
        QByteArray a, b;
        bool same;
        // No value when the contents are equal. When one file is a prefix of the other, it is the
        // length of the shorter, here 307200.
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
    // A file that can't be read is never reported as the same, so callers need not test both flags
    // before trusting equality.
    const SameContent::Outcome gone = SameContent::compare(tree.file("a", "x"), tree.path("none"));
    EXPECT_FALSE(gone.readable);
    EXPECT_FALSE(gone.same);
    // A FIFO in a file's place has no writer: reading it would wait for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(tree.path("fifo")).constData(), 0600), 0);
    EXPECT_FALSE(SameContent::compare(tree.path("fifo"), tree.path("fifo")).readable);
}

// Only rows whose file holds the bytes of every namesake are handed back; files of other sizes
// are not read. The ranks come first: newest first, equal times by path whatever order the rows
// came in.
TEST(ContentCheckTest, RanksCandidatesAndHandsBackTheRowsOfEqualBytes) {
    TempTree tree;
    const QString target = tree.dir("target");
    tree.file("target/same.txt", "hello");
    tree.file("target/diff.txt", "hello");
    tree.file("target/size.txt", "hello");
    // Two namesakes with different contents: the found "one" equals only the first, so its row
    // must not be handed back.
    tree.file("target/both.txt", "one");
    tree.file("target/BOTH.TXT", "two");
    const QString root = tree.dir("root");
    tree.file("root/same.txt", "hello");
    // Same length as the target and different in the last byte, so only reading it can tell them
    // apart.
    tree.file("root/diff.txt", "hellO");
    tree.file("root/size.txt", "hello!");
    tree.file("root/both.txt", "one");
    tree.file("root/x/diff.txt", "hello");
    tree.file("root/y/diff.txt", "hello");
    // The position in this list is the namesake number the rows below carry: 1 stands for
    // diff.txt, 3 for both spellings of both.txt.
    const std::vector<QStringList> names = {
        {"same.txt"}, {"diff.txt"}, {"size.txt"}, {"both.txt", "BOTH.TXT"}};
    RowStore rows;
    add(rows, "/gone", "before.txt", 0, 100); // a row before those given
    add(rows, root + "/y", "diff.txt", 1, 100);
    add(rows, root, "same.txt", 0, 100);
    add(rows, root, "diff.txt", 1, 100);
    add(rows, root, "size.txt", 2, 100);
    add(rows, root, "both.txt", 3, 100);
    add(rows, root + "/x", "diff.txt", 1, 300);
    add(rows, root, "none.txt", -1, 100); // of no search

    ContentCheck check(target, names, rows.view(1));
    // At 500 it would be the newest diff.txt and make four candidates. The expected ranks out of
    // three show that the view keeps the end it had when it was made.
    add(rows, root + "/z", "diff.txt", 1, 500); // after them
    // The spies are attached before the start, so no signal can be missed.
    QSignalSpy ranked(&check, &ContentCheck::Ranked);
    QSignalSpy same(&check, &ContentCheck::Same);
    QSignalSpy finished(&check, &ContentCheck::Finished);
    check.start();
    ASSERT_TRUE(finished.wait(5000));
    ASSERT_EQ(ranked.size(), 1);
    QStringList ranks;
    // Row numbers count from the start of the store and not of the view, which begins at row 1;
    // they can go straight to key().
    for (const ContentCheck::Rank& r : ranked.at(0).at(0).value<QList<ContentCheck::Rank>>())
        ranks.append(QString("%1 %2/%3")
                         .arg(rows.key(r.row).text().mid(root.size() + 1))
                         .arg(r.rank)
                         .arg(r.candidates));
    // x is newest with 300; the other two share 100 and are ordered by path, although the row of y
    // was added first. Names with a single row get no rank.
    EXPECT_EQ(ranks, QStringList({"x/diff.txt 1/3", "diff.txt 2/3", "y/diff.txt 3/3"}));
    QStringList equal;
    // Equal rows may arrive spread over several signals, so all of them are gathered before
    // comparing.
    for (const QVariantList& batch : same)
        for (const qsizetype row : batch.at(0).value<QList<qsizetype>>())
            equal.append(rows.key(row).text().mid(root.size() + 1));
    equal.sort(); // handed back in the rows' order
    EXPECT_EQ(equal, QStringList({"same.txt", "x/diff.txt", "y/diff.txt"}));
}

// A stopped check sends nothing more, even what its thread had queued before the stop.
TEST(ContentCheckTest, NoSignalAfterStop) {
    TempTree tree;
    RowStore rows;
    std::vector<QStringList> names;
    // Every pair is equal, so the check has plenty to report, and each row's namesake is its own
    // index in the names.
    for (int i = 0; i < 2000; ++i) {
        const QString name = QString("f%1").arg(i);
        tree.file("target/" + name, "same");
        tree.file("root/" + name, "same");
        add(rows, tree.path("root"), name, i, 0);
        names.push_back({name});
    }
    ContentCheck check(tree.path("target"), names, rows.view(0));
    QSignalSpy same(&check, &ContentCheck::Same);
    QSignalSpy finished(&check, &ContentCheck::Finished);
    check.start();
    QElapsedTimer waited;
    waited.start();
    // Sleeping here does not run the event loop, so whatever the thread queues stays undelivered
    // until after the stop.
    while (check.isRunning() && waited.elapsed() < 5000)
        QThread::msleep(1); // let its thread queue batches that the stop must drop
    check.stop();
    // Delivers anything still queued; without this the counts below would be zero even if the stop
    // had dropped nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(same.size(), 0);
    EXPECT_EQ(finished.size(), 0);
}
