#include "components/helpers/ThemeIcons.h"

#include "components/base/IconThemeIndex.h"

#include <QApplication>
#include <QHash>

#include <memory>
#include <optional>

namespace ThemeIcons {

namespace {

struct Cache {
    QString theme;
    QStringList searchPaths;
    std::optional<IconThemeIndex> index;
    QHash<QString, QIcon> byName;
    QHash<int, QIcon> byPicture;
};

std::unique_ptr<Cache>& cacheHolder() {
    static std::unique_ptr<Cache> cache;
    return cache;
}

// The cache for the theme in use, read anew when the theme or where themes are has changed.
Cache& cache() {
    std::unique_ptr<Cache>& holder = cacheHolder();
    if (!holder) {
        holder = std::make_unique<Cache>();
        // The icons hold pixmaps, which must go before the GUI does, not at static destruction.
        qAddPostRoutine([] { cacheHolder().reset(); });
    }
    Cache& c = *holder;
    const QString theme = QIcon::themeName();
    const QStringList searchPaths = QIcon::themeSearchPaths();
    if (!c.index || c.theme != theme || c.searchPaths != searchPaths) {
        c.theme = theme;
        c.searchPaths = searchPaths;
        c.index.emplace(IconThemeIndex::Source{searchPaths, theme, QIcon::fallbackThemeName(),
                                               QIcon::fallbackSearchPaths()});
        c.byName.clear();
        c.byPicture.clear();
    }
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
    const QIcon icon = !c.theme.isEmpty() && mayHaveAny(c, themeNames)
                           ? QApplication::style()->standardIcon(picture)
                           : ownPicture(picture);
    c.byPicture.insert(int(picture), icon);
    return icon;
}

} // namespace ThemeIcons
