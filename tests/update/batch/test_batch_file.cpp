/*
 * Two builders turn a list of source and target pairs into exact file bytes, and an output step
 * puts those bytes on disk; both halves are checked here. The content tests compare whole byte
 * strings from memory, together with the number of pairs left out and the first offending path.
 * The later tests run the output step in temporary folders, then read back contents, modes and
 * listings, so that a stray or half-written file shows. The constants and helpers at the top hold
 * the expected text for both halves, so a change in either file's wording or layout is made there
 * and in the rows that spell it out. The tests that mount something skip themselves where mounting
 * is not possible.
 */
#include "update/batch/BatchFile.h"
#include "update/batch/Outputs.h"
#include "update/batch/ShellScript.h"

#include "components/files/paths/FileNames.h"
#include "support/CopyTestSupport.h"
#include "support/TempTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace {

// A file that cannot be opened gives a marker text instead of empty bytes, so a comparison can
// tell a missing file from an empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll();
}

// Hex escapes in the argument are read as UTF-8 too: "\xef\xbf\xbd" becomes the single character
// U+FFFD, a real character of the name and not a decoding error.
QString u8(const char* text) {
    return QString::fromUtf8(text);
}

const CopyPair plain{"/s/x/a.txt", "/t/a.txt"};
// Holds for the empty option only. The space after /D is written whatever the option is, so here
// the line ends in "/D ", while the option "/Y" gives "/D /Y" with no space after it.
const QByteArray plainBat = "XCOPY \"Z:\\s\\x\\a.txt\" \"Z:\\t\\a.txt\" /D \r\n";
// failed starts at 0 before the first cp line. The lines can only set it to 1, so one failure is
// remembered however many copies succeed after it.
const QByteArray ShHead =
    "#!/bin/sh\n"
    "# Zelvo が作成しました。すべての行の cp を実行し、すべて成功すれば 0、ひとつでも失敗すれば 1 "
    "で終わります。\n"
    "# 標準入力が端末のときだけ、終わる前に Enter キーを待ちます。\n"
    "failed=0\n";
// The exit line comes after the pause and uses the variable, so neither the test for a terminal
// nor the result of read can change the script's status.
const QByteArray ShTail =
    "if [ -t 0 ]; then printf '%s' '続行するには Enter キーを押してください . . . '; read -r _; "
    "fi\n"
    "exit \"$failed\"\n";

// A script line over paths that need no quoting of their own.
QByteArray cp(const QByteArray& source, const QByteArray& target) {
    // "|| failed=1" lets the script go on to the next line after a failed copy. Names holding a
    // single quote cannot go through this helper, because it adds plain quotes around them; the
    // row for such names spells its line out. The "plain" row does so too, which ties this
    // helper's own text to a literal.
    return "cp --preserve=timestamps -u -- '" + source + "' '" + target + "' || failed=1\n";
}

// The script has no column for its first left-out path. The test reuses batFirstLeftOut when
// shLeftOut is above 0, so a row that leaves pairs out of the script must have the same first one
// in both files.
struct BytesCase {
    const char* name;
    QList<CopyPair> pairs;
    QString option;
    QByteArray bat;
    // Counts pairs, not names: a pair whose source and target are both unwritable adds 1.
    qsizetype batLeftOut = 0;
    // The source when the source is at fault, even if the target is too; the target only when the
    // source could be written.
    QString batFirstLeftOut;
    QByteArray shLines; // between the first line and the pause
    // Comes last with a default of 0, so a row states it only when the script leaves something
    // out.
    qsizetype shLeftOut = 0;
};

