#include "components/files/paths/FileTypes.h"

#include "components/application/process/AppLifetime.h"

#include <QHash>
#include <QMimeDatabase>

#include <deque>

namespace FileTypes {

namespace {

struct Table {
    QMimeDatabase database;
    QHash<QString, int> idByKey;
    QHash<QString, int> idByMime;
    std::deque<FileType> types; // a deque keeps references stable as it grows
};

Table& table() {
    return appLifetimeObject<Table>();
}

int idForMime(Table& t, const QMimeType& mime) {
    const auto found = t.idByMime.constFind(mime.name());
    if (found != t.idByMime.cend())
        return *found;
    FileType type;
    type.mimeName = mime.name();
    type.comment = mime.comment();
    type.iconName = mime.iconName();
    type.genericIconName = mime.genericIconName();
    type.isDirectory = mime.inherits(QStringLiteral("inode/directory"));
    t.types.push_back(std::move(type));
    const int id = int(t.types.size()) - 1;
    t.idByMime.insert(mime.name(), id);
    return id;
}

bool isShortWord(QStringView text) {
    if (text.isEmpty() || text.size() > 4)
        return false;
    bool letter = false;
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 || !c.isLetterOrNumber())
            return false;
        letter = letter || c.isLetter();
    }
    return letter;
}

} // namespace

QString typeKey(const QString& fileName) {
    const qsizetype last = fileName.lastIndexOf(u'.');
    // A name cannot hold "/", so it marks whole-name keys apart from extension keys.
    if (last <= 0 || last == fileName.size() - 1)
        return u'/' + fileName;
    const qsizetype previous = fileName.lastIndexOf(u'.', last - 1);
    if (previous > 0 && isShortWord(QStringView(fileName).mid(previous + 1, last - previous - 1)))
        return fileName.mid(previous);
    return fileName.mid(last);
}

int typeIdForName(const QString& fileName) {
    Table& t = table();
    const QString key = typeKey(fileName);
    const auto found = t.idByKey.constFind(key);
    if (found != t.idByKey.cend())
        return *found;
    // The lookup uses a neutral stem so that the first file met of a kind does not decide the
    // type of all the others ("README.md" and "notes.md" alike).
    const QString probe = key.startsWith(u'/') ? key.mid(1) : u'x' + key;
    const int id = idForMime(t, t.database.mimeTypeForFile(probe, QMimeDatabase::MatchExtension));
    t.idByKey.insert(key, id);
    return id;
}

int directoryTypeId() {
    Table& t = table();
    return idForMime(t, t.database.mimeTypeForName(QStringLiteral("inode/directory")));
}

const FileType& type(int id) {
    return table().types.at(std::size_t(id));
}

} // namespace FileTypes
