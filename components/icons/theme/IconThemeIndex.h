#pragma once

#include "components/icons/theme/IconCache.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// The icon names a desktop icon theme can give, read once from the theme's folders. A look-up of
// a name tries each folder the theme and the themes below it list, for the name and for every
// shorter form of it (up to a dash), and where a theme's cache is missing or older than its
// folders, each try is a file check: several hundred folders make tens of thousands of checks for
// one name the theme does not have. This index holds the names of the pictures those folders
// hold, so that such a name is known to be missing at once. It errs on the side of having: any
// picture under a theme's folder counts, whether the theme lists its folder or not. A theme folder
// with an up-to-date cache is not read: the look-up asks the cache alone there, and so does this
// index, for the names asked.
class IconThemeIndex final {
public:
    struct Source {
        QStringList themeSearchPaths; // the folders holding themes (Qt's resources too)
        QString themeName;
        QString fallbackThemeName;
        QStringList pixmapPaths; // folders of icons outside any theme
        bool svg = false;        // whether scalable pictures can be drawn
    };

    // Reads the folders of the theme, of the themes it inherits (its index.theme's Inherits),
    // of the fallback theme and of "hicolor", in every search path, and the pixmap folders; the
    // caches of those that have an up-to-date one instead of their folders.
    explicit IconThemeIndex(const Source& source);

    // False when none of those folders holds a picture named `name`, or a shorter form of it cut
    // at one of its dashes ("edit-copy", "edit"): a .png or .xpm file, or an .svg one where
    // scalable pictures can be drawn.
    bool mayHave(const QString& name) const;
    qsizetype size() const { return m_names.size(); }

private:
    void readTheme(const Source& source, const QString& theme, QStringList& visited);
    void readFolder(const QString& folder, int depth);
    void addPicture(const QString& fileName);

    QSet<QString> m_names;
    std::vector<IconCache> m_caches;
    bool m_svg = false;
};
