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
    const auto by = [&](const auto& less) {
        if (order == Qt::AscendingOrder)
            return RowOrder::stableOrder(count, less);
        return RowOrder::stableOrder(count, [&](quint32 a, quint32 b) { return less(b, a); });
    };
    switch (column) {
    case Name: {
        const RowOrder::FoldedKeys keys(
            count, [this](size_t i) { return FileNames::displayText(rowText(qsizetype(i))); });
        return by([&](quint32 a, quint32 b) { return keys.less(a, b); });
    }
    case Modified: {
        // The texts of times are made here: the system's local time takes a lock at every call,
        // and threads would only queue for it.
        std::vector<QString> texts;
        texts.reserve(count);
        for (size_t i = 0; i < count; ++i)
            texts.push_back(timeText(row(qsizetype(i))));
        const RowOrder::FoldedKeys keys(count, [&](size_t i) { return QStringView(texts[i]); });
        return by([&](quint32 a, quint32 b) { return keys.less(a, b); });
    }
    case Size:
        // As numbers: for the right-aligned size text that is its text order (a space sorts
        // before every digit), for every size below 10^16 bytes.
        return by([this](quint32 a, quint32 b) { return row(a).size < row(b).size; });
    default: {
        const std::vector<quint32> ranks = textRanks(column);
        return by([&](quint32 a, quint32 b) { return ranks[a] < ranks[b]; });
    }
    }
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
