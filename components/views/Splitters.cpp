/*
 * Places two panes and a bar along one axis, working in twips and rounding to pixels only when
 * widgets are placed. Move remembers the rectangle and lays everything out from the split;
 * dragging the bar changes the split and calls Move again with that rectangle. Setting the split
 * or the thickness from code touches the bar alone, so the panes follow at the next Move.
 */
#include "components/views/Splitters.h"

#include "components/geometry/WidgetTwips.h"
#include "components/geometry/layout/SplitGeometry.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// There are 1440 twips to the inch: 100 twips at 96 dpi are 6.67 pixels and give 7. The small
// subtraction keeps rounding noise from lifting an exact 96 to 97. Zero, negative and NaN lengths
// give 0.
int ceilPixels(double twips, double dpi) {
    if (!(twips > 0))
        return 0;
    return static_cast<int>(std::ceil(twips * dpi / 1440.0 - 1e-9));
}

// Lays out first side, bar and second side along one axis of the rectangle (twips in the
// parent). Edges are converted to pixels one by one so that no gap opens between the parts; the
// bar keeps its thickness in pixels. A missing part is skipped, the others are still placed.
void layOut(bool stacked, QWidget* first, QWidget* bar, QWidget* second, double left, double top,
            double width, double height, double split, double min1, double min2) {
    // Any part present can supply the dpi; with none there is nothing to place.
    const QWidget* reference = bar != nullptr ? bar : first != nullptr ? first : second;
    if (reference == nullptr)
        return;
    const double dpi = Twips::dpiOf(reference);
    const double start = stacked ? top : left;
    const double extent = std::max(0.0, stacked ? height : width);
    const double crossStart = stacked ? left : top;
    const double crossExtent = std::max(0.0, stacked ? width : height);

    const int barPixels = bar == nullptr ? 0 : std::max(0, stacked ? bar->height() : bar->width());
    const double barTwips = Twips::fromPixels(barPixels, dpi);
    // The split is a position in the parent, but the sides are measured from the rectangle's
    // start, hence the subtraction.
    const SplitGeometry::Sides sides =
        SplitGeometry::lay(extent, barTwips, split - start, min1, min2);

    const int alongStart = Twips::toPixels(start, dpi);
    const int alongEnd = std::max(alongStart, Twips::toPixels(start + extent, dpi));
    const int cross0 = Twips::toPixels(crossStart, dpi);
    const int crossLength = std::max(0, Twips::toPixels(crossStart + crossExtent, dpi) - cross0);

    // Whole pixels must not cut a side below its minimum, so minimums are rounded up here.
    const int min1Pixels = ceilPixels(min1, dpi);
    const int min2Pixels = ceilPixels(min2, dpi);
    // The range the bar's edge may take. From 0 to 200 with a bar of 4 and minimums of 50 and 60,
    // it runs from 50 to 136.
    const int low = alongStart + min1Pixels;
    const int high = alongEnd - barPixels - min2Pixels;
    int barAt = Twips::toPixels(start + sides.first, dpi);
    // When both minimums do not fit, the first side has priority and the second takes what is
    // left, but the bar stays inside. With an end of 80 in the same example the bar is at 50; with
    // an end of 40 it is at 36.
    if (low <= high)
        barAt = std::clamp(barAt, low, high);
    else
        barAt = std::max(alongStart, std::min(low, alongEnd - barPixels));
    const int secondAt = barAt + barPixels;
    const int firstLength = barAt - alongStart;
    // A bar thicker than the rectangle would make this negative.
    const int secondLength = std::max(0, alongEnd - secondAt);

    auto place = [stacked, cross0, crossLength](QWidget* widget, int along, int length) {
        if (widget == nullptr)
            return;
        if (stacked)
            widget->setGeometry(cross0, along, crossLength, length);
        else
            widget->setGeometry(along, cross0, length, crossLength);
    };
    place(first, alongStart, firstLength);
    place(bar, barAt, barPixels);
    place(second, secondAt, secondLength);
}

