#pragma once

#include <QObject>

class QWidget;

// Two panes and the bar between them. The bar's position is the split: set by the caller, kept by
// Move, changed by the user dragging the bar. All lengths are twips in the panes' parent.
// AxisSplitter holds the whole behaviour along one axis; SplitterV and SplitterH name its sides.
class AxisSplitter : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AxisSplitter)

public:
    void SetBar(QWidget* bar);
    void SetMin1(double extent) { m_min1 = extent; }
    void SetMin2(double extent) { m_min2 = extent; }

    // Lays out first pane, bar and second pane in the rectangle.
    void Move(double left, double top, double width, double height);

signals:
    // The user has dragged the bar: `edge` is the new split, the bar's leading edge.
    void Dragged(double edge);

protected:
    // stacked: the panes are above and below the bar; otherwise left and right of it.
    AxisSplitter(bool stacked, QObject* parent);

    void setFirst(QWidget* pane);
    void setSecond(QWidget* pane);

    // The bar's leading edge and thickness along the axis.
    double split() const { return m_split; }
    void setSplit(double edge);
    double barThickness() const;
    void setBarThickness(double thickness);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const bool m_stacked;
    QWidget* m_bar = nullptr;
    QWidget* m_first = nullptr;
    QWidget* m_second = nullptr;
    double m_min1 = 0;
    double m_min2 = 0;
    double m_left = 0, m_top = 0, m_width = 0, m_height = 0; // the last rectangle given
    double m_split = 0; // the bar's edge as set or dragged; shown clamped to the rectangle
    bool m_dragging = false;
    double m_grab = 0;
};

// Top pane, bar, bottom pane.
class SplitterV final : public AxisSplitter {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplitterV)

public:
    explicit SplitterV(QObject* parent = nullptr)
        : AxisSplitter(true, parent) {}

    void SetTop(QWidget* pane) { setFirst(pane); }
    void SetBottom(QWidget* pane) { setSecond(pane); }

    // The bar's top edge and thickness.
    double barTop() const { return split(); }
    void setBarTop(double top) { setSplit(top); }
    double barHeight() const { return barThickness(); }
    void setBarHeight(double height) { setBarThickness(height); }
};

// Left pane, bar, right pane.
class SplitterH final : public AxisSplitter {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SplitterH)

public:
    explicit SplitterH(QObject* parent = nullptr)
        : AxisSplitter(false, parent) {}

    void SetLeft(QWidget* pane) { setFirst(pane); }
    void SetRight(QWidget* pane) { setSecond(pane); }

    // The bar's left edge and thickness.
    double barLeft() const { return split(); }
    void setBarLeft(double left) { setSplit(left); }
    double barWidth() const { return barThickness(); }
    void setBarWidth(double width) { setBarThickness(width); }
};
