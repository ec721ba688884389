/*
 * Stores result rows in fixed blocks of 1024 records and 1024 folders, with the name text in
 * blocks of at least 64 KiB. A caller takes a folder number from folderFor, then calls add, which
 * places the name through nameRoom and returns the record for the caller to fill. Reading runs the
 * other way: a record's nameAt gives block and offset, and nameBytes and textOf turn the bytes
 * back into a QString. A View copies the block pointers and shares ownership of the blocks, so it
 * works without the store's own vectors.
 */
#include "search/match/RowStore.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <utility>

struct RowStore::Blocks {
    std::vector<std::unique_ptr<Record[]>> records;
    std::vector<std::unique_ptr<Folder[]>> folders;
    std::vector<std::unique_ptr<char[]>> names;
};

static_assert(sizeof(RowStore::Record) == 48, "the record's size is in its comment");

namespace {

// Where a record's name is, in characters and bytes, the long ones past their length.
struct NameBytes {
    const char* at = nullptr;
    size_t length = 0;
    size_t bytes = 0;
};

// A long name begins with its length in four bytes, copied out with memcpy because a name may
// start at an unaligned offset. 70,000 Latin-1 characters thus take 70,004 bytes.
NameBytes nameBytes(const char* at, const RowStore::Record& r) {
    NameBytes n{at, r.nameLength, 0};
    if (r.nameLength == RowStore::kLongName) {
        quint32 length = 0;
        std::memcpy(&length, n.at, sizeof length);
        n.at += sizeof length;
        n.length = length;
    }
    n.bytes = r.wideName ? n.length * 2 : n.length;
    return n;
}

QString textOf(const NameBytes& n, bool wide) {
    if (!wide)
        return QString::fromLatin1(n.at, qsizetype(n.length));
    QString text(qsizetype(n.length), Qt::Uninitialized);
    std::memcpy(text.data(), n.at, n.bytes);
    return text;
}

bool isLatin1(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
}

} // namespace

RowStore::RowStore()
    : m_blocks(std::make_shared<Blocks>()) {}

RowStore::~RowStore() = default;
RowStore::RowStore(RowStore&&) noexcept = default;
RowStore& RowStore::operator=(RowStore&&) noexcept = default;

// Only the last folder is compared, so rows from A, B, A make three entries and two numbers can
// carry equal keys. The null test is separate because QString's == takes null and empty as equal.
quint32 RowStore::folderFor(const QString& key, const QString& pathText) {
    if (m_folderCount > 0) {
        const quint32 last = quint32(m_folderCount - 1);
        const Folder& f = folder(last);
        // The walk hands the rows of one folder the same text: most rows end at the first test.
        const auto same = [](const QString& a, const QString& b) {
            return a.size() == b.size() && (a.constData() == b.constData() || a == b);
        };
        if (same(f.key, key) && same(f.pathText, pathText) && f.key.isNull() == key.isNull())
            return last;
    }
    if ((m_folderCount & kMask) == 0) {
        m_blocks->folders.push_back(std::make_unique<Folder[]>(kBlock));
        m_folders.push_back(m_blocks->folders.back().get());
    }
    Folder& f = m_folders[m_folderCount >> kShift][m_folderCount & kMask];
    f = {key, pathText, qHash(key)};
    return quint32(m_folderCount++);
}

// With 65,530 bytes used, a 10-byte name opens a new block and the last 6 bytes stay unused. The
// test for a full block matters for an empty name: offset 65,536 would spill into the block
// number's bits.
quint32 RowStore::nameRoom(size_t count) {
    if (m_names.empty() || m_nameUsed >= kNameBlock || m_nameUsed + count > m_nameLimit) {
        // A name longer than a block has a block of its own.
        const size_t size = std::max(kNameBlock, count);
        m_blocks->names.push_back(std::make_unique_for_overwrite<char[]>(size));
        m_names.push_back(m_blocks->names.back().get());
        m_nameUsed = 0;
        m_nameLimit = size;
    }
    const auto at = quint32(((m_names.size() - 1) << kNameShift) | m_nameUsed);
    m_nameUsed += count;
    // A block of its own holds one name.
    if (m_nameLimit > kNameBlock)
        m_nameUsed = m_nameLimit;
    return at;
}

