// The matching rule's parts without a window: the case-folded index of the target folder, its
// numbering shared with the walk's screen, the target times read once per search, and the
// whole-second modification time.
#include "components/files/paths/FileNames.h"
#include "search/match/SearchMatcher.h"
#include "search/walk/DirWalker.h"
#include "support/TempTree.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

TEST(TargetIndex, FindsNamesakesIgnoringLetterCase) {
    const TargetIndex index("/work/target", {"a.txt", "A.TXT", "ÄÖ.txt", "b.txt", "日本.dat"});
    EXPECT_EQ(index.size(), 5);

    struct Row {
        const char* found;
        QStringList namesakes;
    };
    const Row rows[] = {
        {"a.TXT", {"a.txt", "A.TXT"}}, // both, in the order given
        {"äö.TXT", {"ÄÖ.txt"}},
        {"B.txt", {"b.txt"}},
        {"日本.DAT", {"日本.dat"}},
        {"c.txt", {}},
        {"a.txt.bak", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.found);
        const QStringList* namesakes = index.namesakes(QString::fromUtf8(row.found));
        if (row.namesakes.isEmpty()) {
            EXPECT_EQ(namesakes, nullptr);
        } else {
            ASSERT_NE(namesakes, nullptr);
            EXPECT_EQ(*namesakes, row.namesakes);
        }
    }
}

// The walk hands over the screen's number of a name, which the index must read as the same
// namesakes: names in mixed case, beyond ASCII, and bytes that are not UTF-8.
TEST(TargetIndex, NumbersNamesakesAsTheWalksScreenDoes) {
    const QString cp932 = FileNames::fromBytes("\x83\x5c\x83\x74\x83\x67.txt"); // ソフト.txt
    const QString broken = FileNames::fromBytes("bad\xff.txt");
    const QStringList names = {"b.txt", "a.txt", "A.TXT", "ÄÖ.txt", cp932, broken, "B.TXT", "c"};
    const TargetIndex index("/work/target", names);
    const walk::NameScreen screen(names);
    const QStringList found = {"a.txt", "B.txt",   "äö.TXT", QString::fromUtf8("ソフト.TXT"),
                               broken,  "BAD\xff", "c",      "C",
                               "d.txt"};
    for (const QString& name : found) {
        SCOPED_TRACE(FileNames::displayText(name).toStdString());
        const QByteArray bytes = FileNames::toBytes(name);
        const int number =
            screen.find(std::string_view(bytes.constData(), size_t(bytes.size())), name);
        const TargetIndex::Namesakes* byName = index.find(name);
        EXPECT_EQ(index.group(number), byName);
        EXPECT_EQ(number < 0, byName == nullptr);
    }
    EXPECT_EQ(index.group(-1), nullptr);
    EXPECT_EQ(index.group(int(names.size())), nullptr);
}

// A target folder of thousands of names alike: the screen numbers each one's namesakes as the
// index does, and none of the names that only look like them.
TEST(TargetIndex, NumbersAFullTargetFolderAsTheWalksScreenDoes) {
    constexpr int kNames = 5000;
    QStringList names;
    for (int i = 0; i < kNames; ++i)
        names.append(QString(i % 3 ? "file%1.txt" : "FILE%1.TXT").arg(i));
    names.append("File7.txt"); // a namesake of one before it
    const TargetIndex index("/work/target", names);
    const walk::NameScreen screen(names);
    int raised = 0;
    for (int i = 0; i < 2 * kNames; ++i) {
        const QString found[] = {QString("fILE%1.txt").arg(i), QString("file%1.txt0").arg(i),
                                 QString("file%1.tx").arg(i), QString("ile%1.txt").arg(i)};
        for (const QString& name : found) {
            const QByteArray bytes = FileNames::toBytes(name);
            const int number =
                screen.find(std::string_view(bytes.constData(), size_t(bytes.size())), name);
            const TargetIndex::Namesakes* byName = index.find(name);
            EXPECT_EQ(index.group(number), byName) << name.toStdString();
            raised += number >= 0 ? 1 : 0;
        }
    }
    EXPECT_EQ(raised, kNames);
    EXPECT_EQ(index.find("file7.TXT")->names().size(), 2);
}

