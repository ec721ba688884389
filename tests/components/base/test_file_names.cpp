// Names and types of files: the type table keyed by name ending, joining and splitting paths, and
// names whose bytes are not text.
#include "components/base/FileNames.h"
#include "components/base/FileTypes.h"

#include <QMimeDatabase>

#include <gtest/gtest.h>

namespace {

QString commentFor(const QString& name) {
    return QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).comment();
}

TEST(FileTypes, TypeFollowsTheNameNotTheFirstFileMet) {
    // The table is keyed by name ending; the type of each kind must be what the MIME database
    // says for that ending, whichever file of the kind came first.
    struct Case {
        const char* name;
        const char* sameAs;
    };
    const Case cases[] = {
        {"README.md", "x.md"},
        {"notes.md", "x.md"},
        {"backup.tar.gz", "x.tar.gz"},
        {"single.gz", "x.gz"},
        {"photo.2024.05.01.jpg", "x.jpg"},
        {"Makefile", "Makefile"},
        {"plain", "plain"},
        {"x.C", "x.C"}, // C++ source, while "x.c" is C: the ending's case counts
        {"x.c", "x.c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileTypes::type(FileTypes::typeIdForName(c.name)).comment, commentFor(c.sameAs))
            << c.name;
}

TEST(FileTypes, KeysByEnding) {
    struct Case {
        const char* name;
        const char* key;
    };
    const Case cases[] = {{"a.txt", ".txt"},         {"a.tar.gz", ".tar.gz"},
                          {"a.2024.jpg", ".jpg"},    {"a.final.pdf", ".pdf"},
                          {"Makefile", "/Makefile"}, {".bashrc", "/.bashrc"},
                          {".config.json", ".json"}, {"trailing.", "/trailing."}};
    for (const Case& c : cases)
        EXPECT_EQ(FileTypes::typeKey(c.name), c.key) << c.name;
}

TEST(FileNames, JoinAndParent) {
    EXPECT_EQ(FileNames::join("/", "a.txt"), "/a.txt");
    EXPECT_EQ(FileNames::join("/x/y", "a.txt"), "/x/y/a.txt");
    EXPECT_EQ(FileNames::parentOf("/a.txt"), "/");
    EXPECT_EQ(FileNames::parentOf("/x/y/a.txt"), "/x/y");
    EXPECT_EQ(FileNames::parentOf("/"), "/");
}

TEST(FileNames, RefusesBytesThatAreNotUtf8) {
    const QByteArray good = "caf\xc3\xa9.txt";
    const QByteArray bad = "bad\xff.txt";
    EXPECT_EQ(FileNames::decoded(good.constData(), good.size()), QString::fromUtf8(good));
    EXPECT_FALSE(FileNames::decoded(bad.constData(), bad.size()).has_value());
    // A real U+FFFD in a name is valid UTF-8 and names itself.
    const QByteArray replacement = "r\xef\xbf\xbd.txt";
    EXPECT_TRUE(FileNames::decoded(replacement.constData(), replacement.size()).has_value());
}

} // namespace