RowStore::Record& RowStore::add(QStringView name) {
    // After dropLast has gone back over a block's edge, the block for this index already exists.
    // The second test reuses it; another push would put the block numbers out of step.
    if ((m_size & kMask) == 0 && (m_size >> kShift) == m_records.size()) {
        m_blocks->records.push_back(std::make_unique<Record[]>(kBlock));
        m_records.push_back(m_blocks->records.back().get());
    }
    Record& r = (*this)[qsizetype(m_size++)];
    r.wideName = !isLatin1(name);
    const auto length = size_t(name.size());
    // Length 65,535 itself counts as long, since that value is the marker.
    const bool isLong = length >= kLongName;
    const size_t bytes = r.wideName ? length * 2 : length;
    r.nameLength = isLong ? kLongName : quint16(length);
    r.nameAt = nameRoom(bytes + (isLong ? sizeof(quint32) : 0));
    char* at = m_names.back() + (r.nameAt & (kNameBlock - 1));
    if (isLong) {
        const auto stored = quint32(length);
        std::memcpy(at, &stored, sizeof stored);
        at += sizeof stored;
    }
    if (r.wideName)
        std::memcpy(at, name.utf16(), bytes);
    else
        std::transform(name.begin(), name.end(), at, [](QChar c) { return char(c.unicode()); });
    return r;
}

void RowStore::dropLast() {
    if (m_size == 0)
        return;
    Record& r = (*this)[qsizetype(--m_size)];
    // Its name is the last one in the names' blocks: the next name takes its place.
    if ((r.nameAt >> kNameShift) == m_names.size() - 1 && m_nameLimit == kNameBlock)
        m_nameUsed = r.nameAt & (kNameBlock - 1);
    // add sets only the name's fields, so a reused slot needs its defaults back.
    r = Record();
}

QString RowStore::nameText(const char* const* blocks, const Record& r) {
    return textOf(nameBytes(nameStart(blocks, r.nameAt), r), r.wideName);
}

QString RowStore::name(qsizetype i) const {
    return nameText(m_names.data(), (*this)[i]);
}

RowKey RowStore::key(qsizetype i) const {
    const Record& r = (*this)[i];
    return {folder(r.folder).key, name(i), r.inFolder};
}

// `other` must belong to this store, as its name and folder are looked up here. Equal texts always
// get the same width from add, so comparing bytes is enough.
bool RowStore::sameKey(qsizetype i, const Record& other) const {
    const Record& r = (*this)[i];
    if (r.inFolder != other.inFolder || r.wideName != other.wideName)
        return false;
    const NameBytes a = nameBytes(nameStart(m_names.data(), r.nameAt), r);
    const NameBytes b = nameBytes(nameStart(m_names.data(), other.nameAt), other);
    return a.bytes == b.bytes && std::memcmp(a.at, b.at, a.bytes) == 0 &&
           (r.folder == other.folder || folder(r.folder).key == folder(other.folder).key);
}

// Call it on the owner's thread: add may reallocate the pointer vectors while they are copied
// here.
RowStore::View RowStore::view(qsizetype first) const {
    View v;
    v.m_keep = m_blocks;
    v.m_records.assign(m_records.begin(), m_records.end());
    v.m_folders.assign(m_folders.begin(), m_folders.end());
    v.m_names.assign(m_names.begin(), m_names.end());
    v.m_first = first;
    v.m_end = size();
    return v;
}

// The index counts from the store's start, not from first(): row 1500 is slot 476 of block 1.
const RowStore::Record& RowStore::View::operator[](qsizetype i) const {
    return m_records[size_t(i) >> kShift][size_t(i) & kMask];
}

const RowStore::Folder& RowStore::View::folder(quint32 i) const {
    return m_folders[size_t(i) >> kShift][size_t(i) & kMask];
}

QString RowStore::View::name(qsizetype i) const {
    return nameText(m_names.data(), (*this)[i]);
}

QString RowStore::View::path(qsizetype i) const {
    const Record& r = (*this)[i];
    return RowKey{folder(r.folder).key, name(i), r.inFolder}.text();
}
