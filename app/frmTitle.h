#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// Where the title window and its two labels go, in twips, given the labels' natural sizes, the
// window frame's share (none for this borderless window) and the screen. The window is 1000
// twips of margin around the labels on every side and is centred on the screen.
struct TitleGeometry {
    double commentLeft = 0;
    double commentTop = 0;
    double versionLeft = 0;
    double versionTop = 0;
    double labelWidth = 0; // whole twips, shared by both labels
    double windowWidth = 0;
    double windowHeight = 0;
    int left = 0;
    int top = 0;
};

TitleGeometry computeTitleGeometry(double commentW, double commentH, double versionW,
                                   double versionH, double frameW, double frameH, double screenW,
                                   double screenH);

// The title line: the application title, or "Application" when it is empty.
QString titleCommentText(const QString& appTitle);

// The title window shown while the main window loads: the application title over its version on
// a plain pink panel, without frame, caption or task-bar entry. It never takes input.
class frmTitle final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmTitle)

public:
    explicit frmTitle(QWidget* parent = nullptr);
    ~frmTitle() override;

    // The load sequence with this build's title and version; ends by showing the window.
    void Load();
    void Load(const QString& appTitle, int major, int minor, int revision);
    // Has the shown window drawn before returning (bounded, in case the display never exposes it).
    void paintNow();

    QLabel* lblComment = nullptr;
    QLabel* lblVersion = nullptr;

signals:
    void painted();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_painted = false;
};
