/*
 * Runs SettingsStore against real INI files in temporary folders. useConfig points QSettings at a
 * folder for the whole process, so it has to come before openStore, which builds a store for that
 * folder. Most tests then either put raw text in the file and compare nine reads with their
 * fallbacks, or write values, sync and read them from a copy in another folder. The copy matters
 * because QSettings objects on one path share their values in memory, and reading there would not
 * prove what is on disk.
 */
#include "components/base/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Serves as both folder and file name, which is why iniPath() ends in "/Zelvo/Zelvo.ini". A change
// here has to be made in the spelled-out paths too.
const QString kApp = QStringLiteral("Zelvo");

// Each test gets its own configuration folder, so no two share a settings file.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override { useConfig(m_config.path()); }

    static void useConfig(const QString& dir) {
        // Affects only QSettings objects created later; one that is already open keeps its file.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir);
    }

    // Sets the owner, the name and both flags before the store is handed out, so no test reads or
    // writes through a store that lacks its application name.
    static std::unique_ptr<SettingsStore> openStore() {
        auto store = std::make_unique<SettingsStore>();
        store->SetOwner(nullptr);
        store->SetAppName(kApp);
        store->SetFlag1(true);
        store->SetFlag2(true);
        return store;
    }

    QString iniPath() const { return m_config.path() + "/Zelvo/Zelvo.ini"; }

    // Replaces the whole file and makes the folder first, since QFile does not create missing
    // folders. Call it before opening the store that is to read the content.
    void writeIni(const QByteArray& content) const {
        QDir().mkpath(m_config.path() + "/Zelvo");
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QTemporaryDir m_config;
};

// The initial values differ from what expectDefaults wants: false against true, 0 against 3000, a
// null text against an empty one. A field that readNine left out would therefore fail.
struct Defaults {
    QString folderPath;
    QString findPath;
    bool toolBar = false;
    bool statusBar = false;
    float hpos1 = 0;
    float hpos2 = 0;
    QString xoption;
    bool removable = false;
    bool cdrom = false;
};

// The values fill Defaults by position, so their order has to follow its fields. The fallbacks
// given here are the ones expectDefaults compares with; change both together.
Defaults readNine(const SettingsStore& store) {
    return {store.GetText("FolderPath", "/home/default"),
            store.GetText("FindPath", "/home/default"),
            store.GetBoolean("ToolBar", true),
            store.GetBoolean("StatusBar", true),
            store.GetSingle("HPos1", 3000),
            store.GetSingle("HPos2", 3000),
            store.GetText("XOption", QString("")),
            store.GetBoolean("Removable", true),
            store.GetBoolean("Cdrom", true)};
}

void expectDefaults(const Defaults& d) {
    EXPECT_EQ(d.folderPath, "/home/default");
    EXPECT_EQ(d.findPath, "/home/default");
    EXPECT_TRUE(d.toolBar);
    EXPECT_TRUE(d.statusBar);
    EXPECT_EQ(d.hpos1, 3000.0f);
    EXPECT_EQ(d.hpos2, 3000.0f);
    EXPECT_TRUE(d.xoption.isEmpty());
    EXPECT_FALSE(d.xoption.isNull()) << "an empty text, not an absent one";
    EXPECT_TRUE(d.removable);
    EXPECT_TRUE(d.cdrom);
}

} // namespace

TEST_F(SettingsStoreTest, NoFileGivesTheFallbacksAndTheFileIsNamedAfterTheApplication) {
    auto store = openStore();
    expectDefaults(readNine(*store));
    // Both paths are cleaned so that a doubled separator or a "." does not count as a difference.
    EXPECT_EQ(QDir::cleanPath(store->fileName()), QDir::cleanPath(iniPath()));
    EXPECT_FALSE(QFile::exists(iniPath())) << "reading alone writes nothing";
}

// Values that an INI file treats specially: list commas, quotes, comment marks, a leading "@".
TEST_F(SettingsStoreTest, NineKeysRoundTripThroughTheFileOnDisk) {
    // Each text is stored under two keys. The empty one at the end has to come back empty and not
    // as "fallback", so a stored empty text counts as present.
    const QStringList texts = {"/home/user/フォルダ 1",
                               "/tmp/a, b; c",
                               "/E /Y \"quoted\" \\back",
                               "#not a comment",
                               "@Variant(junk)",
                               "R&D=x",
                               ""};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        {
            // The inner block destroys this store before the file is copied.
            auto store = openStore();
            store->SetValue("FolderPath", text);
            store->SetValue("FindPath", "/srv/find");
            store->SetValue("ToolBar", false);
            store->SetValue("StatusBar", true);
            store->SetValue("HPos1", 1234.5f);
            store->SetValue("HPos2", -15.0f);
            store->SetValue("XOption", text);
            store->SetValue("Removable", false);
            store->SetValue("Cdrom", true);
            store->Sync();
            EXPECT_TRUE(store->isWritten());
        }
        // A copy in another folder is read from its text, as a later run reads it.
        QTemporaryDir other;
        QDir().mkpath(other.path() + "/Zelvo");
        ASSERT_TRUE(QFile::copy(iniPath(), other.path() + "/Zelvo/Zelvo.ini"));
        useConfig(other.path());
        auto store = openStore();
        // Each fallback from here on differs from the stored value, so a key that got lost cannot
        // pass by chance.
        EXPECT_EQ(store->GetText("FolderPath", "fallback"), text);
        EXPECT_EQ(store->GetText("FindPath", "fallback"), "/srv/find");
        EXPECT_FALSE(store->GetBoolean("ToolBar", true));
        EXPECT_TRUE(store->GetBoolean("StatusBar", false));
        // 1234.5 and -15 are exact in binary, so comparing floats for equality is sound here.
        EXPECT_EQ(store->GetSingle("HPos1", 3000), 1234.5f);
        EXPECT_EQ(store->GetSingle("HPos2", 3000), -15.0f);
        EXPECT_EQ(store->GetText("XOption", "fallback"), text);
        EXPECT_FALSE(store->GetBoolean("Removable", true));
        EXPECT_TRUE(store->GetBoolean("Cdrom", false));
        // iniPath() keeps naming the fixture's folder, so the next round has to write there again
        // or the copy would be stale.
        useConfig(m_config.path());
    }
    // Holds what the last round wrote. The raw text is checked because a read through the store
    // would not show the section name or that Booleans are stored as words.
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.startsWith("[General]")) << content.constData();
    EXPECT_TRUE(content.contains("ToolBar=false\n")) << content.constData();
    EXPECT_TRUE(content.contains("Cdrom=true\n")) << content.constData();
}

