#include "search/ResultModel.h"

#include "components/files/paths/FileNames.h"
#include "search/match/ResultText.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <system_error>
#include <utility>

namespace {

// Below this many rows a clear frees them at once; above, a thread does.
constexpr size_t kFreeAsideRows = 4096;

} // namespace

struct ResultModel::Old {
    std::deque<Row> rows;
    RowKeys keys;
};

ResultModel::ResultModel(QObject* parent)
    : QAbstractTableModel(parent) {}

ResultModel::~ResultModel() = default;

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_shown);
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QString ResultModel::headerText(int column) {
    switch (column) {
    case Name:
        return QStringLiteral("名前");
    case Path:
        return QStringLiteral("パス");
    case Size:
        return QStringLiteral("サイズ");
    case Type:
        return QStringLiteral("種類");
    case Modified:
        return QStringLiteral("更新日時");
    case Notes:
        return QStringLiteral("注記");
    default:
        return {};
    }
}

Qt::Alignment ResultModel::alignment(int column) {
    return (column == Size ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
}

QString ResultModel::columnText(qsizetype i, int column) const {
    const Row& r = row(i);
    switch (column) {
    case Name:
        return FileNames::displayText(r.text);
    case Path:
        return r.pathText;
    case Size:
        return ResultText::SizeText(r.size);
    case Type:
        return r.typeText;
    case Modified:
        return r.timeText;
    case Notes:
        return notesText(i);
    default:
        return {};
    }
}

QString ResultModel::notesText(qsizetype i) const {
    const Row& r = row(i);
    RowNotes::PairFacts facts;
    facts.foundSeconds = r.foundSeconds;
    facts.targetSeconds = r.targetSeconds;
    facts.coarseTimes = r.coarseTimes;
    facts.searchStartSeconds = m_searchStart;
    facts.candidateRank = r.candidateRank;
    facts.candidates = r.candidates;
    facts.targets = r.targets;
    facts.sameContent = r.sameContent;
    // A row not found by a search has no pair to tell of.
    return r.namesake < 0 && !r.sameContent ? QString() : RowNotes::text(facts);
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_shown))
        return {};
    const Row& r = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // The size's padding is for the text order; drawn, the digits alone align right.
        if (index.column() == Size)
            return QString::number(r.size);
        return columnText(index.row(), index.column());
    case Qt::DecorationRole:
        if (index.column() == Name && m_attached)
            return smallImage(r.smallIcon);
        return {};
    case Qt::CheckStateRole:
        if (index.column() == Name)
            return r.checked ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        return int(alignment(index.column()));
    case Qt::ToolTipRole:
        // The whole text of a cell that may be cut; for the path, the found file's whole path.
        if (index.column() == Path)
            return FileNames::displayText(r.key.text());
        return data(index, Qt::DisplayRole);
    default:
        return {};
    }
}

bool ResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != Name || role != Qt::CheckStateRole)
        return false;
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == Name)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return headerText(section);
    if (role == Qt::TextAlignmentRole)
        return int(alignment(section));
    return {};
}

bool ResultModel::contains(const QString& key) const {
    const RowKey k = RowKey::fromPath(key);
    return m_keys.contains(k.hash(), [&](quint32 n) { return m_rows[n].key == k; });
}

bool ResultModel::admit(Row& row) {
    // Rows of one folder share its text: its hash is made once for them.
    const QString& folder = row.key.folder;
    if (m_lastFolder.isNull() || folder.constData() != m_lastFolder.constData() ||
        folder.size() != m_lastFolder.size()) {
        m_lastFolder = folder;
        m_lastFolderHash = qHash(m_lastFolder);
    }
    row.keyHash = row.key.hash(m_lastFolderHash);
    const auto n = quint32(m_rows.size());
    if (!m_keys.insert(row.keyHash, n, [&](quint32 i) { return m_rows[i].key == row.key; }))
        return false;
    if (row.pathText == m_lastPathText)
        row.pathText = m_lastPathText;
    else
        m_lastPathText = row.pathText;
    return true;
}

bool ResultModel::append(Row row) {
    release(); // rows keep the order in which they came
    if (!admit(row))
        return false;
    const int at = int(m_shown);
    beginInsertRows(QModelIndex(), at, at);
    m_rows.push_back(std::move(row));
    ++m_shown;
    endInsertRows();
    return true;
}

bool ResultModel::hold(Row row) {
    if (!admit(row))
        return false;
    m_rows.push_back(std::move(row));
    return true;
}

void ResultModel::release() {
    if (m_shown == m_rows.size())
        return;
    beginInsertRows(QModelIndex(), int(m_shown), int(m_rows.size()) - 1);
    m_shown = m_rows.size();
    endInsertRows();
}

void ResultModel::clear() {
    auto old = std::make_unique<Old>();
    beginResetModel();
    old->rows.swap(m_rows);
    m_shown = 0;
    old->keys = std::exchange(m_keys, RowKeys());
    m_lastPathText.clear();
    m_lastFolder.clear();
    endResetModel();
    if (old->rows.size() < kFreeAsideRows)
        return;
    m_aside.push_back(std::move(old));
    if (!m_freeLater)
        freeAside();
}

void ResultModel::setFreeLater(bool later) {
    m_freeLater = later;
    if (!later)
        freeAside();
}

void ResultModel::freeAside() {
    if (m_aside.empty())
        return;
    try {
        // The rows are the thread's from here on; the next free waits for it to end, and so does
        // the model's own end.
        m_freeing = std::jthread([aside = std::move(m_aside)]() mutable { aside.clear(); });
    } catch (const std::system_error&) {
        // No thread to be had: the rows are freed here, as before.
    }
    m_aside.clear();
}

