#pragma once

#include <QHashFunctions>
#include <QString>

#include <array>
#include <vector>

// The keys of the result rows, so that a second row with a key already held is refused in one
// look-up: open addressing over cells that hold part of a key's hash and its row's number, while
// the keys themselves stay in the rows. The cells are split in 16 parts by the hash, so that no
// growth moves more than a sixteenth of them at once (well below a millisecond at 100,000 rows),
// and emptying frees 16 blocks, not a node per key.
class RowKeys final {
public:
    static quint32 hashOf(const QString& key) { return quint32(qHash(key)); }

    // Adds `row` under `key` (of hash `hash`) unless a row of that key is held; keyOf(n) gives the
    // key of row n. True when added.
    template <typename KeyOf>
    bool insert(const QString& key, quint32 hash, quint32 row, const KeyOf& keyOf) {
        Part& part = m_parts[hash % kParts];
        if (contains(part, key, hash, keyOf))
            return false;
        place(part, hash, row);
        return true;
    }
    // Adds a row whose key no other row has (rows put in another order).
    void insertNew(quint32 hash, quint32 row) { place(m_parts[hash % kParts], hash, row); }

    template <typename KeyOf>
    bool contains(const QString& key, quint32 hash, const KeyOf& keyOf) const {
        return contains(m_parts[hash % kParts], key, hash, keyOf);
    }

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

    template <typename KeyOf>
    static bool contains(const Part& part, const QString& key, quint32 hash, const KeyOf& keyOf) {
        if (part.cells.empty())
            return false;
        const size_t mask = part.cells.size() - 1;
        for (size_t i = startOf(part, hash);; i = (i + 1) & mask) {
            const Slot& slot = part.cells[i];
            if (slot.row == 0)
                return false;
            if (slot.hash == hash && keyOf(slot.row - 1) == key)
                return true;
        }
    }

    static void place(Part& part, quint32 hash, quint32 row);

    std::array<Part, kParts> m_parts;
};
