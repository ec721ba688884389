#include "update/batch/BatchFile.h"

#include "components/base/FileNames.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

const BatchFile::Pair plain{"/s/x/a.txt", "/t/a.txt"};

struct BytesCase {
    const char* name;
    QList<BatchFile::Pair> pairs;
    QString option;
    QByteArray bytes;
    qsizetype leftOut = 0;
    QString firstLeftOut;
};

TEST(BatchFile, ContentBytes) {
    const QList<BytesCase> cases = {
        {"no pair: PAUSE alone", {}, "", "PAUSE\r\n", 0, {}},
        {"empty option ends the line in the space after /D",
         {plain},
         "",
         "XCOPY \"/s/x/a.txt\" \"/t/a.txt\" /D \r\nPAUSE\r\n",
         0,
         {}},
        {"/Y follows /D and a space",
         {plain},
         "/Y",
         "XCOPY \"/s/x/a.txt\" \"/t/a.txt\" /D /Y\r\nPAUSE\r\n",
         0,
         {}},
        {"a stored /D is written unchanged",
         {plain},
         "/E /D",
         "XCOPY \"/s/x/a.txt\" \"/t/a.txt\" /D /E /D\r\nPAUSE\r\n",
         0,
         {}},
        {"two pairs with one destination, in order",
         {{"/s/2/a.txt", "/t/a.txt"}, {"/s/1/a.txt", "/t/a.txt"}},
         "/Y ",
         "XCOPY \"/s/2/a.txt\" \"/t/a.txt\" /D /Y \r\n"
         "XCOPY \"/s/1/a.txt\" \"/t/a.txt\" /D /Y \r\nPAUSE\r\n",
         0,
         {}},
        {"percent is doubled in both paths",
         {{"/s/100%/%PATH%.txt", "/t/%x%/%PATH%.txt"}},
         "",
         "XCOPY \"/s/100%%/%%PATH%%.txt\" \"/t/%%x%%/%%PATH%%.txt\" /D \r\nPAUSE\r\n",
         0,
         {}},
        {"Japanese names in code page 932, a trail byte 0x5C included",
         {{QString::fromUtf8("/s/日本語.txt"), QString::fromUtf8("/t/ｱｲ表.txt")}},
         "",
         "XCOPY \"/s/\x93\xfa\x96\x7b\x8c\xea.txt\" \"/t/\xb1\xb2\x95\x5c.txt\" /D \r\nPAUSE\r\n",
         0,
         {}},
        {"a quote in the source leaves the pair out",
         {{"/s/a\"b.txt", "/t/a\"b.txt"}, plain},
         "",
         "XCOPY \"/s/x/a.txt\" \"/t/a.txt\" /D \r\nPAUSE\r\n",
         1,
         "/s/a\"b.txt"},
        {"line breaks leave pairs out",
         {{"/s/a\nb", "/t/a\nb"}, {"/s/c\rd", "/t/c\rd"}},
         "",
         "PAUSE\r\n",
         2,
         "/s/a\nb"},
        {"a character without a code in the target folder names the target",
         {plain, {"/s/x/a.txt", QString::fromUtf8("/t/café/a.txt")}},
         "",
         "XCOPY \"/s/x/a.txt\" \"/t/a.txt\" /D \r\nPAUSE\r\n",
         1,
         QString::fromUtf8("/t/café/a.txt")},
        {"a code page 932 name is written as its own bytes, its UTF-8 namesake converted",
         {{FileNames::fromBytes("/s/\x83\x5c\x83\x74\x83\x67.txt"),
           QString::fromUtf8("/t/ソフト.txt")}},
         "",
         "XCOPY \"/s/\x83\x5c\x83\x74\x83\x67.txt\" \"/t/\x83\x5c\x83\x74\x83\x67.txt\" /D \r\n"
         "PAUSE\r\n",
         0,
         {}},
        {"a UTF-8 folder above a code page 932 name is converted on its own",
         {{FileNames::fromBytes("/s/日本/\x83\x5c.txt"), QString::fromUtf8("/t/ソ.txt")}},
         "",
         "XCOPY \"/s/\x93\xfa\x96\x7b/\x83\x5c.txt\" \"/t/\x83\x5c.txt\" /D \r\nPAUSE\r\n",
         0,
         {}},
        {"a name that is neither UTF-8 nor code page 932 leaves the pair out",
         {{FileNames::fromBytes("/s/bad\xff.txt"), "/t/bad.txt"}},
         "",
         "PAUSE\r\n",
         1,
         FileNames::fromBytes("/s/bad\xff.txt")},
        {"look-alikes are not written: yen sign, wave dash, replacement character",
         {{QString::fromUtf8("/s/¥.txt"), QString::fromUtf8("/t/¥.txt")},
          {QString::fromUtf8("/s/〜.txt"), QString::fromUtf8("/t/〜.txt")},
          {QString::fromUtf8("/s/\xef\xbf\xbd.txt"), QString::fromUtf8("/t/\xef\xbf\xbd.txt")}},
         "",
         "PAUSE\r\n",
         3,
         QString::fromUtf8("/s/¥.txt")},
    };
    for (const BytesCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BatchFile::Content content = BatchFile::Build(c.pairs, c.option);
        EXPECT_FALSE(content.optionUnwritable);
        EXPECT_EQ(content.bytes, c.bytes);
        EXPECT_EQ(content.leftOut, c.leftOut);
        EXPECT_EQ(content.firstLeftOut, c.firstLeftOut);
    }
}

