// Which icon names a theme may give, read from theme folders made of real files: the theme split
// over two search paths, the themes it inherits (a loop among them included), hicolor, folders
// linked to others, and the icons outside any theme.
#include "components/base/IconThemeIndex.h"

#include "support/TempTree.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

TEST(IconThemeIndex, KnowsTheNamesALookUpCouldFindAndNoOthers) {
    TempTree tree;
    tree.file("a/mine/index.theme", "[Icon Theme]\nName=Mine\nInherits = parent, missing\n");
    tree.file("a/mine/16x16/actions/edit-copy.png");
    tree.file("b/mine/scalable/places/folder.svg");
    tree.file("a/mine/32x32/status/dialog-ok.png");
    ASSERT_TRUE(QFile::link(tree.path("a/mine/32x32"), tree.path("a/mine/16x16@2")));
    tree.file("a/mine/16x16/actions/.hidden.png");
    tree.file("a/parent/index.theme", "[Icon Theme]\nInherits=mine\n");
    tree.file("a/parent/22x22/apps/zelvo.png");
    tree.file("b/fallback/48x48/devices/drive-harddisk.png");
    tree.file("a/hicolor/48x48/mimetypes/text-x-generic.png");
    tree.file("a/other/16x16/actions/edit-paste.png");
    tree.file("a/other/index.theme", "[Other Section]\nInherits=other\n");
    tree.file("pixmaps/tux.xpm");
    tree.file("pixmaps/deeper/penguin.png");

    const IconThemeIndex index({{tree.path("a"), tree.path("b"), tree.path("absent")},
                                "mine",
                                "fallback",
                                {tree.path("pixmaps")}});

    const struct {
        const char* name;
        bool mayHave;
    } rows[] = {
        {"edit-copy", true},
        {"edit-copy-symbolic", true}, // a look-up falls back on "edit-copy"
        {"edit", false},              // shorter than any file: no look-up reaches edit-copy
        {"folder", true},             // the theme's part in the second search path
        {"dialog-ok", true},
        {"zelvo", true}, // inherited, though the parent inherits the theme again
        {"drive-harddisk", true},
        {"text-x-generic", true},
        {"tux", true},
        {"penguin", false}, // below the pixmap folder, where no look-up goes
        {"edit-paste", false},
        {"process-stop", false},
        {".hidden", false},
        {"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(index.mayHave(row.name), row.mayHave);
    }
}

} // namespace
