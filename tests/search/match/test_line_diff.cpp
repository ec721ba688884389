// The comparison window's text rules: which bytes are text, and the line diff with its folds.
#include "search/match/LineDiff.h"

#include <gtest/gtest.h>

#include <ostream>

// GoogleTest looks this up in the namespace of QString, so it stands outside the unnamed one
// below; a failed expectation then prints each string as readable text in quotes.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Renders the whole diff to text, so one comparison checks marks, both line numbers, contents and
// folds together.
QStringList shown(const QStringList& target, const QStringList& found, int context = 3) {
    QStringList out;
    for (const LineDiff::Line& line : LineDiff::diff(target, found, context))
        out.append(LineDiff::lineText(line));
    return out;
}

// Counts from 1, so "line N" sits at index N - 1.
QStringList numbered(int count) {
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(QString("line %1").arg(i));
    return lines;
}

} // namespace

TEST(LineDiffTest, TextIsCleanUtf8OrCodePage932) {
    struct Case {
        const char* name;
        QByteArray bytes;
        // No value means the bytes are not text. An empty list is still text, only without lines,
        // as the empty file gives.
        std::optional<QStringList> lines;
    };
    // The NUL case passes its length of 3, since a plain literal would end at the NUL and leave
    // just "a". The last case is a single byte over 4 MiB.
    const Case cases[] = {
        {"utf-8 with CR LF", "一行目\r\n二行目\r\n", QStringList{"一行目", "二行目"}},
        {"no end of line at the end", "a\nb", QStringList{"a", "b"}},
        {"empty", "", QStringList{}},
        {"code page 932", "\x93\xfa\x96\x7b\n", QStringList{"日本"}},
        {"a NUL byte is binary", QByteArray("a\0b", 3), std::nullopt},
        {"neither encoding", "\xff\xfe\xfd", std::nullopt},
        {"over 4 MiB", QByteArray(4 * 1024 * 1024 + 1, 'a'), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LineDiff::textLines(c.bytes), c.lines);
    }
}

TEST(LineDiffTest, ChangesWithNumbersAndFoldedContext) {
    QStringList target = numbered(20);
    QStringList found = target;
    found[9] = "changed";      // line 10
    found.insert(15, "added"); // after line 15
    EXPECT_EQ(shown(target, found, 2), QStringList({
                                           "        … 7 行省略 …",
                                           "       8      8  line 8",
                                           "       9      9  line 9",
                                           "-     10         line 10",
                                           "+            10  changed",
                                           "      11     11  line 11",
                                           "      12     12  line 12",
                                           "        … 1 行省略 …",
                                           "      14     14  line 14",
                                           "      15     15  line 15",
                                           "+            16  added",
                                           "      16     17  line 16",
                                           "      17     18  line 17",
                                           "        … 3 行省略 …",
                                       }));
}

TEST(LineDiffTest, RemovedLinesOfALongerTarget) {
    // The longer side first as well: the lines keep their own numbers.
    EXPECT_EQ(shown({"a", "b", "c", "d"}, {"a", "d"}, 0),
              QStringList({"        … 1 行省略 …", "-      2         b", "-      3         c",
                           "        … 1 行省略 …"}));
    // Without a change there is nothing for the context to surround, so even a single equal line
    // is folded.
    EXPECT_EQ(shown({"a"}, {"a"}), QStringList({"        … 1 行省略 …"}));
}
