// The result list on real files: what a row holds, the size and time texts, the columns, sorting
// by a header click, the click signals, and emptying the rows and the image lists.
#include "components/files/FileInfo.h"
#include "components/geometry/WidgetTwips.h"
#include "search/ResultList.h"
#include "search/ResultModel.h"
#include "search/match/ResultText.h"
#include "support/CutRecorder.h"
#include "support/Mouse.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>
#include <map>
#include <numeric>
#include <ostream>

void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

QString spaces(int n) {
    return QString(n, QLatin1Char(' '));
}

void showNow(QWidget& widget, int width, int height) {
    widget.resize(width, height);
    widget.show();
    QApplication::processEvents();
}

class ResultListTest : public ::testing::Test {
protected:
    ResultListTest() {
        QObject::connect(&list, &ResultList::RowAdded,
                         [this](qsizetype rows) { count = QString::number(rows); });
    }

    // A file of that many bytes; each call one second later than the one before.
    QString file(const QString& relative, qsizetype bytes = 0) {
        return tree.file(relative, QByteArray(bytes, 'x'), TempTree::at(10, 0, m_second++));
    }
    QStringList texts() const {
        QStringList out;
        for (qsizetype i = 0; i < list.rowCount(); ++i)
            out.append(list.rowText(i));
        return out;
    }

    TempTree tree;
    QString count; // as the last RowAdded gave it
    ResultList list;

private:
    int m_second = 1;
};

TEST_F(ResultListTest, AddResultRowFillsACheckedRowWithItsOwnPictures) {
    const QString first = file("dir/a.txt", 1234);
    ASSERT_TRUE(list.AddResultRow(first, "a.txt"));
    ASSERT_EQ(list.rowCount(), 1);
    EXPECT_EQ(list.rowKey(0), first);
    EXPECT_EQ(list.rowText(0), "a.txt");
    EXPECT_EQ(list.subItemText(0, 1), tree.path("dir"));
    EXPECT_EQ(list.subItemText(0, 2), spaces(11) + "1234");
    FileInfo info;
    ASSERT_TRUE(info.SetFile(first));
    EXPECT_EQ(list.subItemText(0, 3), info.TypeText());
    EXPECT_EQ(list.subItemText(0, 4), "2024/05/01 10:00:01");
    EXPECT_TRUE(list.isChecked(0));
    EXPECT_EQ(count, "1");

    const QString second = file("dir/B.TXT");
    ASSERT_TRUE(list.AddResultRow(second, "B.TXT"));
    EXPECT_EQ(count, "2");
    EXPECT_EQ(list.largeIconOf(0), 0);
    EXPECT_EQ(list.smallIconOf(0), 0);
    EXPECT_EQ(list.largeIconOf(1), 1);
    EXPECT_EQ(list.smallIconOf(1), 1);
    EXPECT_EQ(list.largeImageCount(), 2);
    EXPECT_EQ(list.smallImageCount(), 2);
    EXPECT_TRUE(list.imagesAttached());

    // A taken key leaves the first row and the old count.
    EXPECT_FALSE(list.AddResultRow(first, "other"));
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(list.rowText(0), "a.txt");
    EXPECT_EQ(count, "2");

    // A file that cannot be described gives no row.
    EXPECT_FALSE(list.AddResultRow(tree.path("dir/gone.txt"), "gone.txt"));
    EXPECT_EQ(list.rowCount(), 2);
    EXPECT_EQ(count, "2");
}

TEST_F(ResultListTest, SizesOf2GiBAndMoreShowAsTheyAre) {
    const QString big = file("big.bin");
    QFile f(big);
    ASSERT_TRUE(f.resize(3LL << 30)); // sparse: no disk space taken
    ASSERT_TRUE(list.AddResultRow(big, "big.bin"));
    EXPECT_EQ(list.subItemText(0, 2), spaces(5) + "3221225472");
}

