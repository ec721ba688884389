#include "app/modMain.h"

#include "AppInfo.h"
#include "app/MemoryPolicy.h"
#include "app/frmTitle.h"
#include "app/frmZelvo.h"
#include "app/rules/WindowSettings.h"
#include "components/application/Translations.h"
#include "components/application/UiFont.h"
#include "components/geometry/WindowFit.h"
#include "components/icons/ThemeIcons.h"
#include "components/instance/ActivateWindow.h"
#include "components/instance/SingleInstance.h"
#include "components/settings/store/SettingsStore.h"
#include "components/views/FileListView.h"
#include "components/views/FolderListing.h"

#include <QAccessible>
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <utility>

#include <sys/socket.h>
#include <time.h>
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

// The steady clock in nanoseconds: the system's monotonic clock, which the benchmark reads too.
qint64 steadyNs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return qint64(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

// A start's step, for StartProbes::reportPhases.
void reportPhase(bool report, const char* step) {
    if (!report)
        return;
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    printLine("phase " + QByteArray(step) + ' ' + QByteArray::number(steadyNs()) + ' ' +
              QByteArray::number(qint64(cpu.tv_sec) * 1000000000 + cpu.tv_nsec));
}

// Reports the first paint of any part of the main window, for the start-up benchmark. The time
// is taken once the event loop has finished that paint.
class PaintProbe final : public QObject {
public:
    PaintProbe(QWidget* window, bool reportGeometry, bool reportPhases)
        : QObject(window)
        , m_window(window)
        , m_reportGeometry(reportGeometry)
        , m_reportPhases(reportPhases) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->window() == m_window) {
            m_seen = true;
            QMetaObject::invokeMethod(
                qApp,
                [this] {
                    if (m_reportGeometry)
                        printLine(geometryLine());
                    reportPhase(m_reportPhases, "painted");
                    printLine("painted " + QByteArray::number(steadyNs()));
                    g_paintReported = true;
                    QCoreApplication::exit(0);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QByteArray geometryLine() const {
        const auto numbers = [](const QRect& r) {
            return QByteArray::number(r.x()) + ' ' + QByteArray::number(r.y()) + ' ' +
                   QByteArray::number(r.width()) + ' ' + QByteArray::number(r.height());
        };
        const QScreen* screen = m_window->screen();
        return "frame " + numbers(m_window->frameGeometry()) + " in " +
               numbers(screen != nullptr ? screen->availableGeometry() : QRect()) + " at " +
               QByteArray::number(screen != nullptr ? screen->devicePixelRatio() : 1.0);
    }

    QWidget* m_window;
    bool m_reportGeometry = false;
    bool m_reportPhases = false;
    bool m_seen = false;
};

// SIGTERM and SIGINT close the main window as the system's close, so the settings are stored and
// nobody is asked anything. A second signal, should that close still be under way, ends the
// process at once.
int g_signalPipe[2] = {-1, -1};
std::atomic<int> g_signals{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onTerminationSignal(int signal) {
    if (g_signals.fetch_add(1) > 0) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

QSocketNotifier* watchTermination(QObject* parent) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0)
        return nullptr;
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    return new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, parent);
}

// What the steps of Main share: the main window once it exists, and what arrived before it was up.
struct Session {
    QString appTitle;
    bool reportActivation = false;
    QPointer<frmZelvo> main;
    bool running = false;
    bool terminate = false;
    bool pending = false;
    QString pendingCaption;
};

void describeApplication() {
    QCoreApplication::setApplicationName(QString::fromUtf8(AppInfo::ExeName));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(AppInfo::VersionMajor)
                                                .arg(AppInfo::VersionMinor)
                                                .arg(AppInfo::VersionRevision));
    QGuiApplication::setDesktopFileName(QStringLiteral("zelvo"));
    installJapaneseTranslations();
}

// The window icon, read on a thread of its own: the first image read loads Qt's image format
// plugins, which takes longer than the picture. Needs the application object, for the plugins'
// folders.
std::future<QImage> readWindowIcon() {
    return std::async(std::launch::async,
                      [] { return QImage(QStringLiteral(":/icons/zelvo.png"), "PNG"); });
}

// The target folder the main window's load sequence lists, and the folder its lower tree opens,
// from the settings it reads then.
std::pair<QString, QString> storedFolders() {
    SettingsStore settings;
    settings.SetAppName(QLatin1String(AppInfo::ExeName));
    settings.SetFlag2(true);
    return {settings.get(WindowSettings::FolderPath), settings.get(WindowSettings::FindPath)};
}

void activate(const Session& session, const QString& caption) {
    // A minimized window carries the latest status message as its caption, so the title it has
    // when shown counts as well.
    if (session.main == nullptr ||
        (caption != session.main->windowTitle() && caption != session.appTitle))
        return;
    bringToFront(session.main);
    if (session.reportActivation)
        printLine("activated: " + caption.toUtf8());
}

// Later starts hand their caption over; one that comes while the window loads waits for it.
void listenForLaterStarts(SingleInstance* instance, Session& session) {
    QObject::connect(instance, &SingleInstance::activateRequested, qApp,
                     [&session](const QString& caption) {
                         if (session.running) {
                             activate(session, caption);
                         } else {
                             session.pendingCaption = caption;
                             session.pending = true;
                         }
                     });
}

// A quit that does not come from the main window's own close (the session manager ending the
// session) closes it as the system's close first, and waits while that close waits.
class QuitFilter final : public QObject {
public:
    explicit QuitFilter(Session& session)
        : QObject(qApp)
        , m_session(session) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Every event of the program passes here; the type is the cheap test, so it comes first.
        if (event->type() != QEvent::Quit || watched != qApp || m_session.main == nullptr ||
            m_session.main->isUnloaded())
            return false;
        m_session.main->CloseBySystem();
        return m_session.main != nullptr && m_session.main->isVisible();
    }

private:
    Session& m_session;
};