TEST(BatchFile, OptionThatCannotBeWrittenWritesNothing) {
    for (const QString& option :
         {QStringLiteral("/Y\r\nDEL x"), QStringLiteral("/Y\n"), QString::fromUtf8("/Y é")}) {
        SCOPED_TRACE(option.toStdString());
        const BatchFile::Content content = BatchFile::Build({plain}, option);
        EXPECT_TRUE(content.optionUnwritable);
        EXPECT_TRUE(content.bytes.isEmpty());
    }
    EXPECT_FALSE(
        BatchFile::Build({plain}, QString::fromUtf8("/EXCLUDE:除外.txt")).optionUnwritable);
}

TEST(BatchFile, CodePage932) {
    EXPECT_EQ(BatchFile::ToCodePage932("a\\~"), QByteArray("a\\~"));
    EXPECT_EQ(BatchFile::ToCodePage932(QString::fromUtf8("①～")), QByteArray("\x87\x40\x81\x60"));
    EXPECT_FALSE(BatchFile::ToCodePage932(QString::fromUtf8("€")).has_value());
    EXPECT_FALSE(BatchFile::ToCodePage932(QString(QChar(0xD800))).has_value()); // lone surrogate
}

TEST(BatchFile, WriteReplacesTheWholeFile) {
    TempTree tree;
    const QString folder = tree.dir("Desktop");
    const QString path = folder + "/Zelvo.bat";
    EXPECT_EQ(BatchFile::FileName(), "Zelvo.bat");
    ASSERT_EQ(BatchFile::Write(folder, "a much longer first content\r\nPAUSE\r\n"), QString());
    ASSERT_EQ(BatchFile::Write(folder, "PAUSE\r\n"), QString());
    EXPECT_EQ(readAll(path), QByteArray("PAUSE\r\n"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Zelvo.bat"});
}

TEST(BatchFile, WriteMakesAMissingFolder) {
    TempTree tree;
    const QString folder = tree.path("home/Desktop");
    ASSERT_EQ(BatchFile::Write(folder, "PAUSE\r\n"), QString());
    EXPECT_EQ(readAll(folder + "/Zelvo.bat"), QByteArray("PAUSE\r\n"));
}

TEST(BatchFile, WriteFailuresAreReportedAndLeaveNoFile) {
    TempTree tree;
    // A folder of the file's name: the file cannot be made, whoever runs the test.
    const QString blocked = tree.dir("blocked");
    tree.dir("blocked/Zelvo.bat");
    EXPECT_NE(BatchFile::Write(blocked, "PAUSE\r\n"), QString());
    EXPECT_TRUE(QFileInfo(blocked + "/Zelvo.bat").isDir());
    EXPECT_EQ(QDir(blocked).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A file where the folder should be: the folder cannot be made.
    const QString notAFolder = tree.file("plain", "x");
    EXPECT_NE(BatchFile::Write(notAFolder + "/Desktop", "PAUSE\r\n"), QString());
    EXPECT_EQ(readAll(notAFolder), QByteArray("x"));
}

TEST(BatchFile, CreateTellsTheOutcome) {
    TempTree tree;
    const QString desktop = tree.dir("Desktop");
    const QString path = desktop + "/Zelvo.bat";

    const BatchFile::Outcome done = BatchFile::Create(desktop, {plain}, "/Y");
    EXPECT_TRUE(done.written);
    EXPECT_EQ(done.path, path);
    EXPECT_EQ(done.info, QStringLiteral("バッチファイルを作成しました"));
    EXPECT_EQ(done.message, done.info);
    EXPECT_EQ(done.style, 64);
    EXPECT_EQ(readAll(path), QByteArray("XCOPY \"/s/x/a.txt\" \"/t/a.txt\" /D /Y\r\nPAUSE\r\n"));

    const BatchFile::Outcome partly =
        BatchFile::Create(desktop, {{"/s/a\"1.txt", "/t/a.txt"}, {"/s/a\"2.txt", "/t/a.txt"}}, "");
    EXPECT_TRUE(partly.written);
    EXPECT_EQ(partly.info, QStringLiteral("バッチファイルを作成しました"));
    EXPECT_EQ(partly.style, 48);
    EXPECT_TRUE(partly.message.startsWith(partly.info));
    EXPECT_TRUE(partly.message.contains(QStringLiteral("2 件"))) << partly.message.toStdString();
    EXPECT_TRUE(partly.message.contains("/s/a\"1.txt"));
    EXPECT_FALSE(partly.message.contains("/s/a\"2.txt"));
    EXPECT_EQ(readAll(path), QByteArray("PAUSE\r\n"));

    // The message shows a left-out name as text.
    const BatchFile::Outcome shown =
        BatchFile::Create(desktop, {{FileNames::fromBytes("/s/bad\xff.txt"), "/t/bad.txt"}}, "");
    EXPECT_TRUE(shown.message.contains(R"(/s/bad\xFF.txt)")) << shown.message.toStdString();
}

TEST(BatchFile, CreateFailuresKeepTheEarlierFileAndSayWhy) {
    TempTree tree;
    const QString desktop = tree.dir("Desktop");
    const QString path = tree.file("Desktop/Zelvo.bat", "earlier\r\n");
    const QString failed = QStringLiteral("バッチファイルを作成できませんでした");

    const BatchFile::Outcome option = BatchFile::Create(desktop, {plain}, "/Y\r\nDEL *");
    EXPECT_FALSE(option.written);
    EXPECT_EQ(option.info, failed);
    EXPECT_EQ(option.style, 48);
    EXPECT_TRUE(option.message.contains(QStringLiteral("XCOPYオプション")));
    EXPECT_EQ(readAll(path), QByteArray("earlier\r\n"));

    const QString blocked = tree.dir("blocked");
    tree.dir("blocked/Zelvo.bat");
    const BatchFile::Outcome write = BatchFile::Create(blocked, {plain}, "");
    EXPECT_FALSE(write.written);
    EXPECT_EQ(write.info, failed);
    EXPECT_EQ(write.style, 48);
    EXPECT_TRUE(write.message.contains(blocked + "/Zelvo.bat"));

    const bool rootFileBefore = QFile::exists("/Zelvo.bat");
    const BatchFile::Outcome nowhere = BatchFile::Create(QString(), {plain}, "");
    EXPECT_FALSE(nowhere.written);
    EXPECT_EQ(nowhere.info, failed);
    EXPECT_EQ(nowhere.style, 48);
    EXPECT_TRUE(nowhere.message.contains(QStringLiteral("デスクトップ")));
    EXPECT_EQ(QFile::exists("/Zelvo.bat"), rootFileBefore);
}

} // namespace
