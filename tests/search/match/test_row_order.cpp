// The result list's order: keys folded once that order texts as Qt's case-insensitive compare
// does, and the stable sort over them in parts on several threads.
#include "search/match/RowOrder.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace {

int sign(int v) {
    return (v > 0) - (v < 0);
}

// Texts of UTF-16 units as they are, lone surrogates too.
QString units(std::initializer_list<char16_t> us) {
    QString text;
    for (const char16_t u : us)
        text.append(QChar(u));
    return text;
}

// Names where folding is more than adding 32 to A to Z, or where a plain binary compare of the
// texts orders otherwise than letter case ignored.
const QStringList& trickyNames() {
    static const QStringList names = {
        "readme.txt", "README.TXT", "ReadMe.txt", "readme", "read_me", "Read-Me",
        // sharp s, title-case digraphs, Greek final sigma, dotted and dotless i
        "straße", "STRASSE", "strasse", u"Stra\u1E9Ee"_qs, "ǅemal", "ǆemal", "Ǆemal", "Ǳ", "ǲ", "ǳ",
        "ΣΟΦΟΣ", "σοφος", "σοφοσ", "İstanbul", "istanbul", "ıstanbul", "ISTANBUL",
        // full-width letters and digits, a ligature, signs that fold to letters
        "Ｆｉｌｅ", "ｆｉｌｅ", "FILE", "file", "ﬁle", "1０", "１0", "10", "0", "00", "9", "µ", "μ",
        "Μ", u"\u212A"_qs, "K", "k", u"\u212B"_qs, "Å", "å", "Ä", "ä", u"a\u0308"_qs,
        // beyond the BMP (Deseret folds), lone and reversed surrogates, the last BMP units
        u"\U00010400x"_qs, u"\U00010428x"_qs, u"\U00010428"_qs, u"\U0001F600"_qs, units({0xD801}),
        units({0xDC00}), units({0xD801, u'a'}), units({u'a', 0xDC28}), units({0xDC28, 0xD801}),
        u"\uFF21"_qs, u"\uFF41"_qs, u"\uFFFF"_qs, "", "_", "[", "~", "資料", "しりょう", "シリョウ",
        "ｼﾘｮｳ"};
    return names;
}

std::vector<quint32> qtOrder(const QStringList& texts, bool ascending) {
    std::vector<quint32> order(size_t(texts.size()));
    std::iota(order.begin(), order.end(), quint32(0));
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        const int c = QString::compare(texts[a], texts[b], Qt::CaseInsensitive);
        return ascending ? c < 0 : c > 0;
    });
    return order;
}

std::vector<quint32> keyOrder(const QStringList& texts, bool ascending) {
    const RowOrder::FoldedKeys keys(size_t(texts.size()),
                                    [&](size_t i) { return QStringView(texts[qsizetype(i)]); });
    return RowOrder::stableOrder(size_t(texts.size()), [&](quint32 a, quint32 b) {
        return ascending ? keys.less(a, b) : keys.less(b, a);
    });
}

std::vector<quint32> rankOrder(const QStringList& texts, bool ascending) {
    const std::vector<quint32> ranks = RowOrder::ranksOf(
        size_t(texts.size()), [&](size_t i) { return QStringView(texts[qsizetype(i)]); });
    return RowOrder::orderByRanks(ranks, ascending);
}

} // namespace

TEST(RowOrderTest, KeysCompareAsQtsCaseInsensitiveCompare) {
    const QStringList& names = trickyNames();
    const RowOrder::FoldedKeys keys(size_t(names.size()),
                                    [&](size_t i) { return QStringView(names[qsizetype(i)]); });
    for (qsizetype a = 0; a < names.size(); ++a) {
        for (qsizetype b = 0; b < names.size(); ++b) {
            SCOPED_TRACE(names[a].toStdString() + " / " + names[b].toStdString());
            EXPECT_EQ(sign(keys.compare(size_t(a), size_t(b))),
                      sign(QString::compare(names[a], names[b], Qt::CaseInsensitive)));
        }
    }
}

// Every code point, and every lone surrogate, against letters that fold, a surrogate pair and
// lone surrogates.
TEST(RowOrderTest, EveryCodePointFoldsAsQtFoldsIt) {
    const QStringList probes = {"a",
                                "A",
                                "ß",
                                "ς",
                                "ı",
                                u"\uFF41"_qs,
                                u"\U00010428"_qs,
                                units({0xD801}),
                                units({0xDC28}),
                                u"\uFFFF"_qs};
    std::vector<std::vector<char32_t>> probeKeys;
    for (const QString& probe : probes) {
        probeKeys.emplace_back();
        RowOrder::appendFolded(probe, probeKeys.back());
    }
    std::vector<char32_t> key;
    int mismatches = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const QString text = c < 0x10000 ? units({char16_t(c)}) : QString::fromUcs4(&c, 1);
        key.clear();
        RowOrder::appendFolded(text, key);
        for (size_t p = 0; p < size_t(probes.size()); ++p) {
            const int ours =
                std::u32string_view(key.data(), key.size())
                    .compare(std::u32string_view(probeKeys[p].data(), probeKeys[p].size()));
            const int qts = QString::compare(text, probes[qsizetype(p)], Qt::CaseInsensitive);
            if (sign(ours) != sign(qts) && ++mismatches <= 5)
                ADD_FAILURE() << "U+" << std::hex << quint32(c) << " against probe " << p;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Many rows with many equal keys, sorted in parts on threads and merged or ordered by the places
// of their distinct keys: the order (equal keys as they came) of one stable sort with Qt's
// compare, both ways.
TEST(RowOrderTest, ALargeSortKeepsTheOrderOfOneStableSort) {
    QStringList texts;
    std::mt19937 random(7);
    const QStringList& names = trickyNames();
    for (int i = 0; i < 60000; ++i)
        texts.append(names[qsizetype(random() % quint32(names.size()))] +
                     QString::number(random() % 50));
    for (const bool ascending : {true, false}) {
        SCOPED_TRACE(ascending ? "ascending" : "descending");
        const std::vector<quint32> expected = qtOrder(texts, ascending);
        EXPECT_EQ(keyOrder(texts, ascending), expected) << "by their keys";
        EXPECT_EQ(rankOrder(texts, ascending), expected) << "by the places of the distinct keys";
    }
}

TEST(RowOrderTest, RanksAreThePlacesOfDistinctTexts) {
    const QStringList texts = {"b", "A", "a", "B", "", "c"};
    const std::vector<quint32> ranks = RowOrder::ranksOf(
        size_t(texts.size()), [&](size_t i) { return QStringView(texts[qsizetype(i)]); });
    EXPECT_EQ(ranks, (std::vector<quint32>{2, 1, 1, 2, 0, 3}));
}
