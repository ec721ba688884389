// The references of bench_startup: a bare Qt program that shows a main window and, once it has
// been painted, prints "painted <steady clock in ns>" and ends, as Zelvo does with
// ZELVO_EXIT_AFTER_PAINT=1. Without an argument the window is empty; with "labels" it shows two
// Japanese labels, so that it pays for the fonts a Japanese window needs, as Zelvo does. On the
// way it prints its steps as Zelvo does with ZELVO_REPORT_PHASES=1: "phase <step> <steady clock in
// ns> <CPU time of the thread in ns>" once the application object is made ("application"), once
// the window is ("made"), and at the paint ("painted").
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <cstring>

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

} // namespace

int main(int argc, char** argv) {
    const bool labels = argc > 1 && std::strcmp(argv[1], "labels") == 0;
    QApplication app(argc, argv);
    printPhase("application");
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
