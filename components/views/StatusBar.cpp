#include "components/views/StatusBar.h"

#include <QAccessibleWidget>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// Marks the labels that are panels, for the accessibility factory.
constexpr char kPanelProperty[] = "zelvoStatusPanel";

// A panel as assistive tools see it. A label's accessible name would replace its text, so the
// name is the text itself (QLabel raises NameChanged as it changes) and the role stays apart.
class PanelAccessible final : public QAccessibleWidget {
public:
    explicit PanelAccessible(QLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        const auto* label = static_cast<const QLabel*>(widget());
        switch (t) {
        case QAccessible::Name:
            return label->text().isEmpty() ? label->accessibleDescription() : label->text();
        case QAccessible::Value:
            return label->text();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* panelAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("QLabel") || !object->property(kPanelProperty).toBool())
        return nullptr;
    return new PanelAccessible(static_cast<QLabel*>(object));
}

QLabel* makePanel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setTextFormat(Qt::PlainText);
    label->setMargin(2);
    label->setProperty(kPanelProperty, true);
    return label;
}

} // namespace

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(panelAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QLabel* StatusBar::addFixedPanel(const QString& text, int minimumWidth) {
    QLabel* label = makePanel(this, text);
    label->setToolTip(text);
    if (minimumWidth > 0)
        label->setMinimumWidth(minimumWidth);
    m_layout->addWidget(label, 0);
    return label;
}

QLabel* StatusBar::addPanel(const QString& key, const QString& role, int stretch) {
    QLabel* label = makePanel(this, QString());
    label->setObjectName(key);
    label->setAccessibleDescription(role);
    // A long path must not widen the window; it is cut at the panel's edge instead.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMinimumWidth(60);
    m_layout->addWidget(label, stretch);
    m_panels.insert(key, label);
    return label;
}

QLabel* StatusBar::panel(const QString& key) const {
    return m_panels.value(key, nullptr);
}
