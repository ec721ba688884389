// The replace on a file system that offers no exchange of two names (an ext4 image through its
// FUSE driver answers EINVAL): the old content is kept first, the target looked at once more right
// before the rename, and an edit made up to that look is kept as the target.
#include "update/copy/FileCopier.h"

#include "support/CopyTestSupport.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace CopyTestSupport;

namespace {

bool exchangeOffered(const QString& dir) {
    const QString a = makeFile(dir + "/.probe-a", "a", Base);
    const QString b = makeFile(dir + "/.probe-b", "b", Base);
    const bool offered =
        ::renameat2(AT_FDCWD, enc(a), AT_FDCWD, enc(b), RENAME_EXCHANGE) == 0 || errno != EINVAL;
    QFile::remove(a);
    QFile::remove(b);
    return offered;
}

} // namespace

TEST(CopyWithoutExchange, ReplacesAndKeepsAnEditMadeUpToTheLastLook) {
    struct Row {
        const char* name;
        bool inPlace; // else saved by a rename
        bool edit;
    };
    const Row rows[] = {
        {"no edit", false, false},
        {"saved by a rename before the replace", false, true},
        {"written in place before the replace", true, true},
    };
    // One mount for all: a driver's daemon still busy with the last one's end fails the next.
    TempTree tree;
    FuseMount mount(tree.path("disk.img"), tree.path("dst"));
    if (!mount.mounted())
        GTEST_SKIP() << mount.why();
    if (exchangeOffered(tree.path("dst")))
        GTEST_SKIP() << "this fuse2fs offers the exchange";
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", enc(tree.path("share")));
    const QString trash = tree.path(QStringLiteral("dst/.Trash-%1").arg(::geteuid()));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDir(trash).removeRecursively();
        const QString source = makeFile(tree.path("src/a.txt"), "new a", Base + 10);
        const QString target = makeFile(tree.path("dst/a.txt"), "old a", Base);
        QFile held(target);
        ASSERT_TRUE(held.open(QIODevice::ReadWrite));

        const CopyRun run = runCopy({{source, target}}, {}, [&](FileCopier& copier) {
            copier.setTrashHook([&](Trash::Point point) {
                if (point != Trash::Point::Checked || !row.edit)
                    return;
                if (row.inPlace) {
                    held.write("the user's edit");
                    held.flush();
                    return;
                }
                makeFile(target + ".saving", "the user's edit", Base + 5);
                ASSERT_EQ(::rename(enc(target + ".saving"), enc(target)), 0);
            });
        });

        if (row.edit) {
            ASSERT_EQ(run.failures.size(), 1);
            EXPECT_EQ(run.failures[0].reason,
                      "コピー先がコピー中に変更されたため、置き換えませんでした");
            EXPECT_EQ(contentOf(target), "the user's edit");
            EXPECT_TRUE(trashEntries(trash).isEmpty());
        } else {
            EXPECT_TRUE(run.allCopied) << run.failures.value(0).reason.toStdString();
            EXPECT_EQ(contentOf(target), "new a");
            ASSERT_EQ(trashEntries(trash), QStringList{"a.txt"});
            EXPECT_EQ(contentOf(trash + "/files/a.txt"), "old a");
        }
        EXPECT_TRUE(halfEntries(trash).isEmpty());
        EXPECT_TRUE(temporariesIn(tree.path("dst")).isEmpty());
    }
    qputenv("XDG_DATA_HOME", dataHome);
}
