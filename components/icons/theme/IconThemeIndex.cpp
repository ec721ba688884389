/*
 * Gathers, in the constructor, what is needed to say whether an icon name can exist at all. Each
 * theme is followed through its parents, and each of its folders adds either a valid cache to
 * m_caches or, failing that, the picture names found on disk to m_names. mayHave() then asks both
 * stores and reads no folder again, so later changes on disk need a new index.
 */
#include "components/icons/theme/IconThemeIndex.h"

#include <QDirIterator>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Themes keep their pictures in folders such as 16x16/actions or actions/16; deeper folders hold
// nothing a look-up would reach.
constexpr int kMaxDepth = 3;

// The themes named by the Inherits line of an index.theme's [Icon Theme] section.
QStringList inheritedThemes(const QString& indexFile) {
    // The first Inherits line in the section settles the result, even when it names no theme.
    // Empty items are dropped: "Inherits = a,,b" gives a and b.
    QFile file(indexFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    bool inSection = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            inSection = line == "[Icon Theme]";
            continue;
        }
        if (!inSection || !line.startsWith("Inherits"))
            continue;
        const qsizetype equals = line.indexOf('=');
        // The prefix test above also lets longer keys such as "InheritsFrom" through; comparing
        // the whole key stops them here.
        if (equals < 0 || line.left(equals).trimmed() != "Inherits")
            continue;
        QStringList themes;
        for (const QByteArray& theme : line.mid(equals + 1).split(',')) {
            if (!theme.trimmed().isEmpty())
                themes.append(QString::fromUtf8(theme.trimmed()));
        }
        return themes;
    }
    return {};
}

} // namespace

IconThemeIndex::IconThemeIndex(const Source& source)
    : m_svg(source.svg) {
    QStringList visited;
    readTheme(source, source.themeName, visited);
    readTheme(source, source.fallbackThemeName, visited);
    // Every theme falls back on hicolor in the end.
    readTheme(source, QStringLiteral("hicolor"), visited);
    // Starting at the deepest level keeps readFolder from entering subfolders, so only pictures
    // directly in a pixmap folder count.
    for (const QString& folder : source.pixmapPaths)
        readFolder(folder, kMaxDepth);
}

// Tries the full name, then cuts at the last dash each time: "edit-copy-symbolic", "edit-copy",
// "edit". A name with a leading dash ends up empty, which stops the loop.
bool IconThemeIndex::mayHave(const QString& name) const {
    QString form = name;
    while (!form.isEmpty()) {
        if (m_names.contains(form))
            return true;
        const QByteArray bytes = form.toUtf8();
        for (const IconCache& cache : m_caches) {
            if (cache.has(bytes, m_svg))
                return true;
        }
        const qsizetype dash = form.lastIndexOf(u'-');
        if (dash < 0)
            break;
        form.truncate(dash);
    }
    return false;
}

// Goes through every search path for one theme before its parents, since a theme's folders may be
// spread over several paths. `visited` is shared by the whole walk and filled before the
// recursion, so themes that inherit each other do not recurse for ever.
void IconThemeIndex::readTheme(const Source& source, const QString& theme, QStringList& visited) {
    if (theme.isEmpty() || visited.contains(theme))
        return;
    visited.append(theme);
    QStringList parents;
    for (const QString& path : source.themeSearchPaths) {
        const QString folder = path + u'/' + theme;
        IconCache cache(folder);
        if (cache.isValid())
            m_caches.push_back(std::move(cache));
        else
            readFolder(folder, 0);
        // Parents are collected whether or not the folder had a valid cache, as the cache answers
        // only for its own folder.
        for (const QString& parent : inheritedThemes(folder + QStringLiteral("/index.theme"))) {
            if (!parents.contains(parent))
                parents.append(parent);
        }
    }
    for (const QString& parent : std::as_const(parents))
        readTheme(source, parent, visited);
}

void IconThemeIndex::addPicture(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Refuses names without a dot and those with nothing before it. Cutting at the last dot keeps
    // earlier ones: "a.b.png" is stored as "a.b".
    if (dot <= 0)
        return;
    const QStringView extension = QStringView(fileName).mid(dot + 1);
    // The kinds of picture a look-up tries; other files (cursors, notes) are no icons.
    if (extension == u"png" || extension == u"xpm" || (m_svg && extension == u"svg"))
        m_names.insert(fileName.left(dot));
}

// Depth counts from 0 at the theme's folder, so levels 0 to 3 are read. This limit also ends the
// walk when links form a circle.
void IconThemeIndex::readFolder(const QString& folder, int depth) {
    if (folder.startsWith(u':')) {
        // Qt's resources, which no directory scan reaches.
        QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        while (it.hasNext()) {
            it.next();
            if (it.fileInfo().isDir()) {
                if (depth < kMaxDepth)
                    readFolder(it.filePath(), depth + 1);
            } else {
                addPicture(it.fileName());
            }
        }
        return;
    }
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr)
        return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        // Skips hidden files and also "." and "..", which would otherwise lead the recursion back
        // to this folder and its parent.
        if (raw[0] == '.')
            continue;
        bool isDir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            // Themes link folders of one size to another's; follow them, as a look-up does.
            struct stat st {};
            // Zero flags make fstatat follow the link. A broken link fails here and is treated as
            // a file, so its name can still count as a picture.
            isDir = ::fstatat(dirFd, raw, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        const QString name = QFile::decodeName(raw);
        if (!isDir)
            addPicture(name);
        else if (depth < kMaxDepth)
            readFolder(folder + u'/' + name, depth + 1);
    }
    ::closedir(dir);
}
