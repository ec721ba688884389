/*
 * Drives the recent-pairs list through the menu actions that show it and the settings file that
 * keeps it. Each test opens a RecentPairs on the fixture's actions, adds pairs or starts from a
 * hand-written file, and then compares the entries, the visible captions and the stored keys. The
 * application name and the slots must be set before the list is used, and Save is the step that
 * the persistence tests rely on to reach the file.
 */
#include "components/settings/RecentPairs.h"

#include "components/settings/store/SettingsFile.h"
#include "components/settings/store/SettingsStore.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kApp = QStringLiteral("Zelvo");

// A File menu with its five slots, over a configuration folder of the test's own (a HOME of its
// own, which the test mode of QStandardPaths turns into the configuration folder).
class RecentPairsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(m_config.path()));
        for (int i = 0; i < RecentPairs::SlotCount; ++i)
            m_slots.append(m_menu.addAction(QString()));
    }
    void TearDown() override { qputenv("HOME", m_savedHome); }

    static QString iniPath() { return SettingsFile::pathFor(kApp, true); }

    // There is no separate load call: tests that wrote a file first expect entries() and the
    // captions to be filled when this returns. The slots go in by menu order, which is the order
    // shown() reads.
    std::unique_ptr<RecentPairs> openPairs() {
        auto pairs = std::make_unique<RecentPairs>();
        pairs->SetAppName(kApp);
        for (QAction* slot : m_slots)
            pairs->AddSlot(slot);
        return pairs;
    }

    // A hidden slot gives a marker in its place, so the comparison covers positions too, and old
    // text left in an invisible action does not count.
    QStringList shown() const {
        QStringList captions;
        for (QAction* slot : m_slots)
            captions.append(slot->isVisible() ? slot->text() : QStringLiteral("<hidden>"));
        return captions;
    }

    // The file is closed when this returns, so the content is on disk before a list is opened on
    // it.
    static void writeIni(const QByteArray& content) {
        QDir().mkpath(QFileInfo(iniPath()).path());
        QFile file(iniPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    QTemporaryDir m_config;
    QByteArray m_savedHome;
    QMenu m_menu;
    // The menu owns these actions; a second RecentPairs in the same test takes over the same ones.
    QList<QAction*> m_slots;
};

} // namespace

TEST_F(RecentPairsTest, NewestFirstAgainMovesToTopFiveSlotsAndEmptySlotsHidden) {
    auto pairs = openPairs();
    EXPECT_EQ(shown(), QStringList(5, "<hidden>"));

    pairs->Add("/a→/x");
    pairs->Add("/b→/x");
    pairs->Add("/c→/x");
    EXPECT_EQ(shown(), (QStringList{"/c→/x", "/b→/x", "/a→/x", "<hidden>", "<hidden>"}));

    pairs->Add("/a→/x");
    EXPECT_EQ(shown(), (QStringList{"/a→/x", "/c→/x", "/b→/x", "<hidden>", "<hidden>"}));

    // The list stands at a, c, b. Adding d and e fills it as e, d, a, c, b, and f then pushes out
    // b, the oldest.
    pairs->Add("/d→/x");
    pairs->Add("/e→/x");
    pairs->Add("/f→/x");
    EXPECT_EQ(shown(), (QStringList{"/f→/x", "/e→/x", "/d→/x", "/a→/x", "/c→/x"}));
    EXPECT_EQ(pairs->entries().size(), 5);

    // Re-adding the oldest keeps five and moves it up; an empty entry records nothing.
    pairs->Add("/c→/x");
    pairs->Add(QString());
    EXPECT_EQ(shown(), (QStringList{"/c→/x", "/f→/x", "/e→/x", "/d→/x", "/a→/x"}));
}

