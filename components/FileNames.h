#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

// File names here are bytes. A name is only shown when its text encodes back to the same bytes:
// otherwise the text would name another file (or none), and acting on it would go astray.
namespace FileNames {

// The name's text, or nothing when the bytes do not survive the round trip (not valid UTF-8).
inline std::optional<QString> decoded(const char* raw, qsizetype length) {
    const QByteArray bytes = QByteArray::fromRawData(raw, length);
    bool ascii = true;
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(raw, length);
    QString name = QFile::decodeName(bytes);
    if (QFile::encodeName(name) != bytes)
        return std::nullopt;
    return name;
}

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