// Rows with no option and no left-out pair still give 0 and {} in the middle, since the script
// lines come after them in the aggregate.
QList<BytesCase> bytesCases() {
    // 3 + 8,997 = 9,000 characters: far too long for a batch line, yet still written to the
    // script.
    const QString longPath = "/s/" + QString(8997, u'a');
    // 257 characters, and "Z:" before them; "あ" takes two bytes in code page 932.
    const QString fits = "/s/" + QString(80, QChar(0x3042)) + u'/' + QString(80, QChar(0x3042)) +
                         u'/' + QString(92, QChar(0x3042));
    // Some rows pin fine distinctions. A device name is looked for up to the first dot with
    // trailing spaces dropped, so "lpt9 .tar.gz" counts as lpt9 while "COM10.txt" does not, and
    // folders called aux or con pass. In "表" the second byte is 0x5C, the same as a backslash, so
    // separators have to be turned and names checked as characters, before encoding. The path
    // `fits` is 259 characters with its drive but 511 bytes, so a limit counted in bytes would
    // wrongly refuse it.
    return {
        {"no pair: PAUSE alone", {}, "", "PAUSE\r\n", 0, {}, ""},
        {"plain: the empty option ends the line in the space after /D",
         {plain},
         "",
         plainBat + "PAUSE\r\n",
         0,
         {},
         "cp --preserve=timestamps -u -- '/s/x/a.txt' '/t/a.txt' || failed=1\n"},
        {"the option follows /D, a stored /D unchanged; the script takes none",
         {plain},
         "/Y /D",
         "XCOPY \"Z:\\s\\x\\a.txt\" \"Z:\\t\\a.txt\" /D /Y /D\r\nPAUSE\r\n",
         0,
         {},
         cp("/s/x/a.txt", "/t/a.txt")},
        {"two pairs with one destination, in order",
         {{"/s/2/a.txt", "/t/a.txt"}, {"/s/1/a.txt", "/t/a.txt"}},
         "/Y ",
         "XCOPY \"Z:\\s\\2\\a.txt\" \"Z:\\t\\a.txt\" /D /Y \r\n"
         "XCOPY \"Z:\\s\\1\\a.txt\" \"Z:\\t\\a.txt\" /D /Y \r\nPAUSE\r\n",
         0,
         {},
         cp("/s/2/a.txt", "/t/a.txt") + cp("/s/1/a.txt", "/t/a.txt")},
        {"Japanese: code page 932 (a trail byte 0x5C included) and UTF-8",
         {{u8("/s/日本語.txt"), u8("/t/ｱｲ表.txt")}},
         "",
         "XCOPY \"Z:\\s\\\x93\xfa\x96\x7b\x8c\xea.txt\" \"Z:\\t\\\xb1\xb2\x95\x5c.txt\" /D "
         "\r\nPAUSE\r\n",
         0,
         {},
         cp("/s/日本語.txt", "/t/ｱｲ表.txt")},
        {"percent doubled in the batch file only",
         {{"/s/100%/%PATH%.txt", "/t/%x%/%PATH%.txt"}},
         "",
         "XCOPY \"Z:\\s\\100%%\\%%PATH%%.txt\" \"Z:\\t\\%%x%%\\%%PATH%%.txt\" /D \r\nPAUSE\r\n",
         0,
         {},
         cp("/s/100%/%PATH%.txt", "/t/%x%/%PATH%.txt")},
        {"ampersand, exclamation mark, caret and spaces as they are",
         {{"/s/a & b!^c.txt", "/t/a & b!^c.txt"}},
         "",
         "XCOPY \"Z:\\s\\a & b!^c.txt\" \"Z:\\t\\a & b!^c.txt\" /D \r\nPAUSE\r\n",
         0,
         {},
         cp("/s/a & b!^c.txt", "/t/a & b!^c.txt")},
        {"a single quote: itself in the batch file, closed and reopened in the script",
         {{"/s/it's.txt", "/t/'"}},
         "",
         "XCOPY \"Z:\\s\\it's.txt\" \"Z:\\t\\'\" /D \r\nPAUSE\r\n",
         0,
         {},
         "cp --preserve=timestamps -u -- '/s/it'\\''s.txt' '/t/'\\''' || failed=1\n"},
        {"a double quote leaves the batch line out, not the script line",
         {{"/s/a\"b.txt", "/t/a\"b.txt"}, plain},
         "",
         plainBat + "PAUSE\r\n",
         1,
         "/s/a\"b.txt",
         cp("/s/a\"b.txt", "/t/a\"b.txt") + cp("/s/x/a.txt", "/t/a.txt")},
        {"control characters (Ctrl-Z, tab, line feed, DEL): script only",
         {{"/s/a\x1a.txt", "/t/a\x1a.txt"},
          {"/s/b\tc", "/t/x"},
          {"/s/d\ne", "/t/x"},
          {"/s/x", "/t/f\x7f"}},
         "",
         "PAUSE\r\n",
         4,
         "/s/a\x1a.txt",
         cp("/s/a\x1a.txt", "/t/a\x1a.txt") + cp("/s/b\tc", "/t/x") + cp("/s/d\ne", "/t/x") +
             cp("/s/x", "/t/f\x7f")},
        {"characters Windows reserves: script only",
         {{"/s/a\\b", "/t/x"},
          {"/s/a:b", "/t/x"},
          {"/s/a*b", "/t/x"},
          {"/s/a?b", "/t/x"},
          {"/s/a<b", "/t/x"},
          {"/s/a>b", "/t/x"},
          {"/s/a|b", "/t/x"}},
         "",
         "PAUSE\r\n",
         7,
         "/s/a\\b",
         cp("/s/a\\b", "/t/x") + cp("/s/a:b", "/t/x") + cp("/s/a*b", "/t/x") +
             cp("/s/a?b", "/t/x") + cp("/s/a<b", "/t/x") + cp("/s/a>b", "/t/x") +
             cp("/s/a|b", "/t/x")},
        {"device names as a file name or its stem, any case: script only",
         {{"/s/CON", "/t/x"},
          {"/s/nul.txt", "/t/x"},
          {"/s/Com1.log", "/t/x"},
          {"/s/lpt9 .tar.gz", "/t/x"},
          {"/s/x", "/t/AUX"},
          {"/s/prn", "/t/x"}},
         "",
         "PAUSE\r\n",
         6,
         "/s/CON",
         cp("/s/CON", "/t/x") + cp("/s/nul.txt", "/t/x") + cp("/s/Com1.log", "/t/x") +
             cp("/s/lpt9 .tar.gz", "/t/x") + cp("/s/x", "/t/AUX") + cp("/s/prn", "/t/x")},
        {"names only like device names, and folders of a device's name, are written",
         {{"/s/CONSOLE", "/t/COM10.txt"},
          {"/s/LPT0", "/t/xnul.txt"},
          {"/s/con-1.txt", "/t/.con"},
          {"/s/aux/a.txt", "/t/Nul.d/con/a.txt"}},
         "",
         "XCOPY \"Z:\\s\\CONSOLE\" \"Z:\\t\\COM10.txt\" /D \r\n"
         "XCOPY \"Z:\\s\\LPT0\" \"Z:\\t\\xnul.txt\" /D \r\n"
         "XCOPY \"Z:\\s\\con-1.txt\" \"Z:\\t\\.con\" /D \r\n"
         "XCOPY \"Z:\\s\\aux\\a.txt\" \"Z:\\t\\Nul.d\\con\\a.txt\" /D \r\nPAUSE\r\n",
         0,
         {},
         cp("/s/CONSOLE", "/t/COM10.txt") + cp("/s/LPT0", "/t/xnul.txt") +
             cp("/s/con-1.txt", "/t/.con") + cp("/s/aux/a.txt", "/t/Nul.d/con/a.txt")},
        {"a name ending in a dot or a space, folders included: script only",
         {{"/s/a.", "/t/x"}, {"/s/b ", "/t/x"}, {"/s/c./d.txt", "/t/x"}, {"/s/x", "/t/e /f"}},
         "",
         "PAUSE\r\n",
         4,
         "/s/a.",
         cp("/s/a.", "/t/x") + cp("/s/b ", "/t/x") + cp("/s/c./d.txt", "/t/x") +
             cp("/s/x", "/t/e /f")},
        {"a target folder without code page 932 names the target",
         {plain, {"/s/x/a.txt", u8("/t/café/a.txt")}},
         "",
         plainBat + "PAUSE\r\n",
         1,
         u8("/t/café/a.txt"),
         cp("/s/x/a.txt", "/t/a.txt") + cp("/s/x/a.txt", "/t/café/a.txt")},
        {"look-alikes are not written to the batch file: yen sign, wave dash, U+FFFD",
         {{u8("/s/¥.txt"), u8("/t/¥.txt")},
          {u8("/s/〜.txt"), u8("/t/〜.txt")},
          {u8("/s/\xef\xbf\xbd.txt"), u8("/t/\xef\xbf\xbd.txt")}},
         "",
         "PAUSE\r\n",
         3,
         u8("/s/¥.txt"),
         cp("/s/¥.txt", "/t/¥.txt") + cp("/s/〜.txt", "/t/〜.txt") +
             cp("/s/\xef\xbf\xbd.txt", "/t/\xef\xbf\xbd.txt")},
        {"paths up to 259 characters with Z:, counted in characters; a 9,000-character "
         "path: script only",
         {{fits, "/t/a"}, {fits + u'x', "/t/a"}, {longPath, "/t/a"}},
         "",
         "XCOPY \"Z:\\s\\" + QByteArray("\x82\xa0").repeated(80) + '\\' +
             QByteArray("\x82\xa0").repeated(80) + '\\' + QByteArray("\x82\xa0").repeated(92) +
             "\" \"Z:\\t\\a\" /D \r\nPAUSE\r\n",
         2,
         fits + u'x',
         cp(fits.toUtf8(), "/t/a") + cp((fits + u'x').toUtf8(), "/t/a") +
             cp(longPath.toLatin1(), "/t/a")},
        {"a code page 932 name: out of the batch file (the interpreter here reads names as "
         "UTF-8), by its own bytes in the script",
         {{FileNames::fromBytes("/s/\x83\x5c\x83\x74\x83\x67.txt"), u8("/t/ソフト.txt")}},
         "",
         "PAUSE\r\n",
         1,
         FileNames::fromBytes("/s/\x83\x5c\x83\x74\x83\x67.txt"),
         cp("/s/\x83\x5c\x83\x74\x83\x67.txt", u8("/t/ソフト.txt").toUtf8())},
        {"a name neither UTF-8 nor code page 932: script only, by its bytes",
         {{FileNames::fromBytes("/s/bad\xff.txt"), "/t/bad.txt"}},
         "",
         "PAUSE\r\n",
         1,
         FileNames::fromBytes("/s/bad\xff.txt"),
         cp("/s/bad\xff.txt", "/t/bad.txt")},
        {"a text that is no name (a lone surrogate) is left out of both",
         {{"/s/" + QString(QChar(0xD800)), "/t/x"}, plain},
         "",
         plainBat + "PAUSE\r\n",
         1,
         "/s/" + QString(QChar(0xD800)),
         cp("/s/x/a.txt", "/t/a.txt"),
         1},
    };
}