TEST_F(ResultListTest, SixColumnsWithTheirHeadersWidthsAndAlignment) {
    struct Column {
        const char* header;
        int twips;
        Qt::Alignment horizontal;
    };
    const Column columns[] = {{"名前", 1440, Qt::AlignLeft},     {"パス", 3000, Qt::AlignLeft},
                              {"サイズ", 1440, Qt::AlignRight},  {"種類", 1440, Qt::AlignLeft},
                              {"更新日時", 1440, Qt::AlignLeft}, {"注記", 2400, Qt::AlignLeft}};
    ASSERT_TRUE(list.AddResultRow(file("a.txt", 5), "a.txt"));
    QAbstractItemModel* model = list.model();
    ASSERT_EQ(model->columnCount(), 6);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(columns[i].header);
        EXPECT_EQ(model->headerData(i, Qt::Horizontal).toString(), columns[i].header);
        EXPECT_EQ(list.header()->sectionSize(i), Twips::toPixels(columns[i].twips, &list));
        const auto cell = Qt::Alignment(model->index(0, i).data(Qt::TextAlignmentRole).toInt());
        EXPECT_EQ(cell & Qt::AlignHorizontal_Mask, columns[i].horizontal);
    }
    EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(ResultListTest, AHeaderClickSortsOnceAndFlipsTheOneDirection) {
    for (const auto& [name, bytes] :
         {std::pair{"c.txt", 10000}, {"A.txt", 999}, {"b.txt", 1000}, {"d.txt", 0}})
        ASSERT_TRUE(list.AddResultRow(file(name, bytes), name));
    list.selectionModel()->select(list.model()->index(1, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);

    list.ColumnClick(2); // "サイズ": the first click sorts ascending
    EXPECT_EQ(texts(), (QStringList{"d.txt", "A.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(list.sortKey(), 2);
    EXPECT_EQ(list.sortOrder(), Qt::AscendingOrder);
    EXPECT_TRUE(list.isRowSelected(1)) << "the selection follows its row (A.txt)";
    EXPECT_FALSE(list.isRowSelected(0));

    list.ColumnClick(2);
    EXPECT_EQ(texts(), (QStringList{"c.txt", "b.txt", "A.txt", "d.txt"}));

    // "名前" after "サイズ": the opposite direction of the size sort, letter case ignored.
    list.ColumnClick(0);
    EXPECT_EQ(list.sortOrder(), Qt::AscendingOrder);
    EXPECT_EQ(texts(), (QStringList{"A.txt", "b.txt", "c.txt", "d.txt"}));

    // Rows added after a click arrive at the end; the next click (reversing) orders them.
    ASSERT_TRUE(list.AddResultRow(file("0.txt", 1), "0.txt"));
    EXPECT_EQ(texts().last(), "0.txt");
    list.ColumnClick(0);
    EXPECT_EQ(texts(), (QStringList{"d.txt", "c.txt", "b.txt", "A.txt", "0.txt"}));

    // The header reaches ColumnClick: "更新日時" ascending is the order the files were made.
    showNow(list, 900, 300);
    QHeaderView* header = list.header();
    click(header->viewport(), QPoint(header->sectionViewportPosition(4) + 5, header->height() / 2));
    EXPECT_EQ(list.sortKey(), 4);
    EXPECT_EQ(texts(), (QStringList{"c.txt", "A.txt", "b.txt", "d.txt", "0.txt"}));
}

// Names and folders whose order letter case ignored is not their plain order: a sort by either
// column keeps the order of one stable sort with Qt's case-insensitive compare, both ways.
TEST_F(ResultListTest, NamesAndPathsSortAsQtsCaseInsensitiveCompare) {
    const QStringList names = {"b.txt",      "README",     "readme", "ReadMe", "straße", "STRASSE",
                               "ΣΟΦΟΣ",      "σοφος",      "İi",     "ıI",     "Ｆile",  "ｆILE",
                               "\U00010400", "\U00010428", "_a",     "a",      "Z",      "z"};
    const QStringList folders = {"/R/Σ", "/r/σ", "/r/ς", "/R", "/Ａ", "/a"};
    const auto fill = [&] {
        list.removeAllRows();
        for (qsizetype i = 0; i < names.size(); ++i)
            ASSERT_TRUE(list.AddFoundFile(folders[i % folders.size()], names[i], FileDetails{}));
    };
    // A row as the column shows it, then its name, which tells rows of one folder apart.
    const auto shown = [this](int c) {
        QStringList out;
        for (qsizetype i = 0; i < list.rowCount(); ++i)
            out.append((c == 0 ? QString() : list.subItemText(i, c)) + "|" + list.rowText(i));
        return out;
    };
    for (const int c : {ResultModel::Name, ResultModel::Path}) {
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(std::to_string(c) + (order == Qt::AscendingOrder ? " up" : " down"));
            if (list.sortOrder() == order)
                list.ColumnClick(c); // the click to come reverses the direction
            fill();
            QStringList expected = shown(c);
            const auto key = [c](const QString& row) {
                return c == 0 ? row.section(u'|', 1) : row.section(u'|', 0, 0);
            };
            std::stable_sort(
                expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
                    const int cmp = QString::compare(key(a), key(b), Qt::CaseInsensitive);
                    return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
                });
            list.ColumnClick(c);
            ASSERT_EQ(list.sortOrder(), order);
            EXPECT_EQ(shown(c), expected);
        }
    }
}

// Times sort by their texts, as the list shows them in its zone: where the clock went back an
// hour, a later time can read earlier; a time of a year past 9999 reads otherwise.
TEST_F(ResultListTest, TimesSortByTheirTexts) {
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Berlin");
    struct Case {
        const char* name;
        std::vector<qint64> seconds;
        bool otherThanBySeconds; // the texts' order is not the times' own
    };
    // 2024-10-27 00:30, 01:10 and 02:00 UTC read 02:30 CEST, 02:10 CET and 03:00 CET.
    const Case cases[] = {
        {"the clock put back", {1729989000, 1729994400, 1729991400, 1729989000, 1729987199}, true},
        {"a year past 9999", {1729989000, 253402300800, 1729991400, 0, 1729987199}, false},
    };
    for (const Case& c : cases) {
        for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            SCOPED_TRACE(std::string(c.name) + (order == Qt::AscendingOrder ? " up" : " down"));
            if (list.sortOrder() == order)
                list.ColumnClick(ResultModel::Modified);
            list.removeAllRows(); // the rows to come read their times in the zone set now
            for (size_t i = 0; i < c.seconds.size(); ++i)
                ASSERT_TRUE(list.AddFoundFile("/t", QString("%1.txt").arg(i),
                                              FileDetails{0, c.seconds[i], false}));
            QStringList expected;
            for (qsizetype i = 0; i < list.rowCount(); ++i)
                expected.append(list.subItemText(i, ResultModel::Modified) + "|" + list.rowText(i));
            std::stable_sort(
                expected.begin(), expected.end(), [&](const QString& a, const QString& b) {
                    const int cmp = QString::compare(a.section(u'|', 0, 0), b.section(u'|', 0, 0),
                                                     Qt::CaseInsensitive);
                    return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
                });
            if (c.otherThanBySeconds) {
                std::vector<size_t> bySeconds(c.seconds.size());
                std::iota(bySeconds.begin(), bySeconds.end(), size_t(0));
                std::stable_sort(bySeconds.begin(), bySeconds.end(), [&](size_t a, size_t b) {
                    return order == Qt::AscendingOrder ? c.seconds[a] < c.seconds[b]
                                                       : c.seconds[b] < c.seconds[a];
                });
                QStringList names;
                for (const size_t i : bySeconds)
                    names.append(QString("%1.txt").arg(i));
                QStringList expectedNames;
                for (const QString& row : expected)
                    expectedNames.append(row.section(u'|', 1));
                EXPECT_NE(expectedNames, names) << "no fold of the clock here: is tzdata there?";
            }
            list.ColumnClick(ResultModel::Modified);
            QStringList shown;
            for (qsizetype i = 0; i < list.rowCount(); ++i)
                shown.append(list.subItemText(i, ResultModel::Modified) + "|" + list.rowText(i));
            EXPECT_EQ(shown, expected);
        }
    }
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    ::tzset();
}

TEST_F(ResultListTest, TheArrowShowsTheColumnAndDirectionOfEveryHeaderClick) {
    for (const char* name : {"a.txt", "b.txt"})
        ASSERT_TRUE(list.AddResultRow(file(name), name));
    showNow(list, 900, 300);
    QHeaderView* header = list.header();
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), -1) << "no arrow before the first sort";

    struct Click {
        int column;
        Qt::SortOrder order;
    };
    // One direction for the whole list, reversed by every click whichever the column.
    const Click clicks[] = {{2, Qt::AscendingOrder},
                            {2, Qt::DescendingOrder},
                            {0, Qt::AscendingOrder},
                            {4, Qt::DescendingOrder},
                            {1, Qt::AscendingOrder}};
    for (const Click& c : clicks) {
        click(header->viewport(),
              QPoint(header->sectionViewportPosition(c.column) + 5, header->height() / 2));
        SCOPED_TRACE(c.column);
        EXPECT_EQ(list.sortKey(), c.column);
        EXPECT_EQ(list.sortOrder(), c.order);
        EXPECT_EQ(header->sortIndicatorSection(), c.column);
        EXPECT_EQ(header->sortIndicatorOrder(), c.order);
    }

    // An emptied list (a search starting) is sorted by nothing; the next click still reverses.
    list.removeAllRows();
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    ASSERT_TRUE(list.AddResultRow(file("c.txt"), "c.txt"));
    click(header->viewport(), QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
}

