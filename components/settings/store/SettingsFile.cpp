/*
 * Holds one INI file in memory and replaces it whole on disk. Reads go to QSettings until the
 * first change, which copies the sound values into m_values; from then on the map alone answers. A
 * change marks the object dirty, and write, the queued call or the destructor puts the map into a
 * temporary file and renames it over the target. Holders of the same path share one object through
 * open, so they see each other's values before anything is written.
 */
#include "components/settings/store/SettingsFile.h"

#include "components/files/paths/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Absent may be created by a write and Regular may be read and replaced; Unusable is neither read
// nor replaced.
enum class Kind { Absent, Regular, Unusable };

// What stands at the path, found by opening it without blocking: a FIFO opened for reading the
// usual way would wait for a writer, and QSettings opens the file that way.
Kind kindOf(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // ENOTDIR means that something above the file is not a folder; it counts as absent, and a
    // write then fails at mkpath.
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Kind::Absent : Kind::Unusable;
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return regular ? Kind::Regular : Kind::Unusable;
}

// A key as this program writes them: plain ASCII names, "/" between a group and its key.
bool isSoundKey(const QString& key) {
    // "RecentPairs/1" passes; "/a", "a/" and "a//b" do not.
    if (key.isEmpty() || key.startsWith(u'/') || key.endsWith(u'/') || key.contains(u"//"))
        return false;
    for (const QChar c : key) {
        const char16_t u = c.unicode();
        const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                           (u >= u'0' && u <= u'9') || u == u'_' || u == u'-' || u == u'.' ||
                           u == u'/';
        if (!plain)
            return false;
    }
    return true;
}

// A scalar, and a text without control characters or bytes that were not UTF-8.
bool isSoundValue(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QByteArray)
        return true; // a name's own bytes, see storedText
    if (!SettingsFile::isScalar(value))
        return false;
    if (value.metaType().id() != QMetaType::QString)
        return true;
    const QString text = value.toString();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Tabs and line breaks are below 0x20, so a stored text holding one is dropped too.
        if (u < 0x20 || u == 0x7f || u == 0xfffd)
            return false;
    }
    return true;
}

} // namespace

QString SettingsFile::pathFor(const QString& name, bool userScope) {
    const QString folder =
        userScope ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
                  : QLibraryInfo::path(QLibraryInfo::SettingsPath);
    return folder + u'/' + name + u'/' + name + QStringLiteral(".ini");
}

std::shared_ptr<SettingsFile> SettingsFile::open(const QString& path) {
    // Weak pointers let the last holder's release destroy the object, which writes what is
    // pending; a later open finds the entry expired and puts a new object in its place.
    static QHash<QString, std::weak_ptr<SettingsFile>> files;
    if (std::shared_ptr<SettingsFile> file = files.value(path).lock())
        return file;
    // The constructor is private, out of reach of std::make_shared.
    std::shared_ptr<SettingsFile> file(new SettingsFile(path));
    files.insert(path, file);
    return file;
}

bool SettingsFile::isScalar(const QVariant& value) {
    switch (value.metaType().id()) {
    case QMetaType::QString:
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return true;
    default:
        return false;
    }
}

QVariant SettingsFile::storedText(const QString& text) {
    if (FileNames::hasEscapes(text))
        return FileNames::toBytes(text);
    return text;
}

std::optional<QString> SettingsFile::textOf(const QVariant& value) {
    if (value.metaType().id() == QMetaType::QByteArray)
        return FileNames::fromBytes(value.toByteArray());
    if (value.metaType().id() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

SettingsFile::SettingsFile(const QString& path)
    : m_path(path) {
    // For an absent or unusable file m_stored stays null, and value gives an invalid QVariant for
    // a key not set since.
    if (kindOf(path) == Kind::Regular)
        m_stored = std::make_unique<QSettings>(path, QSettings::IniFormat);
}

SettingsFile::~SettingsFile() {
    // A write still queued is discarded along with this object, so pending changes have to go out
    // here.
    if (m_dirty)
        write();
}

QVariant SettingsFile::value(const QString& key) const {
    if (m_taken)
        return m_values.value(key);
    return m_stored ? m_stored->value(key) : QVariant();
}

void SettingsFile::setValue(const QString& key, const QVariant& value) {
    // The stored values come first; taken after the insert, they would overwrite the new value.
    takeStoredValues();
    m_values.insert(key, value);
    changed();
}

void SettingsFile::remove(const QString& key) {
    takeStoredValues();
    // With the slash, removing "RecentPairs" leaves a key such as "RecentPairsOld" alone.
    const QString group = key + u'/';
    for (auto it = m_values.begin(); it != m_values.end();) {
        if (it.key() == key || it.key().startsWith(group))
            it = m_values.erase(it);
        else
            ++it;
    }
    changed();
}

void SettingsFile::setWriteThrough(bool on) {
    m_writeThrough = on;
}

void SettingsFile::takeStoredValues() {
    // Only what is sound goes on; reading the whole file waits for the first change, so a start
    // reads no more of a damaged file than the keys it asks for.
    if (m_taken)
        return;
    // Set even when there is no stored file, so that value reads the map from here on.
    m_taken = true;
    if (!m_stored)
        return;
    const QStringList keys = m_stored->allKeys();
    for (const QString& key : keys) {
        const QVariant value = m_stored->value(key);
        if (isSoundKey(key) && isSoundValue(value))
            m_values.insert(key, value);
    }
    m_stored.reset();
}

void SettingsFile::changed() {
    m_dirty = true;
    if (!m_writeThrough || m_writeQueued)
        return;
    // Three values set in a row queue one write, which takes all three.
    m_writeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_writeQueued = false;
            // Checked again because write-through may have been turned off while the call was
            // waiting.
            if (m_writeThrough)
                write();
        },
        Qt::QueuedConnection);
}

bool SettingsFile::write() {
    // With nothing pending, the answer is how the last write ended.
    if (!m_dirty)
        return !m_failed;
    // Cleared before the attempt, so a write that fails is not tried again until another value
    // changes.
    m_dirty = false;
    // A symbolic link stays a link: the file it points at is the one replaced.
    const QFileInfo info(m_path);
    // The canonical path is empty for a link whose target does not exist; m_path is then used
    // itself.
    const QString canonical = info.isSymLink() ? info.canonicalFilePath() : QString();
    m_failed = !writeFile(canonical.isEmpty() ? m_path : canonical);
    return !m_failed;
}

bool SettingsFile::writeFile(const QString& target) {
    const Kind kind = kindOf(target);
    if (kind == Kind::Unusable)
        return false;
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    // Made in the target's own folder because rename cannot move a file between file systems.
    QTemporaryFile temp(info.absolutePath() + u'/' + info.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return false;
    // The temporary file starts out readable by its owner alone; a replaced file's permissions are
    // carried over.
    if (kind == Kind::Regular)
        temp.setPermissions(QFile::permissions(target));
    temp.close();
    {
        QSettings out(temp.fileName(), QSettings::IniFormat);
        for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
            out.setValue(it.key(), it.value());
        // The explicit sync makes a write error show in status while the old file is still in
        // place.
        out.sync();
        if (out.status() != QSettings::NoError)
            return false;
    }
    if (std::rename(QFile::encodeName(temp.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0)
        return false;
    // The temporary name is gone after the rename. Each earlier return leaves auto-removal on, so
    // a failed write deletes its temporary file.
    temp.setAutoRemove(false);
    return true;
}
