#include "search/ResultModel.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTypes.h"
#include "search/match/RowOrder.h"

#include <algorithm>
#include <unordered_map>

// The sort of the result list. At 100,000 rows a comparison that folds letter case as it goes
// takes the window away from its events for longer than it may, so each text is folded once into
// a key, rows are ordered by the places of their distinct texts, and the work is shared among
// threads, which only read the rows while the window's thread waits for them.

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

// Positions in a stable order of their numbers.
std::vector<quint32> orderByNumbers(const std::vector<qint64>& numbers, bool ascending) {
    std::vector<std::pair<qint64, quint32>> pairs(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i)
        pairs[i] = {numbers[i], quint32(i)};
    std::stable_sort(pairs.begin(), pairs.end(), [ascending](const auto& a, const auto& b) {
        return ascending ? a.first < b.first : b.first < a.first;
    });
    std::vector<quint32> order(pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i)
        order[i] = pairs[i].second;
    return order;
}

} // namespace

void ResultModel::sortRows(int column, Qt::SortOrder order) {
    release();
    if (column < 0 || column >= ColumnCount || m_shown < 2)
        return;
    applyOrder(sortedPositions(column, order));
}

template <typename T> std::vector<T> ResultModel::byPosition(std::vector<T> bySerial) const {
    if (m_order.empty())
        return bySerial;
    std::vector<T> at(bySerial.size());
    for (size_t i = 0; i < at.size(); ++i)
        at[i] = bySerial[m_order[i]];
    return at;
}

std::vector<quint32> ResultModel::sortedPositions(int column, Qt::SortOrder order) const {
    const bool ascending = order == Qt::AscendingOrder;
    switch (column) {
    case Size: {
        // As numbers: for the right-aligned size text that is its text order (a space sorts
        // before every digit), for every size below 10^16 bytes.
        std::vector<qint64> sizes(m_shown);
        for (size_t i = 0; i < m_shown; ++i)
            sizes[i] = m_store[qsizetype(i)].size;
        return orderByNumbers(byPosition(std::move(sizes)), ascending);
    }
    case Modified:
        if (std::vector<qint64> numbers = timeNumbers(); !numbers.empty())
            return orderByNumbers(byPosition(std::move(numbers)), ascending);
        break;
    default:
        break;
    }
    return RowOrder::orderByRanks(byPosition(textRanks(column)), ascending);
}

// The texts of times are made on this thread: the system's local time takes a lock at every call,
// and threads would only queue for it.
std::vector<qint64> ResultModel::timeNumbers() const {
    std::vector<qint64> numbers(m_shown);
    for (size_t i = 0; i < m_shown; ++i) {
        numbers[i] = timeNumber(timeText(m_store[qsizetype(i)]));
        if (numbers[i] < 0)
            return {};
    }
    return numbers;
}

std::vector<quint32> ResultModel::textRanks(int column) const {
    const size_t count = m_shown;
    std::vector<quint32> ranks(count);
    switch (column) {
    case Name:
        return RowOrder::ranksOf(
            count, [this](size_t i) { return FileNames::displayText(serialText(qsizetype(i))); });
    case Path: {
        const std::vector<quint32> folders =
            RowOrder::ranksOf(size_t(m_store.folderCount()), [this](size_t i) {
                return QStringView(m_store.folder(quint32(i)).pathText);
            });
        for (size_t i = 0; i < count; ++i)
            ranks[i] = folders[m_store[qsizetype(i)].folder];
        return ranks;
    }
    case Type: {
        qint16 most = -1;
        for (size_t i = 0; i < count; ++i)
            most = std::max(most, m_store[qsizetype(i)].typeId);
        // Few: ranked on this thread alone.
        const std::vector<quint32> types = RowOrder::ranksOf(size_t(most + 2), [](size_t i) {
            return i == 0 ? QString() : FileTypes::type(int(i) - 1).comment;
        });
        for (size_t i = 0; i < count; ++i)
            ranks[i] = types[size_t(m_store[qsizetype(i)].typeId + 1)];
        return ranks;
    }
    case Modified: {
        // Texts of times of other forms are compared as texts.
        std::vector<QString> texts;
        texts.reserve(count);
        for (size_t i = 0; i < count; ++i)
            texts.push_back(timeText(m_store[qsizetype(i)]));
        return RowOrder::ranksOf(count, [&](size_t i) { return QStringView(texts[i]); });
    }
    default:
        return notesRanks();
    }
}

// Rows alike in what their notes say read alike, and there are few such kinds: each part of the
// rows finds its kinds, and only the kinds have their texts made and ranked.
std::vector<quint32> ResultModel::notesRanks() const {
    struct Hash {
        size_t operator()(const RowNotes::Gist& gist) const { return RowNotes::qHash(gist); }
    };
    using Kinds = std::unordered_map<RowNotes::Gist, quint32, Hash>;
    std::vector<quint32> ranks(m_shown);
    std::vector<Kinds> partKinds(size_t(RowOrder::taskCount(ranks.size())));
    RowOrder::forParts(ranks.size(), [&](size_t from, size_t to, int part) {
        Kinds& kinds = partKinds[size_t(part)];
        for (size_t i = from; i < to; ++i) {
            const RowNotes::Gist gist = notesGist(m_store[qsizetype(i)]);
            ranks[i] = kinds.try_emplace(gist, quint32(kinds.size())).first->second;
        }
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
    return ranks;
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