namespace {

// The width the cell needs to show its text whole, as the list draws it.
int neededWidth(const ResultList& list, const QModelIndex& index) {
    QStyleOptionViewItem option;
    option.initFrom(&list);
    option.font = list.font();
    option.fontMetrics = QFontMetrics(list.font());
    return list.itemDelegate()->sizeHint(option, index).width();
}

} // namespace

TEST_F(ResultListTest, EveryCellShowsItsWholeTextAndNoSizeIsCut) {
    const QString deep = "a-folder-with-a-rather-long-name/and-another-one-below-it/and-a-third/"
                         "a-file-whose-name-is-too-long-for-its-column.txt";
    const QString path = file(deep);
    const QString big = file("big.bin");
    ASSERT_TRUE(QFile(big).resize(7340032000LL)); // ten digits; sparse, no disk space taken
    showNow(list, 900, 300);
    ASSERT_TRUE(list.AddResultRow(path, "a-file-whose-name-is-too-long-for-its-column.txt"));
    ASSERT_TRUE(list.AddResultRow(big, "big.bin"));

    const QAbstractItemModel* model = list.model();
    const auto tip = [&](int row, int column) {
        return model->index(row, column).data(Qt::ToolTipRole).toString();
    };
    EXPECT_EQ(tip(0, ResultModel::Name), "a-file-whose-name-is-too-long-for-its-column.txt");
    EXPECT_EQ(tip(0, ResultModel::Path), path) << "the whole path, not only its folder";
    EXPECT_EQ(tip(1, ResultModel::Size), "7340032000");
    EXPECT_EQ(tip(0, ResultModel::Type), list.subItemText(0, 3));
    EXPECT_EQ(tip(0, ResultModel::Modified), list.subItemText(0, 4));

    // Drawn, a path loses its middle, a size nothing, the other texts their end.
    CutRecorder style;
    list.setStyle(&style);
    list.viewport()->repaint();
    const std::map<int, Qt::TextElideMode> cuts = {
        {ResultModel::Name, Qt::ElideRight},     {ResultModel::Path, Qt::ElideMiddle},
        {ResultModel::Size, Qt::ElideNone},      {ResultModel::Type, Qt::ElideRight},
        {ResultModel::Modified, Qt::ElideRight}, {ResultModel::Notes, Qt::ElideRight}};
    EXPECT_EQ(style.cuts, cuts);
    list.setStyle(nullptr);

    // The digits alone are drawn, and their column is wide enough for them whole.
    const QModelIndex size = model->index(1, ResultModel::Size);
    EXPECT_EQ(size.data().toString(), "7340032000");
    EXPECT_EQ(list.subItemText(1, 2), spaces(5) + "7340032000")
        << "the text order keeps its padding";
    EXPECT_LE(neededWidth(list, size), list.header()->sectionSize(ResultModel::Size));
}

