#include "components/helpers/ThemeIcons.h"

#include "components/base/IconThemeIndex.h"

#include <QApplication>
#include <QHash>

#include <future>
#include <memory>
#include <optional>

namespace ThemeIcons {

namespace {

IconThemeIndex::Source currentSource() {
    return {QIcon::themeSearchPaths(), QIcon::themeName(), QIcon::fallbackThemeName(),
            QIcon::fallbackSearchPaths()};
}

bool sameSource(const IconThemeIndex::Source& a, const IconThemeIndex::Source& b) {
    return a.themeSearchPaths == b.themeSearchPaths && a.themeName == b.themeName &&
           a.fallbackThemeName == b.fallbackThemeName && a.pixmapPaths == b.pixmapPaths;
}

struct Cache {
    IconThemeIndex::Source source;
    std::optional<IconThemeIndex> index;
    // The index prepare() is reading, for the source it was given.
    std::future<IconThemeIndex> reading;
    IconThemeIndex::Source readingSource;
    QHash<QString, QIcon> byName;
    QHash<int, QIcon> byPicture;
};

std::unique_ptr<Cache>& cacheHolder() {
    static std::unique_ptr<Cache> cache;
    return cache;
}

Cache& holder() {
    std::unique_ptr<Cache>& holder = cacheHolder();
    if (!holder) {
        holder = std::make_unique<Cache>();
        // The icons hold pixmaps, which must go before the GUI does, not at static destruction.
        qAddPostRoutine([] { cacheHolder().reset(); });
    }
    return *holder;
}

// The cache for the theme in use, read anew when the theme or where themes are has changed.
Cache& cache() {
    Cache& c = holder();
    IconThemeIndex::Source source = currentSource();
    if (c.index && sameSource(c.source, source))
        return c;
    if (c.reading.valid() && sameSource(c.readingSource, source))
        c.index.emplace(c.reading.get());
    else
        c.index.emplace(source);
    c.reading = {};
    c.source = std::move(source);
    c.byName.clear();
    c.byPicture.clear();
    return c;
}

bool mayHaveAny(const Cache& c, const QStringList& names) {
    for (const QString& name : names) {
        if (c.index->mayHave(name))
            return true;
    }
    return false;
}

// The style's own picture. The style asks the desktop's theme first, unless it is told to keep
// to its own pictures; that is told only for this one question.
QIcon ownPicture(QStyle::StandardPixmap picture) {
    const bool aware = QGuiApplication::desktopSettingsAware();
    QGuiApplication::setDesktopSettingsAware(false);
    QIcon icon = QApplication::style()->standardIcon(picture);
    QGuiApplication::setDesktopSettingsAware(aware);
    return icon;
}

} // namespace

void prepare() {
    Cache& c = holder();
    if (c.index || c.reading.valid())
        return;
    c.readingSource = currentSource();
    c.reading = std::async(std::launch::async,
                           [source = c.readingSource] { return IconThemeIndex(source); });
}

QIcon fromTheme(const QString& name) {
    Cache& c = cache();
    const auto found = c.byName.constFind(name);
    if (found != c.byName.cend())
        return *found;
    const QIcon icon = c.index->mayHave(name) ? QIcon::fromTheme(name) : QIcon();
    c.byName.insert(name, icon);
    return icon;
}

QIcon standardIcon(QStyle::StandardPixmap picture, const QStringList& themeNames) {
    Cache& c = cache();
    const auto found = c.byPicture.constFind(int(picture));
    if (found != c.byPicture.cend())
        return *found;
    const QIcon icon = !c.source.themeName.isEmpty() && mayHaveAny(c, themeNames)
                           ? QApplication::style()->standardIcon(picture)
                           : ownPicture(picture);
    c.byPicture.insert(int(picture), icon);
    return icon;
}

} // namespace ThemeIcons
