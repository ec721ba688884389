/*
 * Splits paths into row keys, hashes them, and maintains the two open-addressing tables that find
 * duplicate keys. Both tables probe linearly from a masked hash, so their sizes must be powers of
 * two, and both stay at most half full, so a probe always meets a free cell.
 */
#include "search/match/RowKeys.h"

#include <algorithm>
#include <bit>

namespace {

constexpr size_t kFirstSlots = 64;

} // namespace

RowKey RowKey::of(const QString& folder, const QString& name) {
    // "/" becomes the empty folder, and text() puts the slash back, so "/" with "a" gives "/a".
    if (folder.endsWith(u'/'))
        return {folder.chopped(1), name, true};
    return {folder, name, true};
}

RowKey RowKey::fromPath(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {QString(), path, false};
    return {path.left(slash), path.mid(slash + 1), true};
}

QString RowKey::text() const {
    return inFolder ? folder + u'/' + name : name;
}

quint32 RowKey::hashOf(size_t folderHash, const QString& name, bool inFolder) {
    const size_t mixed = folderHash * 0x9e3779b97f4a7c15ULL + qHash(name) + (inFolder ? 1 : 0);
    // Folds the high half into the low one before the cut to 32 bits, so the upper bits count too.
    return quint32(mixed ^ (mixed >> 32));
}

void RowKeys::resize(Part& part, size_t cells) {
    std::vector<Slot> old(cells);
    old.swap(part.cells);
    const size_t mask = part.cells.size() - 1;
    for (const Slot& slot : old) {
        if (slot.row == 0)
            continue;
        size_t i = startOf(part, slot.hash);
        while (part.cells[i].row != 0)
            i = (i + 1) & mask;
        part.cells[i] = slot;
    }
}

void RowKeys::reserve(size_t rows) {
    // The hashes share the rows out about evenly; a part that gets more grows as it would.
    const size_t cells = std::bit_ceil(std::max(kFirstSlots, 2 * (rows / kParts + 1)));
    // For 1000 rows each part gets 128 cells: 2 * (62 + 1) is 126, rounded up.
    for (Part& part : m_parts) {
        if (part.cells.size() < cells)
            resize(part, cells);
    }
}

void RowKeys::place(Part& part, quint32 hash, quint32 row) {
    // A part of 64 cells takes 32 rows; the 33rd doubles it first.
    if ((part.used + 1) * 2 > part.cells.size())
        resize(part, std::max(kFirstSlots, part.cells.size() * 2));
    const size_t mask = part.cells.size() - 1;
    size_t i = startOf(part, hash);
    while (part.cells[i].row != 0)
        i = (i + 1) & mask;
    part.cells[i] = {hash, row + 1};
    ++part.used;
}

void RunKeys::reset() {
    m_used = 0;
    // A run of a large folder does not keep its cells for the small ones after it.
    if (m_cells.size() > 65536)
        std::vector<Cell>().swap(m_cells);
    // Raising the generation frees the cells at once. When it wraps to 0, old cells could pass for
    // current ones, so they are cleared and counting restarts at 1, as 0 marks cells never used.
    if (++m_generation == 0) {
        std::fill(m_cells.begin(), m_cells.end(), Cell());
        m_generation = 1;
    }
}

void RunKeys::grow() {
    std::vector<Cell> old(std::max<size_t>(64, m_cells.size() * 2));
    old.swap(m_cells);
    const size_t mask = m_cells.size() - 1;
    for (const Cell& cell : old) {
        if (cell.generation != m_generation)
            continue;
        size_t i = cell.hash & mask;
        while (m_cells[i].generation == m_generation)
            i = (i + 1) & mask;
        m_cells[i] = cell;
    }
}
