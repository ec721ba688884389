/*
 * Serves the result rows to the view from a store in which a row's serial, its number of arrival,
 * stays fixed until clear. Sorting changes positions only; serialOf and positionOf translate
 * between the two. A new row passes through add, which refuses a taken key, and becomes visible
 * when m_shown grows, at once in append or later in release after hold. Key hashes may wait in
 * m_pendingKeys, so a look-up in m_keys must call flushKeys first. The content check reports by
 * serial, and clear can leave the freeing of many rows to a thread.
 */
#include "search/ResultModel.h"

#include "components/files/FileIcons.h"
#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTypes.h"

#include <algorithm>
#include <limits>
#include <system_error>
#include <utility>

namespace {

// Below this many rows a clear frees them at once; above, a thread does.
constexpr size_t kFreeAsideRows = 4096;

} // namespace

// The bulky parts of a cleared list, kept together so that they can be handed to a thread in one
// move.
struct ResultModel::Old {
    RowStore rows;
    RowKeys keys;
    RowKeys folderKeys;
    std::vector<quint32> order;
    std::vector<quint32> positions;
};

namespace {

QString typeText(const RowStore::Record& r) {
    return r.typeId < 0 ? QString() : FileTypes::type(r.typeId).comment;
}

} // namespace

ResultModel::ResultModel(QObject* parent)
    : QAbstractTableModel(parent) {}

// Defined here because m_aside owns Old objects, and destroying them needs the complete type.
ResultModel::~ResultModel() = default;

// Counts shown rows only: held rows are in the store but must stay unknown to views until release
// announces them.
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

// Does not check the position; data and ResultList::subItemText do so before they call.
QString ResultModel::columnText(qsizetype i, int column) const {
    const RowStore::Record& r = row(i);
    switch (column) {
    case Name:
        return FileNames::displayText(rowText(i));
    case Path:
        return m_store.folder(r.folder).pathText;
    case Size:
        return ResultText::SizeText(r.size);
    case Type:
        return typeText(r);
    case Modified:
        return timeText(r);
    case Notes:
        return notesText(i);
    default:
        return {};
    }
}

QString ResultModel::rowText(qsizetype i) const {
    return serialText(serialOf(i));
}

// m_texts has entries only for rows whose text differs from the file name, so it is often empty
// and the look-up is skipped.
QString ResultModel::serialText(qsizetype serial) const {
    if (!m_texts.isEmpty()) {
        const auto own = m_texts.constFind(quint32(serial));
        if (own != m_texts.constEnd())
            return *own;
    }
    return m_store.name(serial);
}

// Worked out from the record at each call and not stored, so ranks and sameContent set later show
// at the next drawing.
RowNotes::Gist ResultModel::notesGist(const RowStore::Record& r) const {
    // A row not found by a search has no pair to tell of.
    if (r.namesake < 0 && !r.sameContent)
        return {};
    RowNotes::PairFacts facts;
    facts.foundSeconds = r.foundSeconds;
    facts.targetSeconds = r.targetSeconds;
    facts.coarseTimes = r.coarseTimes;
    facts.searchStartSeconds = m_searchStart;
    facts.candidateRank = r.candidateRank;
    facts.candidates = r.candidates;
    facts.targets = r.targets;
    facts.sameContent = r.sameContent;
    return RowNotes::gist(facts);
}

QString ResultModel::notesText(qsizetype i) const {
    return RowNotes::text(notesGist(row(i)));
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_shown))
        return {};
    const RowStore::Record& r = row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // The size's padding is for the text order; drawn, the digits alone align right.
        if (index.column() == Size)
            return QString::number(r.size);
        return columnText(index.row(), index.column());
    // While the images are detached rows draw without a picture, even if they still have one in
    // the list.
    case Qt::DecorationRole:
        if (index.column() == Name && m_attached)
            return smallImage(imageOf(index.row()));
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
            return FileNames::displayText(keyText(index.row()));
        return data(index, Qt::DisplayRole);
    default:
        return {};
    }
}

