#pragma once

#include "support/TempTree.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

// HOME, the configuration, data (and so the trash), state (the copy's records) and runtime folders
// of a test executable in a temporary folder, so no test reads or writes the user's own files.
// Made before the application object.
class TestHome final {
public:
    TestHome() {
        // A death test's child runs this executable anew with its parent's environment: it keeps
        // to the parent's home, which the parent removes, since its own exit would not.
        const QByteArray inherited = qgetenv(kMarker);
        if (!inherited.isEmpty() && QFileInfo(QString::fromUtf8(inherited)).isDir()) {
            QStandardPaths::setTestModeEnabled(true);
            return;
        }
        m_home.emplace();
        const QString home = m_home->path();
        QDir(home).mkpath(".config");
        QDir(home).mkpath("Desktop");
        qputenv(kMarker, home.toUtf8());
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + "/.config").toUtf8());
        qputenv("XDG_DATA_HOME", (home + "/.local/share").toUtf8());
        qputenv("XDG_STATE_HOME", (home + "/.local/state").toUtf8());
        qputenv("XDG_RUNTIME_DIR", home.toUtf8());
        QStandardPaths::setTestModeEnabled(true);
    }

    // What the tests left there (the trash holds old files of any name) goes as well.
    ~TestHome() {
        if (m_home)
            removeTreeContents(m_home->path());
    }

private:
    static constexpr const char* kMarker = "ZELVO_TEST_HOME";
    std::optional<QTemporaryDir> m_home;
};