void ResultModel::setChecked(qsizetype i, bool checked) {
    if (i < 0 || i >= size() || m_rows[size_t(i)].checked == checked)
        return;
    m_rows[size_t(i)].checked = checked;
    const QModelIndex at = index(int(i), Name);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

qsizetype ResultModel::find(const RowKey& key) const {
    qsizetype at = -1;
    m_keys.contains(key.hash(), [&](quint32 n) {
        if (n >= m_shown || !(m_rows[n].key == key))
            return false;
        at = qsizetype(n);
        return true;
    });
    return at;
}

// One change for the span of rows a batch touched: a view takes it in one step, not one per row.
void ResultModel::notesChanged(qsizetype first, qsizetype last) {
    if (first <= last)
        emit dataChanged(index(int(first), Notes), index(int(last), Notes), {Qt::DisplayRole});
}

void ResultModel::setRanks(const QList<ContentCheck::Rank>& ranks) {
    constexpr int most = std::numeric_limits<qint16>::max();
    qsizetype first = size();
    qsizetype last = -1;
    for (const ContentCheck::Rank& rank : ranks) {
        const qsizetype i = find(rank.found);
        if (i < 0)
            continue;
        m_rows[size_t(i)].candidateRank = qint16(std::min(rank.rank, most));
        m_rows[size_t(i)].candidates = qint16(std::min(rank.candidates, most));
        first = std::min(first, i);
        last = std::max(last, i);
    }
    notesChanged(first, last);
}

void ResultModel::setSameContent(const QList<RowKey>& keys) {
    qsizetype first = size();
    qsizetype last = -1;
    for (const RowKey& key : keys) {
        const qsizetype i = find(key);
        if (i < 0 || m_rows[size_t(i)].sameContent)
            continue;
        m_rows[size_t(i)].sameContent = true;
        first = std::min(first, i);
        last = std::max(last, i);
    }
    notesChanged(first, last);
}

void ResultModel::checkNewestCandidates() {
    for (qsizetype i = 0; i < size(); ++i) {
        if (m_rows[size_t(i)].candidates >= 2)
            setChecked(i, m_rows[size_t(i)].candidateRank == 1);
    }
}

void ResultModel::uncheckSameContent() {
    for (qsizetype i = 0; i < size(); ++i) {
        if (m_rows[size_t(i)].sameContent)
            setChecked(i, false);
    }
}

int ResultModel::appendLargeImage(const QIcon& icon) {
    m_large.push_back(icon);
    return int(m_large.size() - 1);
}

int ResultModel::appendSmallImage(const QIcon& icon) {
    m_small.push_back(icon);
    return int(m_small.size() - 1);
}

QIcon ResultModel::largeImage(qsizetype i) const {
    return i >= 0 && i < largeImageCount() ? m_large[size_t(i)] : QIcon();
}

QIcon ResultModel::smallImage(qsizetype i) const {
    return i >= 0 && i < smallImageCount() ? m_small[size_t(i)] : QIcon();
}

void ResultModel::setImagesAttached(bool attached) {
    if (m_attached == attached)
        return;
    m_attached = attached;
    if (m_shown > 0)
        emit dataChanged(index(0, Name), index(int(m_shown) - 1, Name), {Qt::DecorationRole});
}

void ResultModel::clearImages() {
    setImagesAttached(false);
    std::deque<QIcon>().swap(m_large);
    std::deque<QIcon>().swap(m_small);
}

void ResultModel::sortRows(int column, Qt::SortOrder order) {
    release();
    if (column < 0 || column >= ColumnCount || m_rows.size() < 2)
        return;

    // Sizes compare as numbers: for the right-aligned size text that is its text order (a space
    // sorts before every digit), for every size below 10^16 bytes. The other columns compare
    // their texts as shown, ignoring letter case.
    std::vector<QString> shownNames;
    if (column == Name || column == Notes) {
        shownNames.reserve(m_rows.size());
        for (size_t i = 0; i < m_rows.size(); ++i)
            shownNames.push_back(column == Name ? FileNames::displayText(m_rows[i].text)
                                                : notesText(qsizetype(i)));
    }
    auto less = [this, column, &shownNames](size_t a, size_t b) {
        const Row& x = m_rows[a];
        const Row& y = m_rows[b];
        switch (column) {
        case Size:
            return x.size < y.size;
        case Name:
        case Notes:
            return QString::compare(shownNames[a], shownNames[b], Qt::CaseInsensitive) < 0;
        case Path:
            return QString::compare(x.pathText, y.pathText, Qt::CaseInsensitive) < 0;
        case Type:
            return QString::compare(x.typeText, y.typeText, Qt::CaseInsensitive) < 0;
        default:
            return QString::compare(x.timeText, y.timeText, Qt::CaseInsensitive) < 0;
        }
    };

    std::vector<size_t> perm(m_rows.size());
    std::iota(perm.begin(), perm.end(), size_t(0));
    if (order == Qt::AscendingOrder)
        std::stable_sort(perm.begin(), perm.end(), less);
    else
        std::stable_sort(perm.begin(), perm.end(), [&](size_t a, size_t b) { return less(b, a); });

    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRowOf(m_rows.size());
    std::deque<Row> sorted;
    for (size_t i = 0; i < perm.size(); ++i) {
        newRowOf[perm[i]] = int(i);
        sorted.push_back(std::move(m_rows[perm[i]]));
    }
    m_rows = std::move(sorted);
    m_keys.clear();
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_keys.insertNew(m_rows[i].keyHash, quint32(i));
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before)
        after.append(index(newRowOf[size_t(old.row())], old.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