// Forgets a part when its widget goes, so that a later pass skips it instead of touching it.
void forgetOnDestroy(QObject* context, QWidget* widget, QWidget** member) {
    if (widget != nullptr)
        QObject::connect(widget, &QObject::destroyed, context, [member, widget] {
            // The member may hold another widget by now, and the end of a replaced one must not
            // clear it. As `context` owns the member, the connection ends with it.
            if (*member == widget)
                *member = nullptr;
        });
}

} // namespace

AxisSplitter::AxisSplitter(bool stacked, QObject* parent)
    : QObject(parent)
    , m_stacked(stacked) {}

void AxisSplitter::SetBar(QWidget* bar) {
    // Otherwise the old bar would go on sending its events here.
    if (m_bar != nullptr)
        m_bar->removeEventFilter(this);
    m_bar = bar;
    if (bar == nullptr)
        return;
    bar->setCursor(m_stacked ? Qt::SplitVCursor : Qt::SplitHCursor);
    bar->installEventFilter(this);
    // The split is taken from where the bar stands, so one set before SetBar is lost.
    m_split = Twips::fromPixels(m_stacked ? bar->y() : bar->x(), bar);
    forgetOnDestroy(this, bar, &m_bar);
}

void AxisSplitter::setFirst(QWidget* pane) {
    m_first = pane;
    forgetOnDestroy(this, pane, &m_first);
}

void AxisSplitter::setSecond(QWidget* pane) {
    m_second = pane;
    forgetOnDestroy(this, pane, &m_second);
}

void AxisSplitter::Move(double left, double top, double width, double height) {
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    // The split is passed on but not changed by the clamping, so a bar pushed aside in a small
    // rectangle returns when there is room again.
    layOut(m_stacked, m_first, m_bar, m_second, left, top, width, height, m_split, m_min1, m_min2);
}

// Stores the edge unclamped, even without a bar; limits apply at the next Move.
void AxisSplitter::setSplit(double edge) {
    m_split = edge;
    if (m_bar == nullptr)
        return;
    const int pixels = Twips::toPixels(edge, m_bar);
    if (m_stacked)
        m_bar->move(m_bar->x(), pixels);
    else
        m_bar->move(pixels, m_bar->y());
}

double AxisSplitter::barThickness() const {
    if (m_bar == nullptr)
        return 0;
    return Twips::fromPixels(m_stacked ? m_bar->height() : m_bar->width(), m_bar);
}

void AxisSplitter::setBarThickness(double thickness) {
    if (m_bar == nullptr)
        return;
    // The thickness is kept only as the bar's pixel size, so barThickness may return a slightly
    // different, rounded value.
    const int pixels = std::max(0, Twips::toPixels(thickness, m_bar));
    if (m_stacked)
        m_bar->resize(m_bar->width(), pixels);
    else
        m_bar->resize(pixels, m_bar->height());
}

bool AxisSplitter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_bar || m_bar == nullptr)
        return QObject::eventFilter(watched, event);
    auto along = [this](const QPointF& point) { return m_stacked ? point.y() : point.x(); };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_dragging = true;
        // Where on the bar it was grabbed, so that the bar does not jump to the pointer.
        m_grab = along(mouse->position());
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The bar moves under the pointer, so the pointer is taken in the parent's coordinates.
        const double edgePixels =
            (m_stacked ? m_bar->y() : m_bar->x()) + along(mouse->position()) - m_grab;
        const double start = m_stacked ? m_top : m_left;
        const double extent = m_stacked ? m_height : m_width;
        const double wanted = Twips::fromPixels(edgePixels, m_bar) - start;
        // Here the clamped value is stored, so the split does not run on past the limits with the
        // pointer.
        m_split = start + SplitGeometry::clampSplit(extent, barThickness(), wanted, m_min1, m_min2);
        Move(m_left, m_top, m_width, m_height);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Releasing another button does not end the drag.
        if (!m_dragging || mouse->button() != Qt::LeftButton)
            break;
        m_dragging = false;
        // Sent once, at the end of the drag, and also after a click that moved nothing.
        emit Dragged(m_split);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
