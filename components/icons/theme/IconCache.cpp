/*
 * Loads a theme folder's cache file whole into memory and answers name look-ups straight from
 * those bytes. The constructor keeps them only when age, version and the listed folders pass, and
 * clears them otherwise; has() then walks the hash table in place. Offsets come from the file
 * itself, so reads go through inside(), and one that falls outside yields zero or an empty string
 * instead of touching memory beyond the data.
 */
#include "components/icons/theme/IconCache.h"

#include <QFile>

#include <cstring>

#include <sys/stat.h>

namespace {

// The kinds of picture an image entry may flag.
constexpr quint32 kXpm = 1;
constexpr quint32 kSvg = 2;
constexpr quint32 kPng = 4;

// The cache's hash of a name, as gtk-update-icon-cache computes it.
quint32 nameHash(const char* p) {
    // Bytes above 127 are sign-extended, so 0xC3 enters as 0xFFFFFFC3; reading them unsigned would
    // lead to other buckets. Each further byte makes h * 31 + byte, wrapping at 32 bits: "ab"
    // gives 97 * 31 + 98 = 3105.
    quint32 h = quint32(static_cast<signed char>(*p));
    if (h != 0) {
        for (++p; *p != '\0'; ++p)
            h = (h << 5) - h + quint32(static_cast<signed char>(*p));
    }
    return h;
}

// The modification time in milliseconds, the precision the look-up compares at; -1 when missing.
qint64 modifiedMs(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

} // namespace

IconCache::IconCache(const QString& themeFolder) {
    const QString path = themeFolder + QStringLiteral("/icon-theme.cache");
    const qint64 cacheTime = modifiedMs(path);
    // Equal times pass: a cache written in the same millisecond as the folder's last change is
    // accepted.
    if (cacheTime < 0 || cacheTime < modifiedMs(themeFolder))
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_data = file.readAll();
    // Version 1.x, with room for its header.
    m_valid = m_data.size() >= 12 && read16(0) == 1;
    m_valid = m_valid && covers(themeFolder, cacheTime);
    if (!m_valid)
        m_data.clear();
}

// A listed folder that no longer exists gives -1 from modifiedMs, which is never newer than the
// cache, so it does not invalidate it; a name that cannot be read does.
bool IconCache::covers(const QString& themeFolder, qint64 cacheTime) const {
    const quint32 list = read32(8);
    const quint32 count = read32(list);
    if (!inside(list, 4 + 4 * quint64(count)))
        return false;
    for (quint32 i = 0; i < count; ++i) {
        const QByteArrayView name = stringAt(read32(list + 4 + 4 * i));
        if (name.isEmpty() || cacheTime < modifiedMs(themeFolder + u'/' + QString::fromUtf8(name)))
            return false;
    }
    return true;
}

// An entry holds three 32-bit offsets: the next entry of its bucket, its name and its image list.
// A chain ends at 0 or at an offset outside the file. The first entry with the name decides the
// answer.
bool IconCache::has(const QByteArray& name, bool svg) const {
    if (!m_valid || name.isEmpty())
        return false;
    const quint32 table = read32(4);
    const quint32 buckets = read32(table);
    // Widened before multiplying: in 32 bits, 4 * 0x40000000 would wrap to 0 and pass the check.
    if (buckets == 0 || !inside(table, 4 + 4 * quint64(buckets)))
        return false;
    quint32 entry = read32(table + 4 + 4 * (nameHash(name.constData()) % buckets));
    // No chain is longer than the file has entries, so a damaged file cannot hold the look-up in
    // a loop.
    for (qsizetype steps = 0; entry != 0 && inside(entry, 12) && steps < m_data.size() / 12;
         ++steps) {
        if (stringAt(read32(entry + 4)) == name) {
            const quint32 images = read32(entry + 8);
            const quint32 count = read32(images);
            if (!inside(images, 4 + 8 * quint64(count)))
                return false;
            const quint32 kinds = kPng | kXpm | (svg ? kSvg : 0);
            for (quint32 i = 0; i < count; ++i) {
                // Records of 8 bytes follow the 4-byte count, with the flags at byte 2 of each:
                // for i = 1 that is images + 14.
                if ((read16(images + 4 + 8 * i + 2) & kinds) != 0)
                    return true;
            }
            return false;
        }
        entry = read32(entry);
    }
    return false;
}

bool IconCache::inside(quint32 offset, quint64 length) const {
    return quint64(offset) + length <= quint64(m_data.size());
}

// The view points into m_data, so it holds only while that array is unchanged.
QByteArrayView IconCache::stringAt(quint32 offset) const {
    if (!inside(offset, 1))
        return {};
    const char* start = m_data.constData() + offset;
    const void* end = std::memchr(start, '\0', size_t(m_data.size()) - offset);
    return end == nullptr ? QByteArrayView() : QByteArrayView(start, static_cast<const char*>(end));
}

quint32 IconCache::read16(quint32 offset) const {
    if (!inside(offset, 2))
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(m_data.constData()) + offset;
    return quint32(p[0]) << 8 | p[1];
}

// Most significant byte first, whatever the machine's own order: 00 00 01 04 gives 260.
quint32 IconCache::read32(quint32 offset) const {
    if (!inside(offset, 4))
        return 0;
    const auto* p = reinterpret_cast<const uchar*>(m_data.constData()) + offset;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}
