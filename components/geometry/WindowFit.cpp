#include "components/geometry/WindowFit.h"

#include "components/geometry/layout/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {

// Fits each main window and dialog when it is shown; menus, tooltips and the title window
// (a splash screen, centred by design) place themselves.
class ShowFilter final : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Shown by the program, not brought back by the window system (a restore after a
        // minimize), so a window the user has placed stays where it is.
        if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const Qt::WindowType type = widget->windowType();
            if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog))
                WindowFit::fit(widget);
        }
        return false;
    }
};

} // namespace

namespace WindowFit {

void fit(QWidget* window) {
    // The frame is known once the window has one; before, the window's own rectangle stands in.
    const QRect frame = window->frameGeometry();
    // The screen under the window's middle; one placed off every screen goes to its own.
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr)
        screen = window->screen();
    if (screen == nullptr)
        return;
    const QSize frameExtra = frame.size() - window->size();
    const QRect fitted =
        ScreenFit::within(frame, screen->availableGeometry(), window->minimumSize() + frameExtra);
    if (fitted == frame)
        return;
    if (fitted.size() != frame.size())
        window->resize(fitted.size() - frameExtra);
    window->move(fitted.topLeft());
}

void fitEveryWindow() {
    static ShowFilter* filter = nullptr;
    if (filter != nullptr || qApp == nullptr)
        return;
    filter = new ShowFilter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace WindowFit
