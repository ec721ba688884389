// Windows within the screen they open on: the real program at 144 dots per inch on a 1024 x 768
// screen, and dialogs larger than the screen or placed off it, on the test's own screen.
#include "components/geometry/WindowFit.h"
#include "update/frmXOption.h"

#include <QApplication>
#include <QDialog>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QRect rectOf(const QStringList& words, int from) {
    return {words[from].toInt(), words[from + 1].toInt(), words[from + 2].toInt(),
            words[from + 3].toInt()};
}

} // namespace

TEST(WindowFitProcess, TheMainWindowAt144DpiFitsA1024By768Screen) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The offscreen platform's own screen description: one screen of that size.
    QFile config(dir.filePath("screen.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(
        R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024, "height": 768}]})");
    config.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    env.insert("XDG_RUNTIME_DIR", dir.path());
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName());
    env.insert("QT_FONT_DPI", "144");
    env.insert("ZELVO_EXIT_AFTER_PAINT", "1");
    env.insert("ZELVO_REPORT_GEOMETRY", "1");
    QProcess zelvo;
    zelvo.setProcessEnvironment(env);
    zelvo.start(ZELVO_EXECUTABLE, {});
    ASSERT_TRUE(zelvo.waitForFinished(60000));
    ASSERT_EQ(zelvo.exitCode(), 0) << zelvo.readAllStandardError().toStdString();

    const QString out = QString::fromUtf8(zelvo.readAllStandardOutput());
    const QStringList words = out.section('\n', 0, 0).split(' ');
    ASSERT_EQ(words.size(), 12) << out.toStdString();
    ASSERT_EQ(words[0], "frame");
    const QRect frame = rectOf(words, 1);
    const QRect area = rectOf(words, 6);
    // Qt counts in pixels of 96 dots per inch: the screen is 1024 x 768 of its own.
    const double ratio = words[11].toDouble();
    EXPECT_NEAR(area.width() * ratio, 1024, 1) << "the screen the test asked for";
    EXPECT_NEAR(area.height() * ratio, 768, 1);
    EXPECT_TRUE(area.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " "
                                      << frame.width() << "x" << frame.height();
    // Its design size is wider than that: the fit is what brought it inside.
    EXPECT_EQ(frame.width(), area.width());
}

TEST(WindowFit, ADialogLargerThanTheScreenOrOffItComesWithinIt) {
    WindowFit::fitEveryWindow();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    struct Row {
        const char* name;
        QRect placed;
    };
    const Row rows[] = {
        {"larger than the screen", {0, 0, area.width() + 300, area.height() + 200}},
        {"a stored position far off the screen",
         {area.right() + 2000, area.bottom() + 900, 300, 200}},
        {"partly past the bottom right corner", {area.right() - 100, area.bottom() - 50, 300, 200}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QDialog dialog;
        dialog.setGeometry(row.placed);
        dialog.show();
        QApplication::processEvents();
        EXPECT_TRUE(area.contains(dialog.frameGeometry()))
            << dialog.frameGeometry().x() << "," << dialog.frameGeometry().y() << " "
            << dialog.frameGeometry().width() << "x" << dialog.frameGeometry().height();
    }

    // The option dialog opened at an owner's corner that lies off the screen.
    QWidget owner;
    owner.setGeometry(area.right() + 500, area.bottom() + 500, 200, 100);
    frmXOption options;
    QMetaObject::invokeMethod(
        &options,
        [&] {
            EXPECT_TRUE(area.contains(options.frameGeometry()));
            options.reject();
        },
        Qt::QueuedConnection);
    options.ShowEx(&owner, "/D /Y");
}
