// Which icon names a theme may give, read from theme folders made of real files: the theme split
// over two search paths, the themes it inherits (a loop among them included), hicolor, folders
// linked to others, and the icons outside any theme; and from a theme's cache, made by
// gtk-update-icon-cache, while it is up to date.
#include "components/icons/theme/IconThemeIndex.h"

#include "support/TempTree.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

TEST(IconThemeIndex, KnowsTheNamesALookUpCouldFindAndNoOthers) {
    TempTree tree;
    tree.file("a/mine/index.theme", "[Icon Theme]\nName=Mine\nInherits = parent, missing\n");
    tree.file("a/mine/16x16/actions/edit-copy.png");
    tree.file("b/mine/scalable/places/folder.svg");
    // A size folder that is a link to pictures kept elsewhere.
    tree.file("shared/32x32/status/dialog-ok.png");
    ASSERT_TRUE(QFile::link(tree.path("shared/32x32"), tree.path("a/mine/32x32")));
    tree.file("a/mine/16x16/actions/.hidden.png");
    tree.file("a/mine/cursors/text");
    tree.file("a/mine/16x16/actions/edit-undo.txt");
    tree.file("a/parent/index.theme", "[Icon Theme]\nInherits=mine\n");
    tree.file("a/parent/22x22/apps/zelvo.png");
    tree.file("b/fallback/48x48/devices/drive-harddisk.png");
    tree.file("a/hicolor/48x48/mimetypes/text-x-generic.png");
    tree.file("a/other/16x16/actions/edit-paste.png");
    tree.file("a/other/index.theme", "[Other Section]\nInherits=other\n");
    tree.file("pixmaps/tux.xpm");
    tree.file("pixmaps/deeper/penguin.png");

    IconThemeIndex::Source source{{tree.path("a"), tree.path("b"), tree.path("absent")},
                                  "mine",
                                  "fallback",
                                  {tree.path("pixmaps")}};
    const IconThemeIndex flat(source);
    source.svg = true;
    const IconThemeIndex scalable(source);

    const struct {
        const char* name;
        bool mayHave;         // where only .png and .xpm pictures can be drawn
        bool mayHaveScalable; // where .svg ones can be drawn too
    } rows[] = {
        {"edit-copy", true, true},
        {"edit-copy-symbolic", true, true}, // a look-up falls back on "edit-copy"
        {"edit", false, false},             // shorter than any file: no look-up reaches edit-copy
        {"folder", false, true},            // the theme's part in the second search path
        {"dialog-ok", true, true},
        {"zelvo", true, true}, // inherited, though the parent inherits the theme again
        {"drive-harddisk", true, true},
        {"text-x-generic", true, true},
        {"tux", true, true},
        {"penguin", false, false}, // below the pixmap folder, where no look-up goes
        {"edit-paste", false, false},
        {"process-stop", false, false},
        {".hidden", false, false},
        {"text", false, false}, // a cursor, no picture
        {"edit-undo", false, false},
        {"", false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(flat.mayHave(row.name), row.mayHave);
        EXPECT_EQ(scalable.mayHave(row.name), row.mayHaveScalable);
    }
}

// The cache, while no folder it lists is newer, is what a look-up asks: a picture put since in a
// folder it does not list is not found, as the look-up would not find it. Once stale or damaged,
// the folders are read again.
TEST(IconThemeIndex, AnUpToDateCacheStandsForItsFolders) {
    TempTree tree;
    tree.file("icons/cached/index.theme", "[Icon Theme]\nName=Cached\n");
    tree.file("icons/cached/16x16/actions/edit-copy.png");
    tree.file("icons/cached/16x16/apps/tool.xpm");
    tree.file("icons/cached/scalable/places/folder.svg");
    tree.dir("icons/cached/32x32/status");
    const QString theme = tree.path("icons/cached");
    ASSERT_EQ(QProcess::execute("gtk-update-icon-cache", {"--force", "--quiet", theme}), 0);
    tree.file("icons/cached/32x32/status/dialog-ok.png");

    const IconThemeIndex::Source source{{tree.path("icons")}, "cached", {}, {}, false};
    const auto mayHave = [&](bool svg) {
        IconThemeIndex::Source asked = source;
        asked.svg = svg;
        const IconThemeIndex index(asked);
        QStringList names;
        for (const char* name : {"edit-copy", "edit-copy-symbolic", "tool", "folder", "dialog-ok",
                                 "edit", "missing", ""}) {
            if (index.mayHave(name))
                names.append(name);
        }
        return names.join(' ').toStdString();
    };
    const std::string cached = "edit-copy edit-copy-symbolic tool";
    EXPECT_EQ(mayHave(false), cached);
    EXPECT_EQ(mayHave(true), "edit-copy edit-copy-symbolic tool folder");

    QFile cache(theme + "/icon-theme.cache");
    const QDateTime written = QFileInfo(cache).lastModified();
    TempTree::setModified(tree.path("icons/cached/16x16/apps"), written.addSecs(1));
    EXPECT_EQ(mayHave(false), cached + " dialog-ok") << "stale";

    TempTree::setModified(tree.path("icons/cached/16x16/apps"), written.addSecs(-10));
    ASSERT_EQ(mayHave(false), cached) << "up to date again";
    ASSERT_TRUE(cache.open(QIODevice::ReadWrite));
    const QByteArray whole = cache.readAll();
    for (const qsizetype size : {qsizetype(0), qsizetype(12), whole.size() / 2}) {
        SCOPED_TRACE(size);
        ASSERT_TRUE(cache.resize(size));
        TempTree::setModified(cache.fileName(), written);
        EXPECT_EQ(mayHave(false), cached + " dialog-ok") << "damaged";
    }
}

} // namespace
