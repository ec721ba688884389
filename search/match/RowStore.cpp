#include "search/match/RowStore.h"

#include <QHashFunctions>

#include <utility>

struct RowStore::Blocks {
    std::vector<std::unique_ptr<Record[]>> records;
    std::vector<std::unique_ptr<Folder[]>> folders;
};

RowStore::RowStore()
    : m_blocks(std::make_shared<Blocks>()) {}

RowStore::~RowStore() = default;
RowStore::RowStore(RowStore&&) noexcept = default;
RowStore& RowStore::operator=(RowStore&&) noexcept = default;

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

RowStore::Record& RowStore::add() {
    if ((m_size & kMask) == 0 && (m_size >> kShift) == m_records.size()) {
        m_blocks->records.push_back(std::make_unique<Record[]>(kBlock));
        m_records.push_back(m_blocks->records.back().get());
    }
    return (*this)[qsizetype(m_size++)];
}

void RowStore::dropLast() {
    if (m_size > 0)
        (*this)[qsizetype(--m_size)] = Record();
}

RowKey RowStore::key(qsizetype i) const {
    const Record& r = (*this)[i];
    return {folder(r.folder).key, r.name, r.inFolder};
}

bool RowStore::sameKey(qsizetype i, const Record& other) const {
    const Record& r = (*this)[i];
    return r.inFolder == other.inFolder && r.name == other.name &&
           (r.folder == other.folder || folder(r.folder).key == folder(other.folder).key);
}

RowStore::View RowStore::view(qsizetype first) const {
    View v;
    v.m_keep = m_blocks;
    v.m_records.assign(m_records.begin(), m_records.end());
    v.m_folders.assign(m_folders.begin(), m_folders.end());
    v.m_first = first;
    v.m_end = size();
    return v;
}

const RowStore::Record& RowStore::View::operator[](qsizetype i) const {
    return m_records[size_t(i) >> kShift][size_t(i) & kMask];
}

const RowStore::Folder& RowStore::View::folder(quint32 i) const {
    return m_folders[size_t(i) >> kShift][size_t(i) & kMask];
}

QString RowStore::View::path(qsizetype i) const {
    const Record& r = (*this)[i];
    return RowKey{folder(r.folder).key, r.name, r.inFolder}.text();
}