TEST_F(ResultListTest, TheFirstRowsWidenTheSizeColumnToTheirWidestSize) {
    const QString big = file("big.bin");
    ASSERT_TRUE(QFile(big).resize(7340032000LL));
    QFont large = list.font();
    large.setPointSizeF(large.pointSizeF() * 2.5); // digits wider than the design width allows
    list.setFont(large);
    showNow(list, 900, 300);
    const int designWidth = list.header()->sectionSize(ResultModel::Size);
    ASSERT_TRUE(list.AddResultRow(file("small.txt", 5), "small.txt"));
    EXPECT_EQ(list.header()->sectionSize(ResultModel::Size), designWidth) << "one digit fits";
    ASSERT_TRUE(list.AddResultRow(big, "big.bin"));

    const int needed = neededWidth(list, list.model()->index(1, ResultModel::Size));
    ASSERT_GT(needed, designWidth) << "the case needs a font too wide for the design width";
    EXPECT_EQ(list.header()->sectionSize(ResultModel::Size), needed);
}

TEST_F(ResultListTest, ClicksOnARowAndOnTheList) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        ASSERT_TRUE(list.AddResultRow(file(name), name));
    showNow(list, 900, 400);
    QList<qsizetype> items;
    int clicks = 0;
    QObject::connect(&list, &ResultList::ItemClick, [&](qsizetype row) { items.append(row); });
    QObject::connect(&list, &ResultList::Click, [&] { ++clicks; });

    click(list.viewport(), list.visualRect(list.model()->index(1, 1)).center());
    EXPECT_EQ(items, QList<qsizetype>{1});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(list.isRowSelected(1));
    EXPECT_TRUE(list.hasSelectedRow());

    // Below the last row: a click on the list, on no row.
    click(list.viewport(), QPoint(10, list.viewport()->height() - 5));
    EXPECT_EQ(items.size(), 1);
    EXPECT_EQ(clicks, 2);
}