void closeOnTermination(Session& session) {
    new QuitFilter(session);
    QSocketNotifier* notifier = watchTermination(qApp);
    if (notifier == nullptr)
        return;
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [&session] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[1], &byte, 1);
        if (session.running && session.main != nullptr)
            session.main->CloseBySystem();
        else
            session.terminate = true;
    });
}

// Steps 2 to 6: the title window while the main window loads, then the main window in front.
//
// Each window is given the icon before it is made, and the application only afterwards, for later
// windows and the about box: Qt sends a window that is made with an application icon the picture
// twice, once as it makes the window and once for the widget, 64 KiB to the display each time.
frmZelvo* openMainWindow(const Session& session, StartProbes probes, const QIcon& icon) {
    auto* title = new frmTitle;
    title->setWindowIcon(icon);
    title->Load();
    title->paintNow();
    reportPhase(probes.reportPhases, "title");

    auto* main = new frmZelvo;
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->setWindowIcon(icon);
    reportPhase(probes.reportPhases, "made");
    if (probes.exitAfterPaint)
        new PaintProbe(main, probes.reportGeometry, probes.reportPhases);
    main->Load();
    QApplication::setWindowIcon(icon);
    reportPhase(probes.reportPhases, "loaded");

    main->setWindowTitle(session.appTitle);
    main->show();
    main->raise();
    main->activateWindow();
    title->close();
    delete title;
    return main;
}

} // namespace

bool displayNamed() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int Main(int argc, char** argv, StartProbes probes) {
    setMemoryPolicy();
    // Before Qt, which would print a screenful of its own and abort.
    if (!displayNamed()) {
        std::fputs("Zelvo needs a graphical display: set DISPLAY or WAYLAND_DISPLAY.\n", stderr);
        return 1;
    }

    const std::shared_future<void> fontConfiguration = readFontConfiguration();
    QApplication app(argc, argv);
    reportPhase(probes.reportPhases, "application");
    std::future<QImage> windowIcon = readWindowIcon();
    // Kept to the end of Main: a future of std::async that is let go waits for its thread there.
    const std::future<void> fontList = listFonts(fontConfiguration);
    describeApplication();
    WindowFit::fitEveryWindow();
    Session session;
    session.appTitle = QString::fromUtf8(AppInfo::AppTitle);
    session.reportActivation = probes.reportActivation;

    // 1. A copy is running: bring it to the front and end.
    auto* instance = new SingleInstance(QString::fromUtf8(AppInfo::ExeName), &app);
    if (!instance->tryBecomeFirst()) {
        ShellTools::ActivateWindow(session.appTitle);
        return 0;
    }
    listenForLaterStarts(instance, session);
    closeOnTermination(session);
    // The icon theme's folders, the target folder and the folders the trees open on their way to
    // their own are read while the title window draws.
    ThemeIcons::prepare();
    const auto [targetFolder, findFolder] = storedFolders();
    FileListView::readAhead(targetFolder);
    FolderReadAhead::startTreeFolders({targetFolder, findFolder});
    // The platform's accessibility bridge is made at the first question, the title window's first
    // text, and the window's thread waits while it connects to the session bus. Asked here, that
    // wait passes while the threads read the icon, the fonts, the icon theme and the folder.
    QAccessible::isActive();

    // 2. to 6.
    fontConfiguration.wait();
    session.main = openMainWindow(session, probes, QIcon(QPixmap::fromImage(windowIcon.get())));
    session.running = true;
    if (session.pending)
        activate(session, session.pendingCaption);
    // A signal during the load: the close runs in the event loop, whose quit it then is.
    if (session.terminate)
        QMetaObject::invokeMethod(session.main, &frmZelvo::CloseBySystem, Qt::QueuedConnection);
    if (probes.reportActivation)
        printLine("ready");

    // The paint may have been reported in an event loop of the load sequence, before this one.
    const int code = g_paintReported ? 0 : QApplication::exec();
    delete session.main.data();
    return code;
}