// Only the check mark can be edited. Any value other than Qt::Checked, a partial check included,
// unchecks the row.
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

// Held rows count as present here, unlike in find. The hash narrows the search and the full key
// decides.
bool ResultModel::contains(const QString& key) const {
    flushKeys();
    const RowKey k = RowKey::fromPath(key);
    return m_keys.contains(k.hash(), [&](quint32 n) { return m_store.key(n) == k; });
}

// Moves the waiting hashes into m_keys. They are in serial order and start at m_keyedRows: with
// 100 rows keyed and 3 waiting, they belong to serials 100, 101 and 102, and m_keyedRows becomes
// 103. insertNew can do without a comparison because add has already ruled out duplicates.
void ResultModel::flushKeys() const {
    const size_t count = m_pendingKeys.size();
    if (count == 0)
        return;
    m_keys.reserve(m_keyedRows + count);
    // The cells are out of the cache at 100,000 rows: each load starts a few keys ahead.
    constexpr size_t ahead = 32;
    for (size_t i = 0; i < count; ++i) {
        if (i + ahead < count)
            m_keys.prefetch(m_pendingKeys[i + ahead]);
        m_keys.insertNew(m_pendingKeys[i], quint32(m_keyedRows + i));
    }
    m_keyedRows += count;
    // The swap gives the deque's memory back, which clear() need not do.
    std::deque<quint32>().swap(m_pendingKeys);
}

// A run is a stretch of rows from one folder. For folders arriving as a, a, b, a there are three
// runs, and the last is not new, so its names have to be checked against all rows.
void ResultModel::startRun(quint32 folder) {
    m_runFolder = folder;
    m_runNames.reset();
    const RowStore::Folder& f = m_store.folder(folder);
    // The insert is also the test: it succeeds only if no earlier run had a folder of this key.
    m_runIsNew = m_folderKeys.insert(f.hash, folder,
                                     [&](quint32 n) { return m_store.folder(n).key == f.key; });
}

// Stores the row first and tests its key afterwards, so that sameKey can compare two stored
// records. On a taken key dropLast takes the row out again, before the texts, images and order
// have grown, which keeps them in step with the store.
bool ResultModel::add(const NewRow& row) {
    const quint32 folder = m_store.folderFor(row.folder, row.pathText);
    if (folder != m_runFolder)
        startRun(folder);
    const quint32 hash = RowKey::hashOf(m_store.folder(folder).hash, row.name, row.inFolder);
    // Read before the store grows, so it is the index the new row is about to get.
    const auto serial = quint32(m_store.size());
    RowStore::Record& r = m_store.add(row.name);
    r.folder = folder;
    r.inFolder = row.inFolder;
    const auto sameKey = [&](quint32 n) { return m_store.sameKey(n, r); };
    // A key of a folder no earlier row had can only be taken by a row of this run.
    bool free = false;
    if (m_runIsNew) {
        // Within a new folder only the run's own small table is asked; the big one gets the hash
        // later, in flushKeys.
        free = m_runNames.insert(hash, serial, sameKey);
        if (free)
            m_pendingKeys.push_back(hash);
    } else {
        // Earlier rows of this folder may still be waiting. Without the flush a duplicate of one
        // would be missed, and the new m_keyedRows below would pass over them.
        flushKeys();
        free = m_keys.insert(hash, serial, sameKey);
        if (free)
            m_keyedRows = serial + 1;
    }
    if (!free) {
        m_store.dropLast();
        return false;
    }
    r.size = row.size;
    r.foundSeconds = row.foundSeconds;
    // A type number above 32767 does not fit and becomes -1, which typeText shows as empty.
    r.typeId = row.typeId <= std::numeric_limits<qint16>::max() ? qint16(row.typeId) : -1;
    r.targetSeconds = row.targetSeconds;
    r.namesake = row.namesake;
    // Limited, not wrapped: 300 targets are kept as 255, where a bare cast would make them 44.
    r.targets = quint8(std::clamp(row.targets, 0, 255));
    r.coarseTimes = row.coarseTimes;
    if (row.text != nullptr)
        m_texts.insert(serial, *row.text);
    m_images.push_back(qint16(r.typeId));
    // An empty m_order means the rows have not been sorted since the last clear, and nothing needs
    // to be kept.
    if (!m_order.empty()) {
        m_order.push_back(serial);
        m_positions.push_back(serial); // rows added after a sort keep their place at the end
    }
    return true;
}

