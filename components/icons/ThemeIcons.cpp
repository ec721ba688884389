#include "components/icons/ThemeIcons.h"

#include "components/application/process/AppLifetime.h"
#include "components/icons/theme/IconThemeIndex.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QIconEngine>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QPluginLoader>

#include <future>
#include <optional>

namespace ThemeIcons {

namespace {

// Whether the theme's look-up draws .svg pictures: it does where an icon engine plugin takes
// "svg", which it finds from the plugins' metadata, as this does, loading none. (Asking the image
// plugins instead would load every one of them.)
bool svgIconEngine() {
    for (const QString& path : QCoreApplication::libraryPaths()) {
        const QDir folder(path + QStringLiteral("/iconengines"));
        for (const QString& file : folder.entryList(QDir::Files)) {
            const QJsonObject data = QPluginLoader(folder.filePath(file)).metaData();
            const QJsonArray keys = data.value(QLatin1String("MetaData"))
                                        .toObject()
                                        .value(QLatin1String("Keys"))
                                        .toArray();
            for (const QJsonValue& key : keys) {
                if (key.toString().compare(QLatin1String("svg"), Qt::CaseInsensitive) == 0)
                    return true;
            }
        }
    }
    return false;
}

IconThemeIndex::Source currentSource() {
    static const bool svg = svgIconEngine();
    return {QIcon::themeSearchPaths(), QIcon::themeName(), QIcon::fallbackThemeName(),
            QIcon::fallbackSearchPaths(), svg};
}

bool sameSource(const IconThemeIndex::Source& a, const IconThemeIndex::Source& b) {
    return a.themeSearchPaths == b.themeSearchPaths && a.themeName == b.themeName &&
           a.fallbackThemeName == b.fallbackThemeName && a.pixmapPaths == b.pixmapPaths &&
           a.svg == b.svg;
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

// The icons hold pixmaps, which must go before the GUI does.
Cache& holder() {
    return appLifetimeObject<Cache>();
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

// The link to a folder as the style draws it from the theme's pictures, the link emblem at half
// size in the lower right quarter of the folder, but made at the sizes drawn only: the style makes
// it at every size the theme has, up to 512 pixels, before any is shown.
class FolderLinkEngine final : public QIconEngine {
public:
    FolderLinkEngine(QIcon folder, QIcon emblem)
        : m_folder(std::move(folder))
        , m_emblem(std::move(emblem)) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // From the folder size the style's picture would be drawn from, as that picture would be.
        return QIcon(composed(sizeFor(size))).pixmap(size, mode, state);
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        const qreal ratio = painter->device()->devicePixelRatio();
        QPixmap drawn = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        drawn.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, drawn);
    }

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return QIcon(composed(sizeFor(size))).actualSize(size, mode, state);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return m_folder.availableSizes();
    }

    QString key() const override { return QStringLiteral("ZelvoFolderLink"); }
    QIconEngine* clone() const override { return new FolderLinkEngine(m_folder, m_emblem); }

private:
    // The smallest of the folder's sizes that holds `size`, else its largest.
    QSize sizeFor(const QSize& size) const {
        QSize best;
        for (const QSize& candidate : m_folder.availableSizes()) {
            const bool holds =
                candidate.width() >= size.width() && candidate.height() >= size.height();
            const bool bestHolds = best.width() >= size.width() && best.height() >= size.height();
            if (best.isEmpty() || (holds && (!bestHolds || candidate.width() < best.width())) ||
                (!holds && !bestHolds && candidate.width() > best.width()))
                best = candidate;
        }
        return best.isEmpty() ? size : best;
    }

    QPixmap composed(const QSize& size) {
        const qint64 key = (qint64(size.width()) << 32) | size.height();
        const auto found = m_made.constFind(key);
        if (found != m_made.cend())
            return *found;
        QPixmap picture = m_folder.pixmap(size);
        QPainter painter(&picture);
        painter.drawPixmap(size.width() / 2, size.height() / 2, m_emblem.pixmap(size / 2));
        painter.end();
        m_made.insert(key, picture);
        return picture;
    }

    QIcon m_folder;
    QIcon m_emblem;
    QHash<qint64, QPixmap> m_made;
};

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

QIcon folderLinkIcon() {
    const QIcon emblem = fromTheme(QStringLiteral("emblem-symbolic-link"));
    const QIcon folder = fromTheme(QStringLiteral("folder"));
    if (emblem.isNull() || folder.isNull())
        return standardIcon(QStyle::SP_DirLinkIcon, {});
    return QIcon(new FolderLinkEngine(folder, emblem));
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