// The option goes to the batch builder alone. A pair refused by one builder can still be written
// by the other, which is why the two results are checked separately for the same list.
TEST(BatchFile, ContentBytesOfBothFiles) {
    for (const BytesCase& c : bytesCases()) {
        // All rows share the assertions below, so without this a failure would not say which row
        // it came from.
        SCOPED_TRACE(c.name);
        const std::optional<PairLines> bat = BatchFile::Build(c.pairs, c.option);
        // Must stop the test, because the lines below dereference the optional. An empty list of
        // pairs still gives a value.
        ASSERT_TRUE(bat.has_value());
        EXPECT_EQ(bat->bytes, c.bat);
        EXPECT_EQ(bat->leftOut, c.batLeftOut);
        EXPECT_EQ(bat->firstLeftOut, c.batFirstLeftOut);

        const PairLines sh = ShellScript::Build(c.pairs);
        EXPECT_EQ(sh.bytes, ShHead + c.shLines + ShTail);
        EXPECT_EQ(sh.leftOut, c.shLeftOut);
        // With nothing left out, the path has to be empty rather than kept from some pair that was
        // written.
        EXPECT_EQ(sh.firstLeftOut, c.shLeftOut > 0 ? c.batFirstLeftOut : QString());
    }
}

// Bytes, not characters: with a Japanese option of 4,087 characters the line takes 8,191 bytes.
TEST(BatchFile, LineLengthCountsBytes) {
    // XCOPY "Z:\s\a" "Z:\t\a" /D  takes 27 bytes; "あ" two.
    const QString option = "/EXCLUDE:" + QString(4077, QChar(0x3042)) + u'b';
    // The option takes 9 + 4,077 * 2 + 1 = 8,164 bytes, and 27 + 8,164 = 8,191. Counted in
    // characters the line would be only 4,114 long, so a limit on characters would let the longer
    // option below through.
    const CopyPair pair{"/s/a", "/t/a"};
    const std::optional<PairLines> longest = BatchFile::Build({pair}, option);
    ASSERT_TRUE(longest.has_value());
    ASSERT_EQ(longest->leftOut, 0);
    // The position of the first line end is the length of the first line without its "\r\n", so
    // the limit does not include those two bytes.
    EXPECT_EQ(longest->bytes.indexOf("\r\n"), BatchFile::MaxLineLength);

    // One more byte makes 8,192. The option itself is still acceptable, so the build succeeds and
    // the pair is left out, named by its source although no name is at fault.
    const std::optional<PairLines> over = BatchFile::Build({pair}, option + u'c');
    ASSERT_TRUE(over.has_value());
    EXPECT_EQ(over->leftOut, 1);
    EXPECT_EQ(over->firstLeftOut, "/s/a");
    EXPECT_EQ(over->bytes, QByteArray("PAUSE\r\n"));
}