// A target time is read once per search: a change during a search is not seen by it, the next
// search sees it, and a target that cannot be read stays so for the search.
TEST(TargetIndex, ReadsEachTargetTimeOncePerSearch) {
    TempTree tree;
    const QString a = tree.file("target/a.txt", {}, TempTree::at(10, 0, 0));
    tree.file("target/A.TXT", {}, TempTree::at(10, 0, 5));
    TargetIndex index(tree.path("target"), {"a.txt", "A.TXT", "gone.txt"});
    const auto times = [&](const QString& name) {
        QList<std::optional<qint64>> out;
        const TargetIndex::Namesakes* namesakes = index.find(name);
        for (qsizetype i = 0; namesakes != nullptr && i < namesakes->names().size(); ++i)
            out.append(index.modifiedOf(*namesakes, i));
        return out;
    };
    const qint64 ten = TempTree::at(10, 0, 0).toSecsSinceEpoch();

    index.beginSearch();
    EXPECT_EQ(times("A.txt"), (QList<std::optional<qint64>>{ten, ten + 5}));
    TempTree::setModified(a, TempTree::at(11, 0, 0));
    EXPECT_EQ(times("a.TXT").value(0), ten) << "read once in this search";
    EXPECT_EQ(times("gone.txt"), (QList<std::optional<qint64>>{std::nullopt}));
    tree.file("target/gone.txt");
    EXPECT_EQ(times("gone.txt"), (QList<std::optional<qint64>>{std::nullopt}));

    index.beginSearch();
    EXPECT_EQ(times("a.txt").value(0), ten + 3600) << "the next search reads it anew";
    EXPECT_TRUE(times("gone.txt").value(0).has_value());
}

// The times the index's thread reads ahead are what the search sees once they have come: a
// target changed after that keeps its time for the search, and each search reads anew.
TEST(TargetIndex, ServesTheTimesReadAhead) {
    TempTree tree;
    QStringList names;
    for (int i = 0; i < 600; ++i) // more than one run of the reader
        names.append(QString("f%1.txt").arg(i));
    for (const QString& name : names)
        tree.file("target/" + name, {}, TempTree::at(10, 0, 0));
    TargetIndex index(tree.path("target"), names);
    const qint64 ten = TempTree::at(10, 0, 0).toSecsSinceEpoch();
    const auto timeOf = [&](const QString& name) { return index.modifiedOf(*index.find(name), 0); };

    for (const int hour : {11, 12}) {
        SCOPED_TRACE(hour);
        index.beginSearch();
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (index.allTimesKnown())
                loop.quit();
        });
        tick.start(1);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        loop.exec();
        ASSERT_TRUE(index.allTimesKnown()) << "the reader's times did not come";
        for (const QString& name : {names.first(), names.last()})
            TempTree::setModified(tree.path("target/" + name), TempTree::at(hour, 0, 0));
        EXPECT_EQ(timeOf(names.first()), hour == 11 ? ten : ten + 3600);
        EXPECT_EQ(timeOf(names.last()), hour == 11 ? ten : ten + 3600);
    }
}

TEST(TargetIndex, JoinsTargetPaths) {
    EXPECT_EQ(TargetIndex("/work/target", {}).targetPath("a.txt"), "/work/target/a.txt");
    EXPECT_EQ(TargetIndex("/", {}).targetPath("a.txt"), "/a.txt");
}

TEST(ModifiedSeconds, IsWholeSecondsThroughLinks) {
    TempTree tree;
    const QString file = tree.file("a.txt");
    // 10:00:00.900 is 10:00:00 at whole seconds.
    const timespec times[2] = {{0, UTIME_OMIT},
                               {time_t(TempTree::at(10, 0, 0).toSecsSinceEpoch()), 900'000'000}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    ASSERT_TRUE(QFile::link(file, tree.path("link.txt")));

    EXPECT_EQ(modifiedSeconds(file), TempTree::at(10, 0, 0).toSecsSinceEpoch());
    EXPECT_EQ(modifiedSeconds(tree.path("link.txt")), TempTree::at(10, 0, 0).toSecsSinceEpoch());
    EXPECT_EQ(modifiedSeconds(tree.path("missing.txt")), std::nullopt);
}

} // namespace
