// Icons from a real icon theme made of files: the theme's look-up finds what Qt's own finds, no
// more and no less, and the style's pictures are the theme's where it has them and the style's
// own where it has not, as the style gives them itself.
#include "components/icons/ThemeIcons.h"

#include "support/TempTree.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

constexpr const char* kIndex =
    "[Icon Theme]\nName=%1\nInherits=%2\n"
    "Directories=16x16/actions,16x16/places,32x32/places,8x8/emblems,16x16/emblems\n\n"
    "[16x16/actions]\nSize=16\nType=Fixed\n\n[16x16/places]\nSize=16\nType=Fixed\n\n"
    "[32x32/places]\nSize=32\nType=Fixed\n\n[8x8/emblems]\nSize=8\nType=Fixed\n\n"
    "[16x16/emblems]\nSize=16\nType=Fixed\n";

void picture(const TempTree& tree, const QString& relative, Qt::GlobalColor colour, int size = 16) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(colour);
    // A mark in one corner, so that a picture placed or scaled wrongly shows.
    image.setPixelColor(0, 0, Qt::black);
    ASSERT_TRUE(image.save(tree.file(relative), "PNG"));
}

QImage drawn(const QIcon& icon, int size = 16, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(QSize(size, size), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

class ThemeIconsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_paths = QIcon::themeSearchPaths();
        m_theme = QIcon::themeName();
        tree.file("icons/zelvo-test/index.theme",
                  QString(kIndex).arg("zelvo-test", "zelvo-parent").toUtf8());
        picture(tree, "icons/zelvo-test/16x16/actions/edit-copy.png", Qt::red);
        picture(tree, "icons/zelvo-test/16x16/places/folder.png", Qt::blue);
        picture(tree, "icons/zelvo-test/32x32/places/folder.png", Qt::cyan, 32);
        picture(tree, "icons/zelvo-test/8x8/emblems/emblem-symbolic-link.png", Qt::red, 8);
        picture(tree, "icons/zelvo-test/16x16/emblems/emblem-symbolic-link.png", Qt::magenta);
        tree.file("icons/zelvo-parent/index.theme",
                  QString(kIndex).arg("zelvo-parent", "hicolor").toUtf8());
        picture(tree, "icons/zelvo-parent/16x16/actions/view-refresh.png", Qt::green);
        tree.file("icons/zelvo-other/index.theme",
                  QString(kIndex).arg("zelvo-other", "hicolor").toUtf8());
        picture(tree, "icons/zelvo-other/16x16/actions/process-stop.png", Qt::yellow);
        QIcon::setThemeSearchPaths({tree.path("icons")});
        QIcon::setThemeName("zelvo-test");
    }
    void TearDown() override {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_theme);
    }

    TempTree tree;

private:
    QStringList m_paths;
    QString m_theme;
};

TEST_F(ThemeIconsTest, FindsWhatTheThemesOwnLookUpFinds) {
    const char* names[] = {"edit-copy",    "edit-copy-symbolic", "folder",
                           "view-refresh", "process-stop",       "edit",
                           "no-such-icon"};
    // zelvo-other's cache, made before its folder came: the look-up trusts the cache there.
    tree.dir("icons/zelvo-other/16x16/places");
    ASSERT_EQ(QProcess::execute("gtk-update-icon-cache",
                                {"--force", "--quiet", tree.path("icons/zelvo-other")}),
              0);
    picture(tree, "icons/zelvo-other/16x16/places/folder.png", Qt::blue);
    // The theme's folders read ahead, as the program does at its start.
    ThemeIcons::prepare();
    for (const char* theme : {"zelvo-test", "zelvo-other"}) {
        QIcon::setThemeName(theme);
        for (const char* name : names) {
            SCOPED_TRACE(std::string(theme) + " " + name);
            const QIcon ours = ThemeIcons::fromTheme(name);
            EXPECT_EQ(ours.isNull(), QIcon::fromTheme(name).isNull());
            // Asked again, the same answer.
            EXPECT_EQ(ThemeIcons::fromTheme(name).isNull(), ours.isNull());
        }
    }
    EXPECT_TRUE(QIcon::fromTheme("folder").isNull()) << "the cache has no folder";
    EXPECT_FALSE(QIcon::fromTheme("process-stop").isNull()) << "but it has the stop";
    QIcon::setThemeName("zelvo-test");
    EXPECT_EQ(drawn(ThemeIcons::fromTheme("view-refresh")).pixelColor(8, 8), QColor(Qt::green));
}

TEST_F(ThemeIconsTest, StylePicturesAreTheThemesWhereItHasThemElseTheStylesOwn) {
    const QStyle* style = QApplication::style();
    // The theme has a folder: the style shows it.
    const QIcon folder = ThemeIcons::standardIcon(QStyle::SP_DirIcon, {"folder"});
    EXPECT_EQ(drawn(folder).pixelColor(8, 8), QColor(Qt::blue));
    EXPECT_EQ(drawn(folder), drawn(style->standardIcon(QStyle::SP_DirIcon)));
    // No drive in the theme: the style's own picture, as the style gives it after its search.
    const QIcon drive = ThemeIcons::standardIcon(QStyle::SP_DriveHDIcon, {"drive-harddisk"});
    ASSERT_FALSE(drive.isNull());
    EXPECT_EQ(drawn(drive), drawn(style->standardIcon(QStyle::SP_DriveHDIcon)));
    EXPECT_TRUE(QGuiApplication::desktopSettingsAware()) << "the desktop's settings stay on";
}

TEST_F(ThemeIconsTest, TheFolderLinkIsTheStylesPictureAtEverySizeAndMode) {
    const QStyle* style = QApplication::style();
    for (const char* theme : {"zelvo-test", "zelvo-other"}) { // with and without the emblem
        QIcon::setThemeName(theme);
        SCOPED_TRACE(theme);
        const QIcon ours = ThemeIcons::folderLinkIcon();
        const QIcon styles = style->standardIcon(QStyle::SP_DirLinkIcon);
        ASSERT_FALSE(ours.isNull());
        EXPECT_EQ(ours.availableSizes(), styles.availableSizes());
        for (const int size : {16, 24, 32, 48}) {
            for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Selected}) {
                SCOPED_TRACE(size);
                EXPECT_EQ(drawn(ours, size, mode), drawn(styles, size, mode)) << int(mode);
            }
        }
    }
}

} // namespace