TEST_F(SettingsStoreTest, ValuesOfTheWrongTypeOrFormReadAsTheFallback) {
    struct Row {
        const char* name;
        QByteArray line;
    };
    // Keys a row does not mention are absent and must give their fallbacks as well. 1e40 is a
    // valid double but exceeds the largest float, about 3.4e38, and QSettings reads an unquoted
    // comma as a list separator, so "/a,/b" is no single text.
    const Row rows[] = {
        {"word for a Boolean", "ToolBar=banana\nStatusBar=yes please\nRemovable=\nCdrom=2\n"},
        {"letters for a number", "HPos1=abc\nHPos2=12px\n"},
        {"not finite", "HPos1=nan\nHPos2=inf\n"},
        {"beyond single precision", "HPos1=1e40\nHPos2=-1e39\n"},
        {"a list for a text", "FolderPath=/a,/b\nFindPath=x, y\n"},
        {"a stored variant", "FolderPath=@ByteArray(abc)\nHPos1=@Variant(\\0\\0\\0\\x7f)\n"},
        {"a list for a Boolean", "ToolBar=true,false\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new folder for each row keeps values QSettings holds for an earlier path out of this
        // one.
        QTemporaryDir dir;
        useConfig(dir.path());
        QDir().mkpath(dir.path() + "/Zelvo");
        QFile file(dir.path() + "/Zelvo/Zelvo.ini");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\n" + row.line);
        file.close();
        expectDefaults(readNine(*openStore()));
    }
}

TEST_F(SettingsStoreTest, BinaryJunkReadsAsDefaultsKeepsWhatIsSoundAndIsRepairedByWriting) {
    QByteArray junk("\x00\xff\xfe[Gen\x01\x02=\x80\x81\n\x00\x00=\xff\n", 20);
    // 7919 % 256 is 239, which is odd, so the bytes run 0, 239, 222 and so on through all 256
    // values before repeating; 4096 bytes make 16 such rounds.
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919) % 256));
    writeIni(junk);
    expectDefaults(readNine(*openStore()));

    // Two sound lines sit between broken ones. They have to be read, while ToolBar, which is not
    // there, still gives its fallback.
    writeIni(QByteArray("[General]\n\x01\x02\xff=") + QByteArray(1, '\0') +
             "junk\nStatusBar=false\nHPos2=2500\n" + junk.left(300));
    {
        auto store = openStore();
        EXPECT_FALSE(store->GetBoolean("StatusBar", true));
        EXPECT_EQ(store->GetSingle("HPos2", 3000), 2500.0f);
        EXPECT_TRUE(store->GetBoolean("ToolBar", true));
    }

    // Starts from junk once more, this time to show that a store opened on it can write values
    // that read back.
    writeIni(junk);
    {
        auto store = openStore();
        store->SetValue("FolderPath", "/data");
        store->SetValue("HPos1", 4000.0f);
        store->Sync();
    }
    QTemporaryDir other;
    QDir().mkpath(other.path() + "/Zelvo");
    ASSERT_TRUE(QFile::copy(iniPath(), other.path() + "/Zelvo/Zelvo.ini"));
    useConfig(other.path());
    auto store = openStore();
    EXPECT_EQ(store->GetText("FolderPath", "fallback"), "/data");
    EXPECT_EQ(store->GetSingle("HPos1", 3000), 4000.0f);
}

TEST_F(SettingsStoreTest, NumbersStoredAsWholeNumbersOrTextsOfThisRunReadBack) {
    // Nothing is synced or reopened, so the getters meet the int and the QString as they were set
    // and have to convert them, where a file would have given them text.
    auto store = openStore();
    store->SetValue("HPos1", 3000);
    store->SetValue("HPos2", QString("2750.25"));
    store->SetValue("ToolBar", QString("false"));
    EXPECT_EQ(store->GetSingle("HPos1", 0), 3000.0f);
    EXPECT_EQ(store->GetSingle("HPos2", 0), 2750.25f);
    EXPECT_FALSE(store->GetBoolean("ToolBar", true));
    EXPECT_EQ(store->GetText("HPos1", "x"), "3000");
}

TEST_F(SettingsStoreTest, AFileThatCannotBeWrittenIsReportedNotTakenForWritten) {
    // A plain file where the settings folder belongs: even root cannot make the file there.
    QFile blocker(m_config.path() + "/Zelvo");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto store = openStore();
    // Setting a value gives no sign of trouble; the failure shows in isWritten() after Sync().
    store->SetValue("FolderPath", "/data");
    store->Sync();
    EXPECT_FALSE(store->isWritten());
}
