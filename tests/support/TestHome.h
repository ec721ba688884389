#pragma once

#include "support/TempTree.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

// HOME, the configuration, data (and so the trash) and runtime folders of a test executable in a
// temporary folder, so no test reads or writes the user's own files. Made before the application
// object.
class TestHome final {
public:
    TestHome() {
        QDir(m_home.path()).mkpath(".config");
        QDir(m_home.path()).mkpath("Desktop");
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/.local/share").toUtf8());
        qputenv("XDG_RUNTIME_DIR", m_home.path().toUtf8());
        QStandardPaths::setTestModeEnabled(true);
    }

    // What the tests left there (the trash holds old files of any name) goes as well.
    ~TestHome() { removeTreeContents(m_home.path()); }

private:
    QTemporaryDir m_home;
};