// An option is part of every XCOPY line, so a bad one fails the whole build, unlike a bad name,
// which costs only its own pair.
TEST(BatchFile, OptionThatCannotBeWrittenWritesNothing) {
    // A line break would end the XCOPY line and turn "DEL x" into a command of its own. The
    // literal after \x1a is split because D and E are hex digits and would otherwise be read as
    // part of the escape. The last option has no control character; it fails because é is not in
    // code page 932.
    for (const QString& option : {QStringLiteral("/Y\r\nDEL x"), QStringLiteral("/Y\n"),
                                  QStringLiteral("/Y\x1a"
                                                 "DEL x"),
                                  QStringLiteral("/Y\t/E"), QStringLiteral("/Y\x7f"), u8("/Y é")}) {
        SCOPED_TRACE(option.toStdString());
        EXPECT_FALSE(BatchFile::Build({plain}, option).has_value());
    }
    // The counterpart to the loop: Japanese text that the code page can hold is accepted, so the
    // refusal is not simply of everything outside ASCII.
    EXPECT_TRUE(BatchFile::Build({plain}, u8("/EXCLUDE:除外.txt")).has_value());
}

TEST(BatchFile, CodePage932) {
    EXPECT_EQ(BatchFile::ToCodePage932("a\\~"), QByteArray("a\\~"));
    // The tilde here is the full-width one, which has a code at 0x8160. The similar wave dash is
    // refused in the rows above, so the conversion must not swap one for the other.
    EXPECT_EQ(BatchFile::ToCodePage932(u8("①～")), QByteArray("\x87\x40\x81\x60"));
    EXPECT_FALSE(BatchFile::ToCodePage932(u8("€")).has_value());
    EXPECT_FALSE(BatchFile::ToCodePage932(QString(QChar(0xD800))).has_value()); // lone surrogate
}

