#include "components/views/StatusBar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace {

QLabel* makePanel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setMargin(2);
    return label;
}

} // namespace

StatusBar::StatusBar(QWidget* parent)
    : QWidget(parent) {
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(1, 1, 1, 1);
    m_layout->setSpacing(2);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QLabel* StatusBar::addFixedPanel(const QString& text, int minimumWidth) {
    QLabel* label = makePanel(this, text);
    label->setToolTip(text);
    label->setAccessibleName(text);
    if (minimumWidth > 0)
        label->setMinimumWidth(minimumWidth);
    m_layout->addWidget(label, 0);
    return label;
}

QLabel* StatusBar::addPanel(const QString& key, const QString& text, int stretch) {
    QLabel* label = makePanel(this, text);
    label->setObjectName(key);
    label->setAccessibleName(key);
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
