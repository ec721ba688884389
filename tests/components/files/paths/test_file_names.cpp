// Names and types of files: the type table keyed by name ending, joining and splitting paths, and
// names whose bytes are not text.
#include "components/files/paths/FileNames.h"
#include "components/files/paths/FileTypes.h"

#include <QMimeDatabase>

#include <algorithm>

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

// "ソフト.txt" in code page 932; its first character's second byte is 0x5C, a backslash in ASCII.
const QByteArray cp932Name = "\x83\x5c\x83\x74\x83\x67.txt";

TEST(FileNames, BytesKeepTheirIdentityAndShowAsText) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int escapes; // bytes that are not part of valid UTF-8
        QString shown;
        bool decodable;
    };
    const Case cases[] = {
        {"ASCII", "report.txt", 0, "report.txt", true},
        {"UTF-8", "日本語.txt", 0, "日本語.txt", true},
        {"a real U+FFFD is valid UTF-8", "r\xef\xbf\xbd.txt", 0, "r\uFFFD.txt", true},
        {"code page 932", cp932Name, 3, "ソフト.txt", true},
        {"a byte neither decodes", "bad\xff.txt", 1, R"(bad\xFF.txt)", false},
        {"Latin-1", "caf\xe9.txt", 1, R"(caf\xE9.txt)", false},
        {"a surrogate encoded in UTF-8 is three bad bytes", "s\xed\xa0\x80", 3, R"(s\xED\xA0\x80)",
         false},
        {"valid UTF-8 around a bad byte", "日\xff本", 1, R"(日\xFF本)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = FileNames::fromBytes(c.bytes);
        EXPECT_EQ(FileNames::toBytes(text), c.bytes);
        EXPECT_EQ(std::count_if(text.begin(), text.end(), FileNames::isEscape), c.escapes);
        EXPECT_EQ(FileNames::displayText(text), c.shown);
        EXPECT_EQ(FileNames::isDecodable(text), c.decodable);
        // In a path each component shows on its own.
        EXPECT_EQ(FileNames::displayText(FileNames::fromBytes("/日本/" + c.bytes + "/x")),
                  "/日本/" + c.shown + "/x");
    }
    // Every byte value survives, alone and after a lead byte it cannot follow.
    for (int b = 0; b < 256; ++b) {
        const QByteArray bytes = QByteArray(1, char(b)) + "\xe3" + char(b);
        EXPECT_EQ(FileNames::toBytes(FileNames::fromBytes(bytes)), bytes) << b;
    }
}

TEST(FileNames, NamesakesByShownTextOrByIdenticalBytes) {
    struct Case {
        const char* name;
        QByteArray a;
        QByteArray b;
        bool ignoringCase;
        bool withCase;
    };
    const Case cases[] = {
        {"letter case", "a.txt", "A.TXT", true, false},
        {"code page 932 and UTF-8", cp932Name, "ソフト.txt", true, true},
        {"code page 932 and UTF-8 in other case", cp932Name, "ソフト.TXT", true, false},
        {"differing only in undecodable bytes", "x\xff.txt", "x\xfe.txt", false, false},
        {"undecodable, differing in case", "A\xff.txt", "a\xff.txt", false, false},
        {"undecodable, byte-identical", "x\xff.txt", "x\xff.txt", true, true},
        {"undecodable and its shown text", "bad\xff.txt", R"(bad\xFF.txt)", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = FileNames::fromBytes(c.a);
        const QString b = FileNames::fromBytes(c.b);
        EXPECT_EQ(FileNames::namesakeKey(a) == FileNames::namesakeKey(b), c.ignoringCase);
        EXPECT_EQ(FileNames::namesakeKey(a, Qt::CaseSensitive) ==
                      FileNames::namesakeKey(b, Qt::CaseSensitive),
                  c.withCase);
        EXPECT_EQ(FileNames::upperKey("/t/" + a) == FileNames::upperKey("/t/" + b), c.ignoringCase);
    }
    EXPECT_EQ(FileNames::upperKey("/data/Work/Ab.c"), "/DATA/WORK/AB.C");
    // An undecodable folder stays as it is (Qt's case mapping would make its escape U+FFFD); the
    // names below it are upper-cased.
    EXPECT_EQ(FileNames::upperKey(FileNames::fromBytes("/d\xff/a.txt")),
              FileNames::fromBytes("/d\xff/A.TXT"));
}

TEST(FileNames, OrderFollowsTheShownText) {
    const QString cp932 = FileNames::fromBytes(cp932Name);
    const QString bad = FileNames::fromBytes("x\xff");
    QStringList names = {"ソフト.txt", "b.txt", cp932, bad, "A.txt", "c\xc3\xa9"};
    std::sort(names.begin(), names.end(), FileNames::nameLess);
    // Shown texts A.txt, b.txt, cé, x\xFF, ソフト.txt twice: the UTF-8 one first by its bytes.
    const QStringList expected = {"A.txt", "b.txt", "c\xc3\xa9", bad, "ソフト.txt", cp932};
    EXPECT_EQ(names, expected);
    for (const QString& a : names) {
        EXPECT_FALSE(FileNames::nameLess(a, a));
        for (const QString& b : names)
            EXPECT_FALSE(FileNames::nameLess(a, b) && FileNames::nameLess(b, a));
    }
}

} // namespace
