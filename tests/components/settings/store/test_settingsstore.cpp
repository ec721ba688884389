#include "components/settings/store/SettingsStore.h"

#include "app/rules/WindowSettings.h"
#include "components/files/paths/FileNames.h"
#include "components/settings/store/RecentPairList.h"
#include "components/settings/store/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <QDirIterator>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kApp = QStringLiteral("Zelvo");

// Each test gets its own configuration folder (a HOME of its own, which the test mode of
// QStandardPaths turns into the configuration folder), so no two share a settings file.
class SettingsStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedHome = qgetenv("HOME");
        useConfig(m_config.path());
    }
    void TearDown() override { qputenv("HOME", m_savedHome); }

    static void useConfig(const QString& home) { qputenv("HOME", QFile::encodeName(home)); }

    static std::unique_ptr<SettingsStore> openStore() {
        auto store = std::make_unique<SettingsStore>();
        store->SetOwner(nullptr);
        store->SetAppName(kApp);
        store->SetFlag1(true);
        store->SetFlag2(true);
        return store;
    }

    // The settings file of the configuration folder in use.
    static QString iniPath() { return SettingsFile::pathFor(kApp, true); }

    static void writeIni(const QByteArray& content) {
        QDir().mkpath(QFileInfo(iniPath()).path());
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // Reads the file as a later run would, from a copy in a configuration folder of its own.
    static std::unique_ptr<SettingsStore> reopenElsewhere(const QTemporaryDir& other) {
        const QString ini = iniPath();
        useConfig(other.path());
        QDir().mkpath(QFileInfo(iniPath()).path());
        EXPECT_TRUE(QFile::copy(ini, iniPath()));
        return openStore();
    }

    QTemporaryDir m_config;
    QByteArray m_savedHome;
};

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

// Every name under a folder with its kind (and a file's size), links not followed.
std::string listing(const QString& root) {
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        const char* kind = info.isSymLink() ? "link"
                           : info.isDir()   ? "dir"
                           : info.isFile()  ? "file"
                                            : "other";
        lines.append(info.filePath() + " " + kind + " " +
                     QString::number(info.isSymLink() ? 0 : info.size()));
    }
    lines.sort();
    return lines.join('\n').toStdString();
}

// Opens a FIFO for writing once the deadline has passed, which releases a reader blocked on it.
class FifoRelease {
public:
    explicit FifoRelease(const QString& path)
        : m_path(QFile::encodeName(path))
        , m_thread([this] {
            std::unique_lock lock(m_mutex);
            if (m_done.wait_for(lock, std::chrono::seconds(3), [this] { return m_finished; }))
                return;
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }) {}
    ~FifoRelease() {
        {
            std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        m_thread.join();
    }

private:
    QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

} // namespace

TEST_F(SettingsStoreTest, NoFileGivesTheFallbacksAndTheFileIsNamedAfterTheApplication) {
    auto store = openStore();
    expectDefaults(readNine(*store));
    EXPECT_EQ(QDir::cleanPath(store->fileName()), QDir::cleanPath(iniPath()));
    EXPECT_FALSE(QFile::exists(iniPath())) << "reading alone writes nothing";
}

// Values that an INI file treats specially: list commas, quotes, comment marks, a leading "@".
TEST_F(SettingsStoreTest, NineKeysRoundTripThroughTheFileOnDisk) {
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
        auto store = reopenElsewhere(other);
        EXPECT_EQ(store->GetText("FolderPath", "fallback"), text);
        EXPECT_EQ(store->GetText("FindPath", "fallback"), "/srv/find");
        EXPECT_FALSE(store->GetBoolean("ToolBar", true));
        EXPECT_TRUE(store->GetBoolean("StatusBar", false));
        EXPECT_EQ(store->GetSingle("HPos1", 3000), 1234.5f);
        EXPECT_EQ(store->GetSingle("HPos2", 3000), -15.0f);
        EXPECT_EQ(store->GetText("XOption", "fallback"), text);
        EXPECT_FALSE(store->GetBoolean("Removable", true));
        EXPECT_TRUE(store->GetBoolean("Cdrom", false));
        useConfig(m_config.path());
    }
    QFile file(iniPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.startsWith("[General]")) << content.constData();
    EXPECT_TRUE(content.contains("ToolBar=false\n")) << content.constData();
    EXPECT_TRUE(content.contains("Cdrom=true\n")) << content.constData();
}