// A single file, so the Write tests look at replacing and reporting without the content builders.
QList<Outputs::OutputFile> batchOnly(const QByteArray& bytes) {
    return {{"Zelvo.bat", bytes, std::nullopt}};
}

TEST(Outputs, WriteReplacesTheWholeFile) {
    TempTree tree;
    const QString folder = tree.dir("Desktop");
    const QString path = folder + "/Zelvo.bat";
    EXPECT_EQ(BatchFile::FileName(), "Zelvo.bat");
    EXPECT_EQ(ShellScript::FileName(), "Zelvo.sh");
    // The first content is longer than the second on purpose: a write over the old file without
    // truncation would leave its tail behind.
    ASSERT_EQ(Outputs::Write(folder, batchOnly("a much longer first content\r\nPAUSE\r\n")).error,
              QString());
    const Outputs::WriteResult again = Outputs::Write(folder, batchOnly("PAUSE\r\n"));
    ASSERT_EQ(again.error, QString());
    EXPECT_EQ(again.written, QStringList{path});
    EXPECT_EQ(readAll(path), QByteArray("PAUSE\r\n"));
    // Hidden files are listed as well, so a temporary file left beside the result would fail the
    // test.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Zelvo.bat"});
}

TEST(Outputs, WriteMakesAMissingFolder) {
    TempTree tree;
    // Two levels deep, so the parent folder has to be made along with Desktop.
    const QString folder = tree.path("home/Desktop");
    ASSERT_EQ(Outputs::Write(folder, batchOnly("PAUSE\r\n")).error, QString());
    EXPECT_EQ(readAll(folder + "/Zelvo.bat"), QByteArray("PAUSE\r\n"));
}

