#include "search/ResultModel.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTypes.h"
#include "search/match/RowOrder.h"

#include <algorithm>
#include <unordered_map>

// The sort of the result list. At 100,000 rows a comparison that folds letter case as it goes
// takes the window away from its events for longer than it may, so each text is folded once into
// a key, columns of few distinct texts compare the places of those texts, and the work is shared
// among threads, which only read the rows while the window's thread waits for them.

void ResultModel::sortRows(int column, Qt::SortOrder order) {
    release();
    if (column < 0 || column >= ColumnCount || m_shown < 2)
        return;
    applyOrder(sortedPositions(column, order));
}

std::vector<quint32> ResultModel::sortedPositions(int column, Qt::SortOrder order) const {
    const size_t count = m_shown;
    const bool ascending = order == Qt::AscendingOrder;
    switch (column) {
    case Name:
        return RowOrder::orderByRanks(
            RowOrder::ranksOf(
                count, [this](size_t i) { return FileNames::displayText(rowText(qsizetype(i))); }),
            ascending);
    case Modified:
        return timeOrder(ascending);
    case Size:
        // As numbers: for the right-aligned size text that is its text order (a space sorts
        // before every digit), for every size below 10^16 bytes.
        return RowOrder::stableOrder(count, [this, ascending](quint32 a, quint32 b) {
            return ascending ? row(a).size < row(b).size : row(b).size < row(a).size;
        });
    default:
        return RowOrder::orderByRanks(textRanks(column), ascending);
    }
}

namespace {

// A time's text as the number its digits make, where it has the list's one form of a time:
// texts of that form order as these numbers do. -1 for any other text.
qint64 timeNumber(const QString& text) {
    static constexpr char kForm[] = "0000/00/00 00:00:00";
    if (text.size() != qsizetype(sizeof kForm) - 1)
        return -1;
    qint64 number = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (kForm[i] != '0') {
            if (c != char16_t(kForm[i]))
                return -1;
        } else if (c >= u'0' && c <= u'9') {
            number = number * 10 + (c - u'0');
        } else {
            return -1;
        }
    }
    return number;
}

} // namespace

// The texts of times are made on this thread: the system's local time takes a lock at every call,
// and threads would only queue for it. Each text is kept as the number of its digits, which
// sorts without a thread; only a list with some other text compares texts.
std::vector<quint32> ResultModel::timeOrder(bool ascending) const {
    const size_t count = m_shown;
    std::vector<std::pair<qint64, quint32>> numbers(count);
    for (size_t i = 0; i < count; ++i) {
        numbers[i] = {timeNumber(timeText(row(qsizetype(i)))), quint32(i)};
        if (numbers[i].first < 0)
            return textOrder(ascending);
    }
    std::stable_sort(numbers.begin(), numbers.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    std::vector<quint32> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = numbers[i].second;
    return order;
}

std::vector<quint32> ResultModel::textOrder(bool ascending) const {
    std::vector<QString> texts;
    texts.reserve(m_shown);
    for (size_t i = 0; i < m_shown; ++i)
        texts.push_back(timeText(row(qsizetype(i))));
    return RowOrder::orderByRanks(
        RowOrder::ranksOf(texts.size(), [&](size_t i) { return QStringView(texts[i]); }),
        ascending);
}

std::vector<quint32> ResultModel::textRanks(int column) const {
    const size_t count = m_shown;
    std::vector<quint32> ranks(count);
    if (column == Path) {
        const std::vector<quint32> folders =
            RowOrder::ranksOf(size_t(m_store.folderCount()), [this](size_t i) {
                return QStringView(m_store.folder(quint32(i)).pathText);
            });
        for (size_t i = 0; i < count; ++i)
            ranks[i] = folders[row(qsizetype(i)).folder];
    } else if (column == Type) {
        qint16 most = -1;
        for (size_t i = 0; i < count; ++i)
            most = std::max(most, row(qsizetype(i)).typeId);
        // Few: ranked on this thread alone.
        const std::vector<quint32> types = RowOrder::ranksOf(size_t(most + 2), [](size_t i) {
            return i == 0 ? QString() : FileTypes::type(int(i) - 1).comment;
        });
        for (size_t i = 0; i < count; ++i)
            ranks[i] = types[size_t(row(qsizetype(i)).typeId + 1)];
    } else {
        notesRanks(ranks);
    }
    return ranks;
}

// Rows alike in what their notes say read alike, and there are few such kinds: each part of the
// rows finds its kinds, and only the kinds have their texts made and ranked.
void ResultModel::notesRanks(std::vector<quint32>& ranks) const {
    struct Hash {
        size_t operator()(const RowNotes::Gist& gist) const { return RowNotes::qHash(gist); }
    };
    using Kinds = std::unordered_map<RowNotes::Gist, quint32, Hash>;
    std::vector<Kinds> partKinds(size_t(RowOrder::taskCount(ranks.size())));
    RowOrder::forParts(ranks.size(), [&](size_t from, size_t to, int part) {
        Kinds& kinds = partKinds[size_t(part)];
        for (size_t i = from; i < to; ++i)
            ranks[i] =
                kinds.try_emplace(notesGist(qsizetype(i)), quint32(kinds.size())).first->second;
    });
    Kinds all;
    std::vector<RowNotes::Gist> gists;
    std::vector<std::vector<quint32>> allOf(partKinds.size()); // a part's kind in all
    for (size_t part = 0; part < partKinds.size(); ++part) {
        allOf[part].resize(size_t(partKinds[part].size()));
        for (const auto& [gist, kind] : partKinds[part]) {
            const auto [at, added] = all.try_emplace(gist, quint32(gists.size()));
            if (added)
                gists.push_back(gist);
            allOf[part][kind] = at->second;
        }
    }
    const std::vector<quint32> places =
        RowOrder::ranksOf(gists.size(), [&](size_t k) { return RowNotes::text(gists[k]); });
    RowOrder::forParts(ranks.size(), [&](size_t from, size_t to, int part) {
        for (size_t i = from; i < to; ++i)
            ranks[i] = places[allOf[size_t(part)][ranks[i]]];
    });
}

void ResultModel::applyOrder(const std::vector<quint32>& sorted) {
    const size_t count = sorted.size();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(count);
    std::vector<quint32> serials(count);
    for (size_t i = 0; i < count; ++i) {
        newRowOf[sorted[i]] = int(i);
        serials[i] = quint32(serialOf(qsizetype(sorted[i])));
    }
    m_order = std::move(serials);
    m_positions.assign(count, 0);
    for (size_t i = 0; i < count; ++i)
        m_positions[m_order[i]] = quint32(i);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.append(index(newRowOf[size_t(old.row())], old.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