TEST_F(SettingsStoreTest, AFolderWhoseNameIsNotUtf8KeepsItsBytesAcrossRuns) {
    // A folder from a Windows disk, named in code page 932, and one with a byte of no code page.
    const QString cp932 = FileNames::fromBytes("/mnt/\x83\x5c\x83\x74\x83\x67");
    const QString broken = FileNames::fromBytes("/mnt/bad\xff");
    const QString arrow(QChar(0x2192));
    {
        auto store = openStore();
        store->set(WindowSettings::FolderPath, cp932);
        store->set(WindowSettings::FindPath, broken);
        RecentPairList pairs;
        pairs.add(cp932 + arrow + broken);
        pairs.save(kApp);
        store->Sync();
        ASSERT_TRUE(store->isWritten());
    }
    QTemporaryDir other;
    auto store = reopenElsewhere(other);
    EXPECT_EQ(store->get(WindowSettings::FolderPath), cp932);
    EXPECT_EQ(store->get(WindowSettings::FindPath), broken);
    RecentPairList pairs;
    pairs.load(kApp);
    EXPECT_EQ(pairs.entries(), QStringList{cp932 + arrow + broken});
}

TEST_F(SettingsStoreTest, ValuesOfTheWrongTypeOrFormReadAsTheFallback) {
    struct Row {
        const char* name;
        QByteArray line;
    };
    const Row rows[] = {
        {"word for a Boolean", "ToolBar=banana\nStatusBar=yes please\nRemovable=\nCdrom=2\n"},
        {"letters for a number", "HPos1=abc\nHPos2=12px\n"},
        {"not finite", "HPos1=nan\nHPos2=inf\n"},
        {"beyond single precision", "HPos1=1e40\nHPos2=-1e39\n"},
        {"a list for a text", "FolderPath=/a,/b\nFindPath=x, y\n"},
        // (@ByteArray is how a folder name's own bytes are kept; see the test above.)
        {"a stored variant", "HPos1=@Variant(\\0\\0\\0\\x7f)\n"},
        {"a list for a Boolean", "ToolBar=true,false\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        useConfig(dir.path());
        writeIni("[General]\n" + row.line);
        expectDefaults(readNine(*openStore()));
    }
}

// XCOPY's options go on its command line: a stored text longer than its limit is no option
// anyone typed, and is not carried (nor written back) from run to run.
TEST_F(SettingsStoreTest, AnXOptionLongerThanTheCommandLineReadsAsItsDefault) {
    struct Row {
        const char* name;
        qsizetype length;
        bool kept;
    };
    const Row rows[] = {
        {"at the limit", 8191, true}, {"one over", 8192, false}, {"50 MB", 50'000'000, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        useConfig(dir.path());
        const QByteArray option(row.length, 'E');
        writeIni("[General]\nXOption=" + option + "\n");
        testing::internal::CaptureStderr();
        const QString read = openStore()->get(WindowSettings::XOption);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read, row.kept ? QString::fromLatin1(option) : QString());
        EXPECT_EQ(said.find("XOption") != std::string::npos, !row.kept) << said;
    }
}

TEST_F(SettingsStoreTest, BinaryJunkReadsAsDefaultsKeepsWhatIsSoundAndIsRepairedByWriting) {
    // Its length is the literal's own, NULs and all, never a count by hand.
    QByteArray junk = QByteArrayLiteral("\x00\xff\xfe[Gen\x01\x02=\x80\x81\n\x00\x00=\xff\n");
    for (int i = 0; i < 4096; ++i)
        junk.append(char((i * 7919) % 256));
    writeIni(junk);
    expectDefaults(readNine(*openStore()));

    writeIni(QByteArray("[General]\n\x01\x02\xff=") + QByteArray(1, '\0') +
             "junk\nStatusBar=false\nHPos2=2500\n" + junk.left(300));
    {
        auto store = openStore();
        EXPECT_FALSE(store->GetBoolean("StatusBar", true));
        EXPECT_EQ(store->GetSingle("HPos2", 3000), 2500.0f);
        EXPECT_TRUE(store->GetBoolean("ToolBar", true));
    }

    // Written back, the sound keys stay and the junk goes, also where it sat beside them.
    writeIni(QByteArray("[General]\nStatusBar=false\n\x01\x02\xff=") + QByteArray(1, '\0') +
             "junk\nHPos2=2500\n" + junk + "\n[RecentPairs]\n1=/a\xe2\x86\x92/b\n");
    {
        auto store = openStore();
        store->SetValue("FolderPath", "/data");
        store->SetValue("HPos1", 4000.0f);
        store->Sync();
        EXPECT_TRUE(store->isWritten());
    }
    QSettings written(iniPath(), QSettings::IniFormat);
    QStringList keys = written.allKeys();
    keys.sort();
    EXPECT_EQ(keys.join(' ').toStdString(), "FolderPath HPos1 HPos2 RecentPairs/1 StatusBar");
    EXPECT_LT(QFileInfo(iniPath()).size(), 200);
    QTemporaryDir other;
    auto store = reopenElsewhere(other);
    EXPECT_EQ(store->GetText("FolderPath", "fallback"), "/data");
    EXPECT_EQ(store->GetSingle("HPos1", 3000), 4000.0f);
    EXPECT_EQ(store->GetSingle("HPos2", 3000), 2500.0f);
    EXPECT_FALSE(store->GetBoolean("StatusBar", true));
}

TEST_F(SettingsStoreTest, NumbersStoredAsWholeNumbersOrTextsOfThisRunReadBack) {
    auto store = openStore();
    store->SetValue("HPos1", 3000);
    store->SetValue("HPos2", QString("2750.25"));
    store->SetValue("ToolBar", QString("false"));
    EXPECT_EQ(store->GetSingle("HPos1", 0), 3000.0f);
    EXPECT_EQ(store->GetSingle("HPos2", 0), 2750.25f);
    EXPECT_FALSE(store->GetBoolean("ToolBar", true));
    EXPECT_EQ(store->GetText("HPos1", "x"), "3000");
}

TEST_F(SettingsStoreTest, ANumberOutsideItsRangeReadsAsItsDefault) {
    const Setting<float> split{"HPos1", [] { return 3000.0f; }, 0, 1'000'000};
    struct Row {
        const char* stored;
        float read;
    };
    const Row rows[] = {
        {"1e23", 3000}, {"-1", 3000}, {"1000000.5", 3000}, {"inf", 3000},
        {"nan", 3000},  {"0", 0},     {"1000000", 1e6},    {"2500.5", 2500.5f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        QTemporaryDir home;
        useConfig(home.path());
        writeIni(QByteArray("[General]\nHPos1=") + row.stored + "\n");
        EXPECT_EQ(openStore()->get(split), row.read);
    }
}

// What stands where the settings file belongs is not a file this program can read and replace:
// it reads as no stored values, at once, and a write leaves it as it was and says it failed.
TEST_F(SettingsStoreTest, ASettingsPathThatIsNotARegularFileReadsAsAbsentAndIsLeftAlone) {
    struct Row {
        const char* name;
        std::function<void(const QString& ini)> make;
    };
    const Row rows[] = {
        {"a folder", [](const QString& ini) { QDir().mkpath(ini); }},
        {"a FIFO",
         [](const QString& ini) {
             QDir().mkpath(QFileInfo(ini).path());
             ASSERT_EQ(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
         }},
        // Unreadable for root as well: the link leads back to itself.
        {"a link to itself",
         [](const QString& ini) {
             QDir().mkpath(QFileInfo(ini).path());
             ASSERT_TRUE(QFile::link(ini, ini));
         }},
        {"a plain file in place of its folder",
         [](const QString& ini) {
             const QString folder = QFileInfo(ini).path();
             QDir().mkpath(QFileInfo(folder).path());
             QFile blocker(folder);
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir home;
        useConfig(home.path());
        row.make(iniPath());
        const std::string before = listing(home.path());

        QElapsedTimer clock;
        clock.start();
        {
            // A FIFO that blocked the open would be released by this writer, after the deadline.
            FifoRelease release(iniPath());
            auto store = openStore();
            expectDefaults(readNine(*store));
            EXPECT_LT(clock.elapsed(), 2000) << "the open waited";
            store->SetValue("FolderPath", "/data");
            store->Sync();
            EXPECT_FALSE(store->isWritten());
        }
        EXPECT_EQ(listing(home.path()), before) << "the path was changed or a file was left";
    }
}
