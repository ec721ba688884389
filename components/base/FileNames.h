#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <optional>

// File names here are bytes. A name is only shown when its text encodes back to the same bytes:
// otherwise the text would name another file (or none), and acting on it would go astray.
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

// The name's text, or nothing when the bytes do not survive the round trip (not valid UTF-8).
inline std::optional<QString> decoded(const char* raw, qsizetype length) {
    const QByteArray bytes = QByteArray::fromRawData(raw, length);
    if (isAscii(bytes))
        return QString::fromLatin1(raw, length);
    QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) != bytes)
        return std::nullopt;
    return name;
}

// A name as the comparisons ignoring letter case see it (Unicode case folding): two names are
// namesakes when their folded forms are equal.
inline QString foldName(const QString& name) {
    return name.toCaseFolded();
}

// The order of names in the lists and trees: letter case ignored, ties by exact name, so every
// name has a fixed place.
bool nameLess(const QString& a, const QString& b);

// folder + "/" + name; the root joins as "/name".
inline QString join(const QString& folder, const QString& name) {
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

// The folder holding path ("/" for an entry of the root); path is absolute and clean.
inline QString parentOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash <= 0)
        return QStringLiteral("/");
    return path.left(slash);
}

} // namespace FileNames