// The held rows must be shown first, since ++m_shown reveals the next serial: with 10 rows stored
// and 8 shown it would reveal row 8, not the new one. They are released even if the new key turns
// out to be taken. add may run before beginInsertRows because rowCount follows m_shown, not the
// store.
bool ResultModel::append(const NewRow& row) {
    release(); // rows keep the order in which they came
    const int at = int(m_shown);
    if (!add(row))
        return false;
    beginInsertRows(QModelIndex(), at, at);
    ++m_shown;
    endInsertRows();
    return true;
}

// The row's key is taken from now on, though find does not report it before release.
bool ResultModel::hold(const NewRow& row) {
    return add(row);
}

// Announces all held rows as one insertion: with 40 shown and 47 stored, rows 40 to 46. With none
// held, the range would end before it starts, hence the early return.
void ResultModel::release() {
    if (qsizetype(m_shown) == m_store.size())
        return;
    beginInsertRows(QModelIndex(), int(m_shown), int(m_store.size()) - 1);
    m_shown = size_t(m_store.size());
    endInsertRows();
}

// Swaps in empty containers between the reset signals and leaves the freeing for after them, so
// views do not wait for it inside the reset. Serials start again at 0.
void ResultModel::clear() {
    auto old = std::make_unique<Old>();
    beginResetModel();
    old->rows = std::exchange(m_store, RowStore());
    m_shown = 0;
    m_checkFrom = 0;
    std::deque<quint32>().swap(m_pendingKeys);
    m_keyedRows = 0;
    old->keys = std::exchange(m_keys, RowKeys());
    old->folderKeys = std::exchange(m_folderKeys, RowKeys());
    // Folder numbers start again too: a new folder with the old run's number would otherwise skip
    // startRun and go on with the old m_runIsNew.
    m_runFolder = kNoFolder;
    m_runNames.reset();
    old->order = std::exchange(m_order, {});
    old->positions = std::exchange(m_positions, {});
    m_texts.clear();
    // The pictures outlast the rows. After 5 pictures the base is 5, so the next row, serial 0,
    // has its picture at position 5.
    m_imageBase = qsizetype(m_images.size());
    m_times = ResultText::TimeTexts(); // the zone as it is now
    endResetModel();
    // A small list is freed right here, as old goes out of scope. A larger one is set aside, and
    // while m_freeLater is on it waits there for setFreeLater(false).
    if (old->rows.size() < qsizetype(kFreeAsideRows))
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
    // The vector has been moved from, with or without a thread; clear makes certain it is empty
    // for the next use.
    m_aside.clear();
}

