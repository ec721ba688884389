#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QStyle>

// Icons from the desktop's icon theme, looked up once per name, and never searched for where the
// theme's folders hold no file of that name (components/icons/theme/IconThemeIndex.h): a theme
// without an up-to-date cache makes every missing name a search of hundreds of folders. The folders
// are read once, at the first question, and again when the theme changes. GUI thread only.
namespace ThemeIcons {

// Starts reading the theme's folders on a thread of its own, so that the first icon asked for
// finds them read, or waits only for the rest.
void prepare();

// QIcon::fromTheme(name): null at once when the theme has no such icon.
QIcon fromTheme(const QString& name);

// The style's picture: the theme's, through the style, where the theme may have one of
// `themeNames` (the names the style asks the theme for); else the style's own picture, drawn
// without asking the theme.
QIcon standardIcon(QStyle::StandardPixmap picture, const QStringList& themeNames);

// The style's picture of a link to a folder (QStyle::SP_DirLinkIcon), made at each size when it is
// first drawn.
QIcon folderLinkIcon();

} // namespace ThemeIcons
