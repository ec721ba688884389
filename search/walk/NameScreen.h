#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace walk {

// The target names whose namesakes (FileNames::namesakeKey) are raised one by one, each key
// numbered in the order the names first give it, as TargetIndex numbers them. Read by every worker
// at once; never changed after construction.
//
// Every entry of a walk is looked up here, and nearly all of them are not there: a plain ASCII
// name is folded and hashed in one pass, a bit of its hash looked up in a small set that stays in
// the cache, and only where that bit is set its slot is looked for and compared with the key.
class NameScreen final {
public:
    explicit NameScreen(const QStringList& names);

    // The number of the entry's namesake key; -1 when it is none of the screen's. `name` is the
    // entry name as text, read only when the bytes are not plain ASCII.
    int find(std::string_view bytes, const QString& name) const;

private:
    struct Slot {
        uint32_t hash = 0; // the key's hash, folded
        int number = -1;   // of the key in m_keys; -1: empty
    };
    int lookUp(std::string_view key, uint64_t hash) const;
    void insert(std::string_view key, uint64_t hash);

    std::vector<std::string> m_keys; // bytes of the namesake keys, by number
    std::vector<Slot> m_slots;       // open addressing, a power of two at most half full
    uint64_t m_mask = 0;
    std::vector<uint64_t> m_bits; // a bit of each key's hash (bitOf)
};

} // namespace walk
