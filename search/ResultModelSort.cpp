#include "search/ResultModel.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTypes.h"
#include "search/match/RowOrder.h"

#include <algorithm>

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
        // The text of a time is made on this thread, which holds the texts' zone.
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
        // Notes: rows alike in what their notes say read alike, and there are few such kinds.
        QHash<RowNotes::Gist, quint32> kinds;
        std::vector<RowNotes::Gist> gists;
        for (size_t i = 0; i < count; ++i) {
            const RowNotes::Gist gist = notesGist(qsizetype(i));
            const auto at = kinds.constFind(gist);
            if (at != kinds.constEnd()) {
                ranks[i] = *at;
                continue;
            }
            ranks[i] = quint32(gists.size());
            kinds.insert(gist, ranks[i]);
            gists.push_back(gist);
        }
        const std::vector<quint32> places =
            RowOrder::ranksOf(gists.size(), [&](size_t k) { return RowNotes::text(gists[k]); });
        for (quint32& rank : ranks)
            rank = places[rank];
    }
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