TEST(Outputs, WriteFailuresAreReportedAndLeaveNoFile) {
    TempTree tree;
    // A folder of the file's name: the file cannot be made, whoever runs the test.
    const QString blocked = tree.dir("blocked");
    tree.dir("blocked/Zelvo.bat");
    const Outputs::WriteResult result = Outputs::Write(blocked, batchOnly("PAUSE\r\n"));
    EXPECT_NE(result.error, QString());
    // The path names what could not be made: the file in this case, the folder itself in the case
    // below.
    EXPECT_EQ(result.failedPath, blocked + "/Zelvo.bat");
    EXPECT_TRUE(result.written.isEmpty());
    // The obstacle must survive; removing the folder to make room for the file would be a loss of
    // the user's data.
    EXPECT_TRUE(QFileInfo(blocked + "/Zelvo.bat").isDir());
    EXPECT_EQ(QDir(blocked).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A file where the folder should be: the folder cannot be made.
    const QString notAFolder = tree.file("plain", "x");
    const Outputs::WriteResult folder =
        Outputs::Write(notAFolder + "/Desktop", batchOnly("PAUSE\r\n"));
    EXPECT_NE(folder.error, QString());
    EXPECT_EQ(folder.failedPath, notAFolder + "/Desktop");
    EXPECT_EQ(readAll(notAFolder), QByteArray("x"));
}

// The mask drops the file type bits and keeps the permission, set-id and sticky bits. If stat
// fails, the expectation is recorded and the result is 0.
mode_t modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

// Sets the umask for the test's scope.
class Umask final {
public:
    // The umask belongs to the whole process, and setting a new one is what returns the old, so
    // the old value is saved in the same call. The object needs a name in the test: an unnamed one
    // would put the old mask back at the end of its own statement.
    explicit Umask(mode_t mask)
        : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }
    Q_DISABLE_COPY_MOVE(Umask)

private:
    mode_t m_old;
};

TEST(Outputs, CreateWritesBothFiles) {
    TempTree tree;
    const QString desktop = tree.dir("Desktop");
    const QString bat = desktop + "/Zelvo.bat";
    const QString sh = tree.file("Desktop/Zelvo.sh", "earlier");
    // Gives the earlier script a mode without execute bits, so that a mode carried over from the
    // replaced file would be noticed below.
    ASSERT_EQ(::chmod(QFile::encodeName(sh).constData(), 0600), 0);
    // Set after the folder and the earlier file are made, so it affects only what Create makes.
    const Umask umask(027);

    const Outputs::Outcome done = Outputs::Create(desktop, {plain}, "/Y");
    EXPECT_TRUE(done.written);
    // Both files are written, but the outcome's path is that of the batch file.
    EXPECT_EQ(done.path, bat);
    EXPECT_EQ(done.info, QStringLiteral("バッチファイルを作成しました"));
    // With nothing left out the message adds nothing to the short text; the next test shows it
    // growing.
    EXPECT_EQ(done.message, done.info);
    EXPECT_EQ(done.severity, Outputs::Severity::Information);
    EXPECT_EQ(readAll(bat), "XCOPY \"Z:\\s\\x\\a.txt\" \"Z:\\t\\a.txt\" /D /Y\r\nPAUSE\r\n");
    EXPECT_EQ(readAll(sh), ShHead + cp("/s/x/a.txt", "/t/a.txt") + ShTail);
    EXPECT_EQ(modeOf(sh), 0750u) << "0755 less the umask, whatever the earlier file had";
    // 0666 less 027 is 0640: the batch file gets no execute bit, unlike the script.
    EXPECT_EQ(modeOf(bat), 0640u);
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"Zelvo.bat", "Zelvo.sh"}));
}