TEST_F(ResultListTest, MovingToARowWithTheKeyboardIsARowClickOncePerRow) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        ASSERT_TRUE(list.AddResultRow(file(name), name));
    showNow(list, 900, 400);
    list.setFocus();
    click(list.viewport(), list.visualRect(list.model()->index(0, 0)).center());
    QList<qsizetype> items;
    QObject::connect(&list, &ResultList::ItemClick, [&](qsizetype row) { items.append(row); });

    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QList<qsizetype> items; // all ItemClick rows so far
    } steps[] = {
        {"down", Qt::Key_Down, Qt::NoModifier, {1}},
        {"down again", Qt::Key_Down, Qt::NoModifier, {1, 2}},
        {"down at the last row moves nowhere", Qt::Key_Down, Qt::NoModifier, {1, 2}},
        {"home", Qt::Key_Home, Qt::NoModifier, {1, 2, 0}},
        {"ctrl+down moves the caret, selecting nothing",
         Qt::Key_Down,
         Qt::ControlModifier,
         {1, 2, 0}},
        {"up from there selects the first row again", Qt::Key_Up, Qt::NoModifier, {1, 2, 0, 0}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        QTest::keyClick(&list, step.key, step.modifiers);
        EXPECT_EQ(items, step.items);
    }
    EXPECT_TRUE(list.isRowSelected(0));
    EXPECT_FALSE(list.isRowSelected(1));
}

