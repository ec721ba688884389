#include "components/files/paths/FileTypes.h"

#include "components/application/process/AppLifetime.h"

#include <QHash>
#include <QMimeDatabase>
#include <QSet>

#include <array>
#include <deque>
#include <utility>

namespace FileTypes {

namespace {

// The kinds looked up last: most names are of a kind met a few names before.
struct Recent {
    QString key;
    int id = -1;
};
constexpr size_t kRecent = 8;

struct Table {
    QMimeDatabase database;
    QHash<QString, int> idByKey;
    QHash<QString, int> idByMime;
    std::deque<FileType> types; // a deque keeps references stable as it grows
    std::array<Recent, kRecent> recent;
    size_t nextRecent = 0;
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

// The part of the name its key is made of, and whether that is the whole name.
std::pair<QStringView, bool> keyPart(const QString& fileName) {
    const qsizetype last = fileName.lastIndexOf(u'.');
    if (last <= 0 || last == fileName.size() - 1)
        return {fileName, true};
    const qsizetype previous = fileName.lastIndexOf(u'.', last - 1);
    if (previous > 0 && isShortWord(QStringView(fileName).mid(previous + 1, last - previous - 1)))
        return {QStringView(fileName).mid(previous), false};
    return {QStringView(fileName).mid(last), false};
}

// The name a key is looked up by: a neutral stem, so that the first file met of a kind does not
// decide the type of all the others ("README.md" and "notes.md" alike).
QString probeName(const QString& key) {
    return key.startsWith(u'/') ? key.mid(1) : u'x' + key;
}

int idForKey(Table& t, const QString& key) {
    const auto found = t.idByKey.constFind(key);
    if (found != t.idByKey.cend())
        return *found;
    const int id =
        idForMime(t, t.database.mimeTypeForFile(probeName(key), QMimeDatabase::MatchExtension));
    t.idByKey.insert(key, id);
    return id;
}

} // namespace

QString typeKey(const QString& fileName) {
    const auto [part, whole] = keyPart(fileName);
    // A name cannot hold "/", so it marks whole-name keys apart from extension keys.
    return whole ? u'/' + fileName : part.toString();
}

int typeIdForName(const QString& fileName) {
    Table& t = table();
    const auto [part, whole] = keyPart(fileName);
    // The recent kinds are compared as they are, with no key made for the name.
    for (const Recent& recent : t.recent) {
        const QStringView key(recent.key);
        if (!key.isEmpty() && (whole ? key.startsWith(u'/') && key.mid(1) == part : key == part))
            return recent.id;
    }
    const QString key = typeKey(fileName);
    const int id = idForKey(t, key);
    t.recent[t.nextRecent] = {key, id};
    t.nextRecent = (t.nextRecent + 1) % kRecent;
    return id;
}

void prepare(const QStringList& fileNames) {
    const QMimeDatabase database;
    QSet<QString> keys;
    for (const QString& name : fileNames) {
        const QString key = typeKey(name);
        if (keys.contains(key))
            continue;
        keys.insert(key);
        // What idForMime reads of the type.
        const QMimeType mime =
            database.mimeTypeForFile(probeName(key), QMimeDatabase::MatchExtension);
        mime.comment();
        mime.iconName();
        mime.genericIconName();
        mime.inherits(QStringLiteral("inode/directory"));
    }
}

int directoryTypeId() {
    Table& t = table();
    return idForMime(t, t.database.mimeTypeForName(QStringLiteral("inode/directory")));
}

const FileType& type(int id) {
    return table().types.at(std::size_t(id));
}

} // namespace FileTypes
