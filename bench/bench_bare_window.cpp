// The references of bench_startup: a bare Qt program that shows a main window and, once it has
// been painted, prints "painted <steady clock in ns>" and ends, as Zelvo does with
// ZELVO_EXIT_AFTER_PAINT=1. Without an argument the window is empty; with "labels" it shows two
// Japanese labels, so that it pays for the fonts a Japanese window needs, as Zelvo does; with
// "titled" it first shows and paints a title window as Zelvo's (borderless, its colour, two lines
// of bold serif type), then the labels window, which is what Zelvo's start must do at the least.
// On the
// way it prints its steps as Zelvo does with ZELVO_REPORT_PHASES=1: "phase <step> <steady clock in
// ns> <CPU time of the thread in ns>" once the application object is made ("application"), once
// the window is ("made"), and at the paint ("painted").
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include <time.h>

namespace {

long long steadyNs() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
}

void printPhase(const char* step) {
    timespec cpu{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    std::printf("phase %s %lld %lld\n", step, steadyNs(),
                static_cast<long long>(cpu.tv_sec) * 1000000000LL + cpu.tv_nsec);
}

class PaintProbe final : public QObject {
public:
    explicit PaintProbe(QWidget* window)
        : m_window(window) {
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
                    printPhase("painted");
                    std::printf("painted %lld\n", steadyNs());
                    std::fflush(stdout);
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

// Reports its first paint to the loop that waits for it.
class TitleWindow final : public QWidget {
public:
    TitleWindow()
        : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint) {
        setAutoFillBackground(true);
        QPalette colours = palette();
        colours.setColor(QPalette::Window, QColor(255, 192, 192));
        setPalette(colours);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label(QStringLiteral("Zelvo"), 21.75));
        layout->addWidget(label(QStringLiteral("Version 1.0.0"), 15.75));
        resize(366, 102);
    }

    // Shows the window and returns once it has been painted.
    void paintNow() {
        show();
        if (m_painted)
            return;
        QEventLoop loop;
        m_waiting = &loop;
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_waiting = nullptr;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QWidget::paintEvent(event);
        m_painted = true;
        if (m_waiting != nullptr)
            m_waiting->quit();
    }

private:
    static QLabel* label(const QString& text, double points) {
        auto* l = new QLabel(text);
        QFont font;
        font.setFamilies({QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"),
                          QStringLiteral("Nimbus Roman"), QStringLiteral("DejaVu Serif")});
        font.setStyleHint(QFont::Serif);
        font.setPointSizeF(points);
        font.setBold(true);
        l->setFont(font);
        l->setAlignment(Qt::AlignCenter);
        return l;
    }

    QEventLoop* m_waiting = nullptr;
    bool m_painted = false;
};

} // namespace

int main(int argc, char** argv) {
    const bool titled = argc > 1 && std::strcmp(argv[1], "titled") == 0;
    const bool labels = titled || (argc > 1 && std::strcmp(argv[1], "labels") == 0);
    QApplication app(argc, argv);
    printPhase("application");
    std::unique_ptr<TitleWindow> title;
    if (titled) {
        title = std::make_unique<TitleWindow>();
        title->paintNow();
        printPhase("title");
    }
    QMainWindow window;
    window.setWindowTitle(labels ? QStringLiteral("参照") : QStringLiteral("bare"));
    if (labels) {
        auto* central = new QWidget;
        auto* layout = new QVBoxLayout(central);
        layout->addWidget(new QLabel(QStringLiteral("比較対象フォルダ")));
        layout->addWidget(new QLabel(QStringLiteral("検索結果ファイル")));
        window.setCentralWidget(central);
    }
    printPhase("made");
    PaintProbe probe(&window);
    window.show();
    return QApplication::exec();
}
