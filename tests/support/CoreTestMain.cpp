// The test executables of the core start here: a QCoreApplication (no display platform: the core
// cannot reach one), with HOME, the configuration and the data folder (and so the trash) in a
// temporary folder, so no test reads or writes the user's own files.
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>

int main(int argc, char** argv) {
    QTemporaryDir home;
    QDir(home.path()).mkpath(".config");
    QDir(home.path()).mkpath("Desktop");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);

    QCoreApplication app(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