// A position out of range or an unchanged mark does nothing, so views hear of real changes only.
void ResultModel::setChecked(qsizetype i, bool checked) {
    if (i < 0 || i >= size() || row(i).checked == checked)
        return;
    m_store[serialOf(i)].checked = checked;
    const QModelIndex at = index(int(i), Name);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

qsizetype ResultModel::find(const RowKey& key) const {
    flushKeys();
    qsizetype at = -1;
    m_keys.contains(key.hash(), [&](quint32 n) {
        // A held row's key is in the table, but the row has no position to give yet; the result is
        // then -1, as for an unknown key.
        if (n >= m_shown || !(m_store.key(n) == key))
            return false;
        at = positionOf(qsizetype(n));
        return true;
    });
    return at;
}

// Hands out only the rows added since the last call: after a first call at 100 rows, 20 more give
// a view from serial 100. It is empty if none came, and clear starts again from 0.
RowStore::View ResultModel::rowsToCheck() {
    const qsizetype from = std::exchange(m_checkFrom, m_store.size());
    return m_store.view(from);
}

// One change for the span of rows a batch touched: a view takes it in one step, not one per row.
void ResultModel::notesChanged(qsizetype first, qsizetype last) {
    // The callers start with first at size() and last at -1, so a batch that touched no row sends
    // nothing.
    if (first <= last)
        emit dataChanged(index(int(first), Notes), index(int(last), Notes), {Qt::DisplayRole});
}

// rank.row is a serial, so results still reach the right rows if the list was sorted during the
// check. Changes at positions 7, 3 and 12 are sent as one span from 3 to 12.
void ResultModel::setRanks(const QList<ContentCheck::Rank>& ranks) {
    constexpr int most = std::numeric_limits<qint16>::max();
    qsizetype first = size();
    qsizetype last = -1;
    for (const ContentCheck::Rank& rank : ranks) {
        if (rank.row < 0 || rank.row >= qsizetype(m_shown))
            continue;
        RowStore::Record& r = m_store[rank.row];
        // Ranks and counts beyond 32767 stay at that value instead of wrapping to negative ones.
        r.candidateRank = qint16(std::min(rank.rank, most));
        r.candidates = qint16(std::min(rank.candidates, most));
        const qsizetype i = positionOf(rank.row);
        first = std::min(first, i);
        last = std::max(last, i);
    }
    notesChanged(first, last);
}

void ResultModel::setSameContent(const QList<qsizetype>& rows) {
    qsizetype first = size();
    qsizetype last = -1;
    for (const qsizetype serial : rows) {
        // Rows already marked are passed over, so they do not widen the span to be redrawn.
        if (serial < 0 || serial >= qsizetype(m_shown) || m_store[serial].sameContent)
            continue;
        m_store[serial].sameContent = true;
        const qsizetype i = positionOf(serial);
        first = std::min(first, i);
        last = std::max(last, i);
    }
    notesChanged(first, last);
}

// Of three candidates ranked 1, 2 and 3 the first is checked and the others unchecked. Rows with
// fewer than two candidates keep their marks, as they have no rival to be chosen from.
void ResultModel::checkNewestCandidates() {
    for (qsizetype i = 0; i < size(); ++i) {
        if (row(i).candidates >= 2)
            setChecked(i, row(i).candidateRank == 1);
    }
}

void ResultModel::uncheckSameContent() {
    for (qsizetype i = 0; i < size(); ++i) {
        if (row(i).sameContent)
            setChecked(i, false);
    }
}

// Takes a position in the image list, not a row. The list stores type numbers, from which the icon
// is looked up; a position outside it gives a null icon.
QIcon ResultModel::largeImage(qsizetype i) const {
    return i >= 0 && i < largeImageCount() ? FileIcons::largeIcon(m_images[size_t(i)]) : QIcon();
}

QIcon ResultModel::smallImage(qsizetype i) const {
    return i >= 0 && i < smallImageCount() ? FileIcons::smallIcon(m_images[size_t(i)]) : QIcon();
}

// ResultList calls this for every added row, so the unchanged case returns first. A real change
// redraws the names of all shown rows, if there are any.
void ResultModel::setImagesAttached(bool attached) {
    if (m_attached == attached)
        return;
    m_attached = attached;
    if (m_shown > 0)
        emit dataChanged(index(0, Name), index(int(m_shown) - 1, Name), {Qt::DecorationRole});
}

// Detaches first, so that views stop asking for pictures before the list goes. With 5 rows in the
// store the base becomes -5, and the next row, serial 5, has its picture at position 0.
void ResultModel::clearImages() {
    setImagesAttached(false);
    std::deque<qint16>().swap(m_images);
    // The rows there are keep no pictures; later ones take theirs from the start of the lists.
    m_imageBase = -m_store.size();
}