TEST(Outputs, CreateNamesWhatItLeftOutOfEachFile) {
    TempTree tree;
    const QString desktop = tree.dir("Desktop");
    // Half of a surrogate pair has no UTF-8 form, so this name can go into neither file. A name
    // made from bad bytes differs: its bytes can be recovered, so the script takes it.
    const QString lone = "/s/" + QString(QChar(0xD800));
    // The quote and the colon rule out two pairs for the batch file only, and the lone surrogate
    // rules out the third for both. That makes 3 left out of one file and 1 of the other.
    const Outputs::Outcome partly = Outputs::Create(
        desktop, {{"/s/a\"1.txt", "/t/a.txt"}, {"/s/a:2.txt", "/t/a.txt"}, {lone, "/t/a.txt"}}, "");
    EXPECT_TRUE(partly.written);
    EXPECT_EQ(partly.info, QStringLiteral("バッチファイルを作成しました"));
    // Leaving pairs out is not a failure: the files are written and the short text reports
    // success, but the severity rises to a warning.
    EXPECT_EQ(partly.severity, Outputs::Severity::Warning);
    const QString expected =
        u8("バッチファイルを作成しました\n"
           "Zelvo.bat に書けない名前（\"、\\ : * ? < > |、制御文字、末尾の「.」や空白、CON "
           "などの装置名、シフトJISにない文字）を含むか、パスか行が長すぎるため、3 "
           "件を除きました。\n"
           "最初の1件: /s/a\"1.txt\n"
           "Zelvo.sh に書けない名前を含むため、1 件を除きました。\n最初の1件: ") +
        lone;
    EXPECT_EQ(partly.message, expected);
    // Even with all pairs left out the batch file is written, holding the pause alone.
    EXPECT_EQ(readAll(desktop + "/Zelvo.bat"), QByteArray("PAUSE\r\n"));
    EXPECT_EQ(readAll(desktop + "/Zelvo.sh"),
              ShHead + cp("/s/a\"1.txt", "/t/a.txt") + cp("/s/a:2.txt", "/t/a.txt") + ShTail);

    // A left-out name is named as it shows, bad bytes escaped.
    const Outputs::Outcome shown =
        Outputs::Create(desktop, {{FileNames::fromBytes("/s/bad\xff.txt"), "/t/bad.txt"}}, "");
    EXPECT_TRUE(shown.message.contains(R"(/s/bad\xFF.txt)")) << shown.message.toStdString();
}

const QString Failed = QStringLiteral("バッチファイルを作成できませんでした");

// What failed outcomes have in common: the short text is the bare failure, and the full message
// starts with it before giving the reason. The last check keeps the success wording out of the
// message.
void expectFailure(const Outputs::Outcome& outcome) {
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.info, Failed);
    EXPECT_EQ(outcome.severity, Outputs::Severity::Warning);
    EXPECT_TRUE(outcome.message.startsWith(Failed));
    EXPECT_FALSE(outcome.message.contains(QStringLiteral("作成しました")));
}

TEST(Outputs, CreateFailuresKeepTheEarlierFilesAndSayWhy) {
    TempTree tree;
    const QString desktop = tree.dir("Desktop");
    const QString bat = tree.file("Desktop/Zelvo.bat", "earlier\r\n");
    const QString sh = tree.file("Desktop/Zelvo.sh", "earlier\n");

    // The option is refused before anything is written, so the script keeps its earlier content
    // too, although it would not have used the option.
    const Outputs::Outcome option = Outputs::Create(desktop, {plain},
                                                    "/Y\x1a"
                                                    "DEL *");
    expectFailure(option);
    EXPECT_TRUE(option.message.contains(QStringLiteral("XCOPYオプション")));
    EXPECT_EQ(readAll(bat), QByteArray("earlier\r\n"));
    EXPECT_EQ(readAll(sh), QByteArray("earlier\n"));

    // Blocks each file in turn. When the script is the blocked one, the batch file could have been
    // written, so the obstacle has to be found before either file is replaced.
    for (const QString name : {"Zelvo.bat", "Zelvo.sh"}) {
        SCOPED_TRACE(name.toStdString());
        const QString blocked = tree.dir("blocked-" + name);
        const QString other = tree.file(
            "blocked-" + name + "/" + (name == "Zelvo.bat" ? "Zelvo.sh" : "Zelvo.bat"), "earlier");
        // A folder in the place of the file, which a rename cannot replace with a file, not even
        // for root.
        tree.dir("blocked-" + name + "/" + name);
        const Outputs::Outcome write = Outputs::Create(blocked, {plain}, "");
        expectFailure(write);
        EXPECT_TRUE(write.message.contains(blocked + "/" + name));
        EXPECT_EQ(readAll(other), QByteArray("earlier"));
        // The blocking folder is not listed, as only files are asked for. Just the other file may
        // remain, with no temporary file beside it.
        EXPECT_EQ(QDir(blocked).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QFileInfo(other).fileName()});
    }

    // With no desktop folder, joining the empty path and the file name would give a path in the
    // root folder. Comparing with the state before keeps the test valid where such a file already
    // exists.
    const bool rootFileBefore = QFile::exists("/Zelvo.bat");
    const Outputs::Outcome nowhere = Outputs::Create(QString(), {plain}, "");
    expectFailure(nowhere);
    EXPECT_TRUE(nowhere.message.contains(QStringLiteral("デスクトップ")));
    EXPECT_EQ(QFile::exists("/Zelvo.bat"), rootFileBefore);
}

