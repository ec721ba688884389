#pragma once

#include <QObject>

class QWidget;

// Two panes and the bar between them. The bar's position is the split: set by the caller, kept by
// Move, changed by the user dragging the bar. All lengths are twips in the panes' parent.

// Top pane, bar, bottom pane.
class SplitterV final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplitterV)

public:
    explicit SplitterV(QObject* parent = nullptr);

    void SetBar(QWidget* bar);
    void SetTop(QWidget* pane);
    void SetBottom(QWidget* pane);
    void SetMin1(double extent) { m_min1 = extent; }
    void SetMin2(double extent) { m_min2 = extent; }

    // Lays out top pane, bar and bottom pane in the rectangle.
    void Move(double left, double top, double width, double height);

    // The bar's top edge and thickness.
    double barTop() const;
    void setBarTop(double top);
    double barHeight() const;
    void setBarHeight(double height);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_bar = nullptr;
    QWidget* m_top = nullptr;
    QWidget* m_bottom = nullptr;
    double m_min1 = 0;
    double m_min2 = 0;
    double m_left = 0, m_areaTop = 0, m_width = 0, m_height = 0; // the last rectangle given
    double m_split = 0; // the bar's top as set or dragged; shown clamped to the rectangle
    bool m_dragging = false;
    double m_grab = 0;
};

// Left pane, bar, right pane.
class SplitterH final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplitterH)

public:
    explicit SplitterH(QObject* parent = nullptr);

    void SetBar(QWidget* bar);
    void SetLeft(QWidget* pane);
    void SetRight(QWidget* pane);
    void SetMin1(double extent) { m_min1 = extent; }
    void SetMin2(double extent) { m_min2 = extent; }

    void Move(double left, double top, double width, double height);

    // The bar's left edge and thickness.
    double barLeft() const;
    void setBarLeft(double left);
    double barWidth() const;
    void setBarWidth(double width);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_bar = nullptr;
    QWidget* m_leftPane = nullptr;
    QWidget* m_rightPane = nullptr;
    double m_min1 = 0;
    double m_min2 = 0;
    double m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    double m_split = 0; // the bar's left as set or dragged; shown clamped to the rectangle
    bool m_dragging = false;
    double m_grab = 0;
};
