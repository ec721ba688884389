#pragma once

#include <QByteArray>
#include <QString>

// A theme folder's icon-theme.cache (made by gtk-update-icon-cache) as the theme's look-up reads
// it: a hash table of the icon names the folder holds, with the kinds of picture each has. The
// look-up trusts it while it is no older than the folder and every folder it lists, and then
// tries no other folder of that theme for a name, so a name it lacks is missing there at once.
class IconCache final {
public:
    // Reads `themeFolder`/icon-theme.cache; invalid when missing, of another version, damaged or
    // older than a folder it covers.
    explicit IconCache(const QString& themeFolder);

    bool isValid() const { return m_valid; }
    // Whether the cache lists `name` with a .png or .xpm picture, or an .svg one where `svg`.
    bool has(const QByteArray& name, bool svg) const;

private:
    bool covers(const QString& themeFolder, qint64 cacheTime) const;
    quint32 read16(quint32 offset) const;
    quint32 read32(quint32 offset) const;
    bool inside(quint32 offset, quint64 length) const;
    // The string that starts at `offset`, empty when it does not end inside the file.
    QByteArrayView stringAt(quint32 offset) const;

    QByteArray m_data;
    bool m_valid = false;
};
