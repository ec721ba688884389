#include "search/walk/NameScreen.h"

#include "components/files/paths/FileNames.h"

#include <QByteArray>

#include <bit>

namespace walk {

namespace {

// FNV-1a: one multiplication per byte, folded in the same pass that lowers the letters.
constexpr uint64_t kOffset = 0xcbf29ce484222325ULL;
constexpr uint64_t kPrime = 0x100000001b3ULL;

// FNV's low bits mix poorly on their own; the slot takes the high half in.
uint32_t folded(uint64_t hash) {
    return uint32_t(hash ^ (hash >> 32));
}

// 64 Kibit: about one in eight names that are none of 5,000 keys gets past it.
constexpr uint64_t kBits = uint64_t(1) << 16;
uint64_t bitOf(uint64_t hash) {
    return (hash >> 40) & (kBits - 1);
}

uint64_t hashOf(std::string_view bytes) {
    uint64_t hash = kOffset;
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * kPrime;
    return hash;
}

} // namespace

NameScreen::NameScreen(const QStringList& names) {
    const size_t count = std::bit_ceil(std::max<size_t>(16, size_t(names.size()) * 2));
    m_slots.resize(count);
    m_mask = count - 1;
    m_bits.resize(kBits / 64);
    for (const QString& name : names) {
        const QByteArray key = FileNames::toBytes(FileNames::namesakeKey(name));
        const std::string_view bytes(key.constData(), size_t(key.size()));
        const uint64_t hash = hashOf(bytes);
        if (lookUp(bytes, hash) < 0)
            insert(bytes, hash);
    }
}

int NameScreen::lookUp(std::string_view key, uint64_t hash) const {
    const uint64_t bit = bitOf(hash);
    if ((m_bits[bit / 64] & (uint64_t(1) << (bit % 64))) == 0)
        return -1;
    const uint32_t fold = folded(hash);
    for (uint64_t i = fold & m_mask;; i = (i + 1) & m_mask) {
        const Slot& slot = m_slots[i];
        if (slot.number < 0)
            return -1;
        if (slot.hash == fold && m_keys[size_t(slot.number)] == key)
            return slot.number;
    }
}

void NameScreen::insert(std::string_view key, uint64_t hash) {
    const uint32_t fold = folded(hash);
    uint64_t i = fold & m_mask;
    while (m_slots[i].number >= 0)
        i = (i + 1) & m_mask;
    m_slots[i] = {fold, int(m_keys.size())};
    const uint64_t bit = bitOf(hash);
    m_bits[bit / 64] |= uint64_t(1) << (bit % 64);
    m_keys.emplace_back(key);
}

int NameScreen::find(std::string_view bytes, const QString& name) const {
    if (FileNames::isAscii(bytes)) {
        // Plain ASCII folds to ASCII lower case; no string needs to be built for it.
        char lowered[256];
        if (bytes.size() > sizeof lowered)
            return -1;
        uint64_t hash = kOffset;
        for (size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            lowered[i] = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            hash = (hash ^ static_cast<unsigned char>(lowered[i])) * kPrime;
        }
        return lookUp(std::string_view(lowered, bytes.size()), hash);
    }
    const QByteArray key = FileNames::toBytes(FileNames::namesakeKey(name));
    const std::string_view keyBytes(key.constData(), size_t(key.size()));
    return lookUp(keyBytes, hashOf(keyBytes));
}

} // namespace walk
