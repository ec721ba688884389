// The folder a drop names: one local folder as it is, one local file as its folder, and nothing
// for anything else, over real files.
#include "components/files/paths/DroppedFolder.h"

#include "components/files/paths/FileNames.h"
#include "support/TempTree.h"

#include <QFile>
#include <QMimeData>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Takes the path as plain text, so blanks and kana need no escaping. Rows about the form of the
// address itself build their QUrl from a string instead.
QUrl local(const QString& path) {
    return QUrl::fromLocalFile(path);
}

TEST(DroppedFolder, OneLocalFolderOrTheFolderOfOneFile) {
    TempTree tree;
    tree.file("work/a.txt");
    tree.file("フォルダ 1/b.txt");
    ASSERT_TRUE(QFile::link(tree.path("work"), tree.path("link")));
    // A folder whose name is one byte that is no text, beside the folder its shown text names.
    const QByteArray notText = QFile::encodeName(tree.path("work")) + "/\xff";
    ASSERT_EQ(::mkdir(notText.constData(), 0755), 0);
    // With both folders present, a conversion that lost the odd byte would find a real folder and
    // return the wrong one, which the comparison below tells apart.
    tree.dir(QString("work/") + QChar(0xFFFD));
    // In the refused rows with two folders or another host, the paths do exist on this machine, so
    // only the number of addresses or the host can be the reason for the refusal. std::nullopt
    // stands for no folder, which is distinct from an empty path.
    const struct {
        const char* name;
        QList<QUrl> urls;
        std::optional<QString> folder;
    } rows[] = {
        {"a folder", {local(tree.path("work"))}, tree.path("work")},
        {"a folder with a trailing slash",
         {QUrl("file://" + tree.path("work") + "/")},
         tree.path("work")},
        {"a folder of spaces and kana, percent-encoded",
         {local(tree.path("フォルダ 1"))},
         tree.path("フォルダ 1")},
        {"a file gives its folder", {local(tree.path("work/a.txt"))}, tree.path("work")},
        {"a link to a folder keeps its own path", {local(tree.path("link"))}, tree.path("link")},
        {"the root", {local("/")}, QString("/")},
        {"file://localhost", {QUrl("file://localhost" + tree.path("work"))}, tree.path("work")},
        {"a path that does not exist", {local(tree.path("gone"))}, std::nullopt},
        {"two folders", {local(tree.path("work")), local(tree.path("フォルダ 1"))}, std::nullopt},
        {"nothing", {}, std::nullopt},
        {"a web address", {QUrl("https://example.com/x")}, std::nullopt},
        {"a network share", {QUrl("smb://server/share")}, std::nullopt},
        {"a file on another host", {QUrl("file://server" + tree.path("work"))}, std::nullopt},
        {"a name that is not UTF-8 keeps its bytes",
         {QUrl::fromEncoded("file://" + tree.path("work").toUtf8() + "/%FF")},
         FileNames::fromBytes(notText)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DroppedFolder::folderOf(row.urls), row.folder);
    }
}

TEST(DroppedFolder, ReadsTheUriListAFileManagerSends) {
    TempTree tree;
    tree.file("work/a b.txt");
    QMimeData mime;
    // The slash is exempt from the encoding, so only the name changes: "a b.txt" is sent as
    // "a%20b.txt". Lines of a URI list end in CRLF, which must not become part of the name; the
    // address names a file, so its folder "work" is expected.
    mime.setData("text/uri-list",
                 "file://" + QUrl::toPercentEncoding(tree.path("work/a b.txt"), "/") + "\r\n");
    EXPECT_EQ(DroppedFolder::folderOf(mime.urls()), tree.path("work"));
}

} // namespace