// Qt takes a single ampersand in an action's text as a shortcut mark, so each one is doubled for
// display: A&&B becomes A&&&&B. entryOf must return the pair as added, since the caption no longer
// spells the real folder.
TEST_F(RecentPairsTest, AmpersandShowsLiterallyAndEntryOfGivesTheRealEntry) {
    auto pairs = openPairs();
    pairs->Add("/home/R&D→/mnt/A&&B");
    EXPECT_EQ(m_slots[0]->text(), "/home/R&&D→/mnt/A&&&&B");
    EXPECT_EQ(pairs->entryOf(m_slots[0]), "/home/R&D→/mnt/A&&B");
    EXPECT_EQ(pairs->entryOf(m_slots[1]), QString()) << "an empty slot";
    QAction stranger;
    EXPECT_EQ(pairs->entryOf(&stranger), QString()) << "not a slot";
}

TEST_F(RecentPairsTest, EntriesPersistInTheSettingsFileBesideTheSettings) {
    {
        SettingsStore store;
        store.SetAppName(kApp);
        store.SetFlag1(true);
        store.SetFlag2(true);
        store.SetValue("FolderPath", "/target");
        auto pairs = openPairs();
        pairs->Add("/one→/root");
        pairs->Add("/two, three→/root");
        pairs->Add("/R&D→/root");
        pairs->Save();
        // This value is set after the pairs were saved, and the store is synced last, so the test
        // also catches a store that writes the file back without the pairs.
        store.SetValue("XOption", "/E");
        store.Sync();
    }
    // The second run reuses these actions, so their captions are spoiled first; what is checked
    // below must come from the file.
    for (QAction* slot : m_slots)
        slot->setText("stale");

    auto pairs = openPairs();
    EXPECT_EQ(pairs->entries(), (QStringList{"/R&D→/root", "/two, three→/root", "/one→/root"}));
    EXPECT_EQ(shown(), (QStringList{"/R&&D→/root", "/two, three→/root", "/one→/root", "<hidden>",
                                    "<hidden>"}));
    SettingsStore store;
    store.SetAppName(kApp);
    store.SetFlag2(true);
    EXPECT_EQ(store.GetText("FolderPath", "lost"), "/target");
    EXPECT_EQ(store.GetText("XOption", "lost"), "/E");
}

// Keys 1 and 2 hold the same pair, so three stored entries load as two. Saving numbers them 1 and
// 2, and key 3 must go or /b would be stored twice.
TEST_F(RecentPairsTest, SavingFewerEntriesLeavesNoOldOnesBehind) {
    writeIni("[RecentPairs]\n1=/a→/x\n2=/a→/x\n3=/b→/x\n");
    auto pairs = openPairs();
    EXPECT_EQ(pairs->entries(), (QStringList{"/a→/x", "/b→/x"}));
    pairs->Save();
    QSettings raw(iniPath(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("RecentPairs/2").toString(), "/b→/x");
    EXPECT_FALSE(raw.contains("RecentPairs/3"));
}

// Only key 1 survives: 2 is empty, 3 reads as a list because of its bare comma, 4 repeats 1, 5 has
// no arrow, 6 lies past the five slots, and noise is no slot number.
TEST_F(RecentPairsTest, DamagedStoredListGivesWhatIsSoundInIt) {
    writeIni("[RecentPairs]\n1=/good→/one\n2=\n3=/a,/b\n4=/good→/one\n5=@ByteArray(xyz)\n"
             "6=/sixth→/x\nnoise=/n→/x\n[General]\nToolBar=false\n");
    EXPECT_EQ(openPairs()->entries(), QStringList{"/good→/one"});

    QByteArray junk("\x00\xff[RecentPairs\n1=\x80\x00\xfe\n", 18);
    // 131 is odd, so the product passes through all 256 byte values before it repeats, eight times
    // in 2048 steps.
    for (int i = 0; i < 2048; ++i)
        junk.append(char((i * 131) % 256));
    writeIni(junk);
    auto pairs = openPairs();
    // What can be read out of the junk is left open; the test holds to the limits and to a new
    // pair still going on top.
    EXPECT_LE(pairs->entries().size(), RecentPairs::SlotCount);
    for (const QString& entry : pairs->entries())
        EXPECT_FALSE(entry.isEmpty());
    pairs->Add("/new→/root");
    EXPECT_EQ(pairs->entries().first(), "/new→/root");
    EXPECT_TRUE(m_slots[0]->isVisible());
}
