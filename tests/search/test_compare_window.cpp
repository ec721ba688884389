// The comparison window over real files: the two sides, the verdict, the line diff of text files
// and the first differing byte of other files; one window per row.
#include "search/CompareWindow.h"
#include "search/ResultList.h"
#include "support/TempTree.h"

#include <QAccessible>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest finds this overload by argument-dependent lookup, so it stands in the global
// namespace, where QString lives, and not in the unnamed one below.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The files are compared on a thread; true once the window shows the result.
bool compared(const CompareWindow& window) {
    // qWaitFor keeps processing events while it polls, so a result handed over from the thread can
    // reach the window. After 5 seconds it gives up and returns false, hence the ASSERT_TRUE
    // around each call.
    return QTest::qWaitFor([&] { return !window.isComparing(); }, 5000);
}

} // namespace

TEST(CompareWindowTest, TextFilesShowTheirLineDiff) {
    TempTree tree;
    const QString target = tree.file("target/a.txt", "one\ntwo\nthree\n", TempTree::at(9, 0, 0));
    const QString found = tree.file("root/A.TXT", "one\n2\nthree\nfour\n", TempTree::at(10, 0, 0));
    CompareWindow window("A.TXT", target, found);
    ASSERT_TRUE(compared(window));
    EXPECT_EQ(window.windowTitle(), "比較 - A.TXT");
    EXPECT_FALSE(window.isModal());
    // The name comes from the target's path, in its own letter case; the title above has the name
    // passed to the constructor.
    EXPECT_EQ(window.fieldText(CompareWindow::Target, CompareWindow::NameField), "a.txt");
    EXPECT_EQ(window.fieldText(CompareWindow::Target, CompareWindow::PathField),
              tree.path("target"));
    EXPECT_EQ(window.fieldText(CompareWindow::Found, CompareWindow::PathField), tree.path("root"));
    // Line ends count: 4 + 4 + 6 bytes.
    EXPECT_EQ(window.fieldText(CompareWindow::Target, CompareWindow::SizeField), "14");
    EXPECT_EQ(window.fieldText(CompareWindow::Found, CompareWindow::TimeField),
              "2024/05/01 10:00:00");
    EXPECT_EQ(window.verdictText(), "内容が違います");
    EXPECT_EQ(window.detailLines(),
              QStringList({"       1      1  one", "-      2         two", "+             2  2",
                           "       3      3  three", "+             4  four"}));
    // A screen reader reads the same lines, marks included.
    QAccessibleInterface* view = QAccessible::queryAccessibleInterface(window.detailView());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->text(QAccessible::Value).contains("-      2         two"));
}

TEST(CompareWindowTest, OtherFilesShowTheFirstDifferingByte) {
    TempTree tree;
    // The length is given because the first byte is zero, which would otherwise end the string at
    // once.
    const QByteArray bytes("\x00\x01\x02\x03\x04", 5);
    QByteArray changed = bytes;
    // Positions count from zero, so this change at index 3 is reported as 3.
    changed[3] = '\x7f';
    const QString target = tree.file("target/a.bin", bytes);
    struct Case {
        const char* name;
        QByteArray found;
        const char* verdict;
        QStringList detail;
    };
    const Case cases[] = {
        {"differs at 3", changed, "内容が違います", {"最初に違うバイトの位置: 3"}},
        {"the same", bytes, "内容が同じです", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompareWindow window("a.bin", target, tree.file("root/a.bin", c.found));
        ASSERT_TRUE(compared(window));
        EXPECT_EQ(window.verdictText(), c.verdict);
        EXPECT_EQ(window.detailLines(), c.detail);
    }
}

TEST(CompareWindowTest, OneWindowPerRow) {
    TempTree tree;
    const QString target = tree.file("target/a.txt", "a");
    ResultList list;
    ASSERT_TRUE(list.AddResultRow(tree.file("root/a.txt", "b"), "a.txt"));
    // Same name but another folder, so the key differs and the row is accepted.
    ASSERT_TRUE(list.AddResultRow(tree.file("root/x/a.txt", "c"), "a.txt"));
    CompareWindow* first = list.compareRow(0, target);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(list.compareRow(0, target), first);
    CompareWindow* other = list.compareRow(1, target);
    EXPECT_NE(other, first);
    first->close(); // deleted on close: the row gets a new one
    // A deferred delete is not carried out by ordinary event processing here, so it is delivered
    // by hand; otherwise the closed window would still exist at the next call.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CompareWindow* again = list.compareRow(0, target);
    // Not compared with the old pointer, since a new window may be allocated at the same address.
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(compared(*again));
    EXPECT_EQ(again->verdictText(), "内容が違います");
    EXPECT_EQ(list.compareRow(1, target), other);
}
