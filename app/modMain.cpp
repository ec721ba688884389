#include "app/modMain.h"

#include "AppInfo.h"
#include "app/frmTitle.h"
#include "app/frmZelvo.h"
#include "components/helpers/ShellTools.h"
#include "components/helpers/Translations.h"
#include "components/instance/SingleInstance.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QSocketNotifier>

#include <chrono>
#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

void printLine(const QByteArray& line) {
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void bringToFront(QWidget* window) {
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

bool g_paintReported = false;

// Reports the first paint of any part of the main window, for the start-up benchmark. The time
// is taken once the event loop has finished that paint.
class PaintProbe final : public QObject {
public:
    explicit PaintProbe(QWidget* window)
        : QObject(window)
        , m_window(window) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_seen = true;
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    const auto now = std::chrono::steady_clock::now().time_since_epoch();
                    printLine(
                        "painted " +
                        QByteArray::number(qint64(
                            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count())));
                    g_paintReported = true;
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_seen = false;
};

// SIGTERM and SIGINT close the main window as the program would, so the settings are stored.
int g_signalPipe[2] = {-1, -1};

extern "C" void onTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

QSocketNotifier* watchTermination(QObject* parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return nullptr;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, parent);
}

} // namespace

bool displayNamed() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int Main(int argc, char** argv, StartProbes probes) {
    // Before Qt, which would print a screenful of its own and abort.
    if (!displayNamed()) {
        std::fputs("Zelvo needs a graphical display: set DISPLAY or WAYLAND_DISPLAY.\n", stderr);
        return 1;
    }

    QApplication app(argc, argv);
    const QString appTitle = QString::fromUtf8(AppInfo::AppTitle);
    QCoreApplication::setApplicationName(QString::fromUtf8(AppInfo::ExeName));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(AppInfo::VersionMajor)
                                                .arg(AppInfo::VersionMinor)
                                                .arg(AppInfo::VersionRevision));
    QGuiApplication::setDesktopFileName(QStringLiteral("zelvo"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/zelvo.png")));
    installJapaneseTranslations();
    const bool reportActivation = probes.reportActivation;

    // 1. A copy is running: bring it to the front and end.
    auto* instance = new SingleInstance(QString::fromUtf8(AppInfo::ExeName), &app);
    if (!instance->tryBecomeFirst()) {
        ShellTools::ActivateWindow(appTitle);
        return 0;
    }

    QPointer<frmZelvo> main;
    bool running = false;
    bool terminate = false;
    QString pendingCaption;
    bool pending = false;
    const auto activate = [&](const QString& caption) {
        // A minimized window carries the latest status message as its caption, so the title it
        // has when shown counts as well.
        if (main == nullptr || (caption != main->windowTitle() && caption != appTitle))
            return;
        bringToFront(main);
        if (reportActivation)
            printLine("activated: " + caption.toUtf8());
    };
    QObject::connect(instance, &SingleInstance::activateRequested, &app,
                     [&](const QString& caption) {
                         if (running) {
                             activate(caption);
                         } else {
                             pendingCaption = caption;
                             pending = true;
                         }
                     });
    if (QSocketNotifier* notifier = watchTermination(&app)) {
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [&] {
            char byte = 0;
            [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
            if (running && main != nullptr)
                main->close();
            else
                terminate = true;
        });
    }

    // 2.
    auto* title = new frmTitle;
    title->Load();
    title->paintNow();

    // 3.
    main = new frmZelvo;
    main->setAttribute(Qt::WA_DeleteOnClose);
    if (probes.exitAfterPaint)
        new PaintProbe(main);
    main->Load();

    // 4. to 6.
    main->setWindowTitle(appTitle);
    main->show();
    main->raise();
    main->activateWindow();
    title->close();
    delete title;

    running = true;
    if (pending)
        activate(pendingCaption);
    if (terminate)
        main->close();
    if (reportActivation)
        printLine("ready");

    // The paint may have been reported in an event loop of the load sequence, before this one.
    const int code = g_paintReported ? 0 : QApplication::exec();
    delete main.data();
    return code;
}
