#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <vector>

// A result row's key: the found file's full path, as FileNames::join makes it of the folder and
// the name, held as the two so that the rows of one folder share its text and no path is put
// together for a row until it is asked for.
struct RowKey {
    QString folder; // without a trailing "/": "" for the root
    QString name;
    bool inFolder = true; // false: the path is the name alone (it holds no "/")

    static RowKey of(const QString& folder, const QString& name);
    static RowKey fromPath(const QString& path);
    QString text() const;
    // Of the text: equal keys have equal hashes. `folderHash` is qHash(folder), for a caller that
    // keeps it for the rows of one folder.
    quint32 hash() const { return hashOf(qHash(folder), name, inFolder); }
    static quint32 hashOf(size_t folderHash, const QString& name, bool inFolder);
    bool operator==(const RowKey& other) const {
        return inFolder == other.inFolder && name == other.name && folder == other.folder;
    }
};

// The keys of the result rows, so that a second row with a key already held is refused in one
// look-up: open addressing over cells that hold a key's hash and its row's number, while the keys
// themselves stay in the rows. The cells are split in 16 parts by the hash, so that no growth
// moves more than a sixteenth of them at once (well below a millisecond at 100,000 rows), and
// emptying frees 16 blocks, not a node per key.
class RowKeys final {
public:
    // Adds `row` under a key of hash `hash` unless a row of that key is held: sameKey(n) tells
    // whether row n has the key. True when added.
    template <typename SameKey> bool insert(quint32 hash, quint32 row, const SameKey& sameKey) {
        Part& part = m_parts[hash % kParts];
        if (contains(part, hash, sameKey))
            return false;
        place(part, hash, row);
        return true;
    }
    // Adds a row whose key no other row has (rows put in another order).
    void insertNew(quint32 hash, quint32 row) { place(m_parts[hash % kParts], hash, row); }

    template <typename SameKey> bool contains(quint32 hash, const SameKey& sameKey) const {
        return contains(m_parts[hash % kParts], hash, sameKey);
    }
    // Starts loading the cell a look-up of this hash reads first, for a caller with other work to
    // do before it: at 100,000 rows and more the cells are out of the cache.
    void prefetch(quint32 hash) const {
        const Part& part = m_parts[hash % kParts];
        if (!part.cells.empty())
            __builtin_prefetch(&part.cells[startOf(part, hash)]);
    }

    // Room for this many rows in all, so that adding them moves no cells.
    void reserve(size_t rows);
    void clear() { m_parts = {}; }

private:
    struct Slot {
        quint32 hash = 0;
        quint32 row = 0; // row number + 1; 0 is an empty slot
    };
    struct Part {
        std::vector<Slot> cells; // a power of two in size, at most half full
        size_t used = 0;
    };
    static constexpr quint32 kParts = 16;

    static size_t startOf(const Part& part, quint32 hash) {
        return (hash / kParts) & (part.cells.size() - 1);
    }

    template <typename SameKey>
    static bool contains(const Part& part, quint32 hash, const SameKey& sameKey) {
        if (part.cells.empty())
            return false;
        const size_t mask = part.cells.size() - 1;
        for (size_t i = startOf(part, hash);; i = (i + 1) & mask) {
            const Slot& slot = part.cells[i];
            if (slot.row == 0)
                return false;
            if (slot.hash == hash && sameKey(slot.row - 1))
                return true;
        }
    }

    static void place(Part& part, quint32 hash, quint32 row);
    static void resize(Part& part, size_t cells);

    std::array<Part, kParts> m_parts;
};

// The keys of one folder's rows in a row, for a look-up that stays in the cache while the rows of a
// folder come one after another; emptied for the next folder without freeing or clearing cells.
class RunKeys final {
public:
    void reset();
    // As RowKeys::insert.
    template <typename SameKey> bool insert(quint32 hash, quint32 row, const SameKey& sameKey);

private:
    struct Cell {
        quint32 hash = 0;
        quint32 row = 0;
        quint32 generation = 0; // a cell of an earlier run is free
    };
    void grow();
    std::vector<Cell> m_cells;
    size_t m_used = 0;
    quint32 m_generation = 1;
};

template <typename SameKey>
bool RunKeys::insert(quint32 hash, quint32 row, const SameKey& sameKey) {
    if ((m_used + 1) * 2 > m_cells.size())
        grow();
    const size_t mask = m_cells.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Cell& cell = m_cells[i];
        if (cell.generation != m_generation) {
            cell = {hash, row, m_generation};
            ++m_used;
            return true;
        }
        if (cell.hash == hash && sameKey(cell.row))
            return false;
    }
}