TEST_F(ResultListTest, SpaceTurnsTheCurrentRowsCheckMarkOverInAnyColumn) {
    for (const char* name : {"a.txt", "b.txt"})
        ASSERT_TRUE(list.AddResultRow(file(name), name));
    showNow(list, 900, 400);
    list.setFocus();
    // The caret on the size column of the second row, where no check box is.
    click(list.viewport(), list.visualRect(list.model()->index(1, 2)).center());
    ASSERT_EQ(list.currentIndex(), list.model()->index(1, 2));
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_FALSE(list.isChecked(1));
    EXPECT_TRUE(list.isChecked(0));
    EXPECT_TRUE(list.isRowSelected(1)) << "the selection stays as it was";
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_TRUE(list.isChecked(1));
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Space);
    EXPECT_FALSE(list.isChecked(0));
    EXPECT_TRUE(list.isChecked(1));
}

TEST_F(ResultListTest, RowsAndPicturesAreEmptiedApart) {
    ASSERT_TRUE(list.AddResultRow(file("a.txt"), "a.txt"));
    ASSERT_TRUE(list.AddResultRow(file("b.txt"), "b.txt"));
    list.setChecked(0, false);
    EXPECT_FALSE(list.isChecked(0));
    EXPECT_TRUE(list.isChecked(1));

    list.removeAllRows();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.smallImageCount(), 2) << "pictures stay until a search empties them";
    ASSERT_TRUE(list.AddResultRow(file("after.txt"), "after.txt"));
    EXPECT_EQ(list.largeIconOf(0), 2) << "after the pictures that stayed";
    EXPECT_EQ(list.smallImageCount(), 3);
    list.removeAllRows();

    list.clearImages();
    EXPECT_EQ(list.largeImageCount(), 0);
    EXPECT_EQ(list.smallImageCount(), 0);
    EXPECT_FALSE(list.imagesAttached());

    ASSERT_TRUE(list.AddResultRow(file("c.txt"), "c.txt"));
    EXPECT_TRUE(list.imagesAttached());
    EXPECT_EQ(list.smallIconOf(0), 0);
    EXPECT_EQ(count, "1");
}

// A batched run: the first screenful shows at once, the rest reaches the list together; a key is
// refused while its row is held back too, whichever way the path was given; the rows come in the
// order they were added and the count follows what the list shows.
TEST_F(ResultListTest, BatchedRowsArriveTogetherInOrderWithUniqueKeys) {
    showNow(list, 600, 120);
    list.setBatched(true);
    const FileDetails details{10, TempTree::at(10, 0, 1).toSecsSinceEpoch(), false};
    QStringList added;
    for (int i = 0; i < 60; ++i) {
        const QString folder = QString("/found/d%1").arg(i % 4);
        ASSERT_TRUE(list.AddFoundFile(folder, QString("f%1.txt").arg(i), details));
        added.append(folder + QString("/f%1.txt").arg(i));
    }
    ASSERT_TRUE(list.AddFoundFile("/", "top.txt", details));
    added.append("/top.txt");
    EXPECT_GT(list.rowCount(), 0) << "the first screenful shows at once";
    EXPECT_LT(list.rowCount(), 61) << "the others wait for their batch";

    EXPECT_FALSE(list.AddFoundFile("/found/d3", "f59.txt", details)) << "a row held back";
    EXPECT_FALSE(list.AddFoundFile("/found/d0/", "f0.txt", details)) << "a trailing slash";
    EXPECT_FALSE(list.AddFoundFile("/", "top.txt", details)) << "the root";
    const QString real = file("same/a.txt");
    ASSERT_TRUE(list.AddResultRow(real, "a.txt"));
    added.append(real);
    EXPECT_FALSE(list.AddFoundFile(tree.path("same"), "a.txt", details)) << "as a path before";
    EXPECT_TRUE(list.AddFoundFile("/found/d0", "F0.txt", details)) << "keys keep letter case";
    added.append("/found/d0/F0.txt");
    EXPECT_EQ(count, QString::number(list.rowCount()));

    list.setBatched(false);
    ASSERT_EQ(list.rowCount(), added.size());
    EXPECT_EQ(count, QString::number(list.rowCount()));
    for (qsizetype i = 0; i < added.size(); ++i)
        EXPECT_EQ(list.rowKey(i), added[i]);
    EXPECT_EQ(list.subItemText(0, 1), "/found/d0");
    EXPECT_EQ(list.subItemText(60, 1), "/");
    EXPECT_EQ(list.subItemText(0, 4), "2024/05/01 10:00:01");

    // A header click while rows are held back sorts them all; their keys stay taken.
    list.setBatched(true);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(list.AddFoundFile("/later", QString("g%1.txt").arg(i), details));
    list.ColumnClick(1); // "パス"
    EXPECT_EQ(list.rowCount(), added.size() + 20);
    EXPECT_EQ(list.subItemText(0, 1), "/");
    EXPECT_FALSE(list.AddFoundFile("/later", "g7.txt", details));
    EXPECT_FALSE(list.AddFoundFile("/found/d1", "f1.txt", details));
    list.setBatched(false);
    EXPECT_EQ(list.rowCount(), added.size() + 20);
}

