#pragma once

#include <QHash>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;

// A bar of text panels across a window or pane. The first panel of a bar is a fixed label whose
// tooltip repeats its text; the others are reached by their key ("Folder", "Count", "Info", ...).
// Assistive tools read each panel's current text as its name, and hear when it changes; a keyed
// panel's role ("メッセージ") is its description, and its name while it shows no text.
class StatusBar final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusBar)

public:
    explicit StatusBar(QWidget* parent = nullptr);

    // The fixed first panel.
    QLabel* addFixedPanel(const QString& text, int minimumWidth = 0);
    // A keyed panel, empty at first; stretch > 0 lets it take the width left over.
    QLabel* addPanel(const QString& key, const QString& role, int stretch = 0);

    // nullptr when the bar has no panel under that key.
    QLabel* panel(const QString& key) const;

private:
    QHBoxLayout* m_layout = nullptr;
    QHash<QString, QLabel*> m_panels;
};
