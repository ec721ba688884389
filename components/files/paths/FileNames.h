#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <optional>

// File names here are bytes, held as text without loss: valid UTF-8 decodes as usual and every
// byte that is not part of a valid UTF-8 sequence becomes the lone surrogate U+DC00 + byte (an
// escape; valid UTF-8 never yields one). fromBytes and toBytes are exact inverses, so a path in
// this form always leads back to its file; every path handed to the system goes through toBytes.
// Qt's own conversions and case mappings would turn escapes into U+FFFD, so such text is only
// shown through displayText and compared through namesakeKey and upperKey.
namespace FileNames {

// True when every code (byte, or UTF-16 unit of a text) is below 0x80. Such codes are the same in
// UTF-8, Latin-1 and code page 932.
inline bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}
inline bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

inline bool isEscape(QChar c) {
    return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
}
inline bool hasEscapes(QStringView text) {
    return std::any_of(text.begin(), text.end(), isEscape);
}

QString fromBytes(QByteArrayView bytes);
QByteArray toBytes(QStringView text);

// The bytes read as code page 932 (glibc's CP932), or nothing when they do not decode cleanly.
std::optional<QString> fromCodePage932(QByteArrayView bytes);

// A name or path as the user sees it, one component at a time: a component without escapes is
// itself; else its bytes in code page 932 when they decode cleanly (names from Windows archives
// and disks); else its valid parts with each bad byte as "\xFF".
QString displayText(const QString& text);

// A name that is shown as text: no escapes, or bytes that decode as code page 932.
bool isDecodable(QStringView name);

// Two names are namesakes when their keys are equal: the displayed text (case-folded when case
// is ignored) for a decodable name; the name itself for any other, which so pairs only with a
// byte-identical name.
QString namesakeKey(const QString& name, Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive);

// The path upper-cased as the target list keys its rows: each decodable component by its
// displayed text, any other component unchanged.
QString upperKey(const QString& path);

// The order of names in the lists and trees: by displayed text, letter case ignored, ties by exact
// text and then by the bytes, so every name has a fixed place.
bool nameLess(const QString& a, const QString& b);

// folder + "/" + name; the root joins as "/name".
inline QString join(const QString& folder, const QString& name) {
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

// The last component of path (the whole text when it holds no "/").
inline QString nameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// The folder holding path ("/" for an entry of the root); path is absolute and clean.
inline QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

} // namespace FileNames