// A row's size is found by its key whether the row came in a folder of its own, since the last
// look-up or before it, or in a folder that had rows before.
TEST_F(ResultListTest, SizesAreFoundByTheRowsKeys) {
    const auto add = [this](const char* folder, const char* name, qint64 size) {
        return list.AddFoundFile(folder, name, FileDetails{size, 0, false});
    };
    ASSERT_TRUE(add("/a", "x.txt", 1));
    ASSERT_TRUE(add("/b", "y.txt", 2));
    EXPECT_EQ(list.sizeOf("/b/y.txt"), 2);
    ASSERT_TRUE(add("/c", "z.txt", 3));
    ASSERT_TRUE(add("/a", "w.txt", 4)); // a folder that had rows before
    EXPECT_FALSE(add("/c", "z.txt", 9));
    ASSERT_TRUE(add("/d", "v.txt", 5));
    EXPECT_FALSE(add("/d", "v.txt", 9));
    const std::map<QString, qint64> sizes = {
        {"/a/x.txt", 1}, {"/b/y.txt", 2}, {"/c/z.txt", 3}, {"/a/w.txt", 4},
        {"/d/v.txt", 5}, {"/d/V.txt", 0}, {"/d", 0},       {"v.txt", 0},
    };
    for (const auto& [key, size] : sizes)
        EXPECT_EQ(list.sizeOf(key), size) << key.toStdString();
    EXPECT_EQ(list.rowCount(), 5);
}

// A list of many rows keeps every key taken as it grows; emptied, while a run is batched and while
// none is, it is empty at once and takes the same keys again.
TEST_F(ResultListTest, ALargeListEmptiedTakesItsKeysAgain) {
    const FileDetails details{1, 0, false};
    for (const bool batched : {true, false}) {
        SCOPED_TRACE(batched ? "batched" : "not batched");
        list.setBatched(batched);
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 6000; ++i)
                ASSERT_TRUE(list.AddFoundFile("/many", QString("n%1").arg(i), details));
            for (const char* name : {"n0", "n2999", "n5999"})
                EXPECT_FALSE(list.AddFoundFile("/many", name, details)) << name;
            list.removeAllRows();
            EXPECT_EQ(list.rowCount(), 0);
        }
        ASSERT_TRUE(list.AddFoundFile("/many", "n1", details));
        list.setBatched(false);
        EXPECT_EQ(list.rowCount(), 1);
        EXPECT_EQ(list.rowKey(0), "/many/n1");
        list.removeAllRows();
    }
}

} // namespace
