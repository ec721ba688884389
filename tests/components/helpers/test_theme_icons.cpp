// Icons from a real icon theme made of files: the theme's look-up finds what Qt's own finds, no
// more and no less, and the style's pictures are the theme's where it has them and the style's
// own where it has not, as the style gives them itself.
#include "components/helpers/ThemeIcons.h"

#include "support/TempTree.h"

#include <QApplication>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace {

constexpr const char* kIndex = "[Icon Theme]\nName=%1\nInherits=%2\n"
                               "Directories=16x16/actions,16x16/places\n\n"
                               "[16x16/actions]\nSize=16\nType=Fixed\n\n"
                               "[16x16/places]\nSize=16\nType=Fixed\n";

void picture(const TempTree& tree, const QString& relative, Qt::GlobalColor colour) {
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(tree.file(relative), "PNG"));
}

QImage drawn(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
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

} // namespace
