#pragma once

// Pieces the tests of the real main window share: where its settings file lives, a fixture that
// starts each test without one and opens, closes and reads the window, and a hook into a running
// search. Header-only, since the support library does not link the app; only app tests include it.
#include "app/frmZelvo.h"
#include "search/walk/FileFind.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QObject>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace WindowTestSupport {

// Where the window's settings live (the test mode of QStandardPaths moves the configuration).
inline QString iniPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           "/Zelvo/Zelvo.ini";
}

inline QSettings storedSettings() {
    return QSettings(iniPath(), QSettings::IniFormat);
}

// Stores the two folders the window opens on at its next Load.
inline void storeFolders(const QString& folderPath, const QString& findPath) {
    QSettings s = storedSettings();
    s.setValue("FolderPath", folderPath);
    s.setValue("FindPath", findPath);
}

// Each test starts and ends without a settings file; `window` is the window under test.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(iniPath()); }
    void TearDown() override {
        window.reset();
        QFile::remove(iniPath());
    }

    frmZelvo& open() {
        window = std::make_unique<frmZelvo>();
        window->Load();
        return *window;
    }

    // Closes as the Exit command does, which stores the settings.
    void closeByProgram() {
        window->Exit();
        QCoreApplication::processEvents();
        window.reset();
    }

    using Panel = frmZelvo::Panel;
    using Command = frmZelvo::Command;

    QString text(Panel panel) const { return window->panel(panel)->text(); }
    bool enabled(Command command) const { return window->action(command)->isEnabled(); }
    QString count() const { return text(Panel::Count); }

    // Starts a search with the Start command and runs check() once, at the first `report` of the
    // walk after which ready() holds; fails with `none` when there was no such report.
    template <typename Report>
    void atFirstReport(Report report, const std::function<bool()>& ready,
                       const std::function<void()>& check, const char* none) {
        bool ran = false;
        auto connection = QObject::connect(window->fndModify, report, window.get(), [&] {
            if (!ran && ready()) {
                ran = true;
                check();
            }
        });
        window->StartCommand();
        QObject::disconnect(connection);
        ASSERT_TRUE(ran) << none;
    }

    std::unique_ptr<frmZelvo> window;
};

} // namespace WindowTestSupport
