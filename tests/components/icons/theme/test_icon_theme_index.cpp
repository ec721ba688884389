// Which icon names a theme may give, read from theme folders made of real files: the theme split
// over two search paths, the themes it inherits (a loop among them included), hicolor, folders
// linked to others, and the icons outside any theme.
#include "components/icons/theme/IconThemeIndex.h"

#include "support/TempTree.h"

#include <QFile>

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

} // namespace
