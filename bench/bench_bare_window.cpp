// The reference of bench_startup: a bare Qt program that shows an empty main window and, once it
// has been painted, prints "painted <steady clock in ns>" and ends, as Zelvo does with
// ZELVO_EXIT_AFTER_PAINT=1.
#include <QApplication>
#include <QMainWindow>

#include <chrono>
#include <cstdio>

namespace {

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
                    const auto now = std::chrono::steady_clock::now().time_since_epoch();
                    std::printf(
                        "painted %lld\n",
                        static_cast<long long>(
                            std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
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
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    PaintProbe probe(&window);
    window.show();
    return QApplication::exec();
}