// The batch file fits on the disk, the script does not: both stay as they were.
TEST(Outputs, FullDiskChangesNeitherFile) {
    TempTree tree;
    const QString desktop = tree.path("Desktop");
    // Declared after tree and so destroyed before it, while the folder it is mounted on still
    // exists.
    const CopyTestSupport::TmpfsMount mount(desktop, "size=64k");
    if (!mount.mounted())
        GTEST_SKIP() << mount.why();
    const QString bat = tree.file("Desktop/Zelvo.bat", "earlier\r\n");
    const QString sh = tree.file("Desktop/Zelvo.sh", "earlier\n");
    // Measured after the two earlier files are made, so the space they take is already counted.
    struct statvfs fs {};
    ASSERT_EQ(::statvfs(QFile::encodeName(desktop).constData(), &fs), 0);
    // Leaves 4,096 bytes free. The new batch file is 7 bytes, "PAUSE\r\n", and fits; the script
    // holds a path of 8,005 characters and does not.
    tree.file("Desktop/filler", QByteArray(qsizetype(fs.f_bavail * fs.f_bsize) - 4096, 'f'));

    // A ":" keeps the long path out of the batch file only.
    const QString longPath = "/s/a:" + QString(8000, u'b');
    const Outputs::Outcome outcome = Outputs::Create(desktop, {{longPath, "/t/a"}}, "");
    expectFailure(outcome);
    EXPECT_TRUE(outcome.message.contains(sh)) << outcome.message.toStdString();
    // The new batch content did fit, so this holds only if both files are fully stored before the
    // first one is replaced.
    EXPECT_EQ(readAll(bat), QByteArray("earlier\r\n"));
    EXPECT_EQ(readAll(sh), QByteArray("earlier\n"));
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"filler", "Zelvo.bat", "Zelvo.sh"}));
}

// The one failure that comes after the batch file is replaced: the script cannot take the place
// of its earlier file (here a mount point, which no rename replaces). The user is told which
// file is new and which is not.
TEST(Outputs, ScriptThatCannotReplaceItsEarlierFileLeavesANewBatchFileAndSaysSo) {
    TempTree tree;
    const QString desktop = tree.dir("Desktop");
    const QString bat = tree.file("Desktop/Zelvo.bat", "earlier\r\n");
    const QString sh = tree.file("Desktop/Zelvo.sh", "earlier\n");
    const QString held = tree.file("held", "held\n");
    // The bind mount puts held on top of the script's path. A rename onto a mount point fails for
    // root as well, while writing the new content to a temporary file beside it still works, so
    // the failure comes only at the last step.
    if (::mount(QFile::encodeName(held).constData(), QFile::encodeName(sh).constData(), nullptr,
                MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "cannot bind-mount here (needs root): " << std::strerror(errno);
    // The unmount follows at once, before the checks, so that no failed assertion can skip it and
    // reading sh shows the script's own file again.
    const Outputs::Outcome outcome = Outputs::Create(desktop, {plain}, "");
    ::umount2(QFile::encodeName(sh).constData(), MNT_DETACH);

    expectFailure(outcome);
    // The path on the second line is the file that could not be replaced, not the batch file that
    // was.
    EXPECT_TRUE(outcome.message.startsWith(Failed + "\n" + sh + "\n"))
        << outcome.message.toStdString();
    EXPECT_TRUE(outcome.message.contains(bat + u8(" は新しい内容で書き込み済みですが、") + sh +
                                         u8(" は以前のまま")))
        << outcome.message.toStdString();
    EXPECT_EQ(readAll(bat), plainBat + "PAUSE\r\n");
    EXPECT_EQ(readAll(sh), QByteArray("earlier\n"));
    // Writing in place through the mount would have changed this file instead of failing, so its
    // content shows that no such fallback was taken.
    EXPECT_EQ(readAll(held), QByteArray("held\n"));
    EXPECT_EQ(QDir(desktop).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"Zelvo.bat", "Zelvo.sh"}));
}

} // namespace
