/*
 * Keeps two panes and a draggable bar between them laid out in a given area, one class for each
 * direction. Move records the area and places the parts through the shared layOut; an event filter
 * on the bar turns left-button drags into a new split and calls Move again with the recorded area.
 * The split is kept in twips in the parent's coordinates, while widgets are placed in whole
 * pixels. The widgets are only pointed to, not owned.
 */
#include "components/Splitters.h"

#include "components/SplitGeometry.h"
#include "components/Twips.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Smallest whole number of pixels that covers the length: at 96 dpi, 100 twips are 6.67 pixels and
// give 7. The tiny subtraction stops a rounding error from lifting an exact 96 to 97. The negated
// test also sends NaN to 0.
int ceilPixels(double twips, double dpi)
{
    if (!(twips > 0))
        return 0;
    return static_cast<int>(std::ceil(twips * dpi / 1440.0 - 1e-9));
}

// Lays out first side, bar and second side along one axis of the rectangle (twips in the
// parent). Edges are converted to pixels one by one so that no gap opens between the parts; the
// bar keeps its thickness in pixels. A missing part is skipped, the others are still placed.
void layOut(bool stacked, QWidget* first, QWidget* bar, QWidget* second, double left, double top,
            double width, double height, double split, double min1, double min2) {
    // Any part present can supply the resolution; with none there is nothing to place.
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
    // The split is in the parent's coordinates, so the area's start is taken off to make it
    // relative to the area.
    const SplitGeometry::Sides sides =
        SplitGeometry::lay(extent, barTwips, split - start, min1, min2);

    const int alongStart = Twips::toPixels(start, dpi);
    // Converts the far edge, not the length, so that areas sharing an edge in twips also share it
    // in pixels.
    const int alongEnd = std::max(alongStart, Twips::toPixels(start + extent, dpi));
    const int cross0 = Twips::toPixels(crossStart, dpi);
    const int crossLength = std::max(0, Twips::toPixels(crossStart + crossExtent, dpi) - cross0);

    // Whole pixels must not cut a side below its minimum, so minimums are rounded up here.
    const int min1Pixels = ceilPixels(min1, dpi);
    const int min2Pixels = ceilPixels(min2, dpi);
    // With an area from 0 to 100, a bar of 4 and minimums 20 and 30, the bar may start from 20 to
    // 66. An area ending at 40 gives 20 and 6: both minimums cannot fit, and std::clamp must not
    // be called with crossed limits. The first side then keeps its 20 and the second gets the
    // remaining 16.
    const int low = alongStart + min1Pixels;
    const int high = alongEnd - barPixels - min2Pixels;
    int barAt = Twips::toPixels(start + sides.first, dpi);
    if (low <= high)
        barAt = std::clamp(barAt, low, high);
    else
        barAt = std::max(alongStart, std::min(low, alongEnd - barPixels));
    const int secondAt = barAt + barPixels;
    const int firstLength = barAt - alongStart;
    // Zero when the area is thinner than the bar, which then reaches past the area's end.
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
            // The member may point to a newer widget by the time an old one goes, so it is cleared
            // only if it still holds this one. The splitter is the connection's context, so no
            // call comes after the splitter itself is gone.
            if (*member == widget)
                *member = nullptr;
        });
}

} // namespace

// --- SplitterV ---

SplitterV::SplitterV(QObject* parent)
    : QObject(parent) {}

// Takes the split from where the bar stands now, replacing any value set earlier. The old bar
// loses the filter so that it no longer drives this splitter; a null bar leaves the split as it
// was.
void SplitterV::SetBar(QWidget* bar) {
    if (m_bar != nullptr)
        m_bar->removeEventFilter(this);
    m_bar = bar;
    if (bar == nullptr)
        return;
    bar->setCursor(Qt::SplitVCursor);
    bar->installEventFilter(this);
    m_split = Twips::fromPixels(bar->y(), bar);
    forgetOnDestroy(this, bar, &m_bar);
}

void SplitterV::SetTop(QWidget* pane) {
    m_top = pane;
    forgetOnDestroy(this, pane, &m_top);
}

void SplitterV::SetBottom(QWidget* pane) {
    m_bottom = pane;
    forgetOnDestroy(this, pane, &m_bottom);
}

// m_top is the upper pane and m_areaTop the area's edge. The split is not changed here: if a small
// area forces the bar elsewhere, the wanted place is kept for when the area grows again.
void SplitterV::Move(double left, double top, double width, double height) {
    m_left = left;
    m_areaTop = top;
    m_width = width;
    m_height = height;
    layOut(true, m_top, m_bar, m_bottom, left, top, width, height, m_split, m_min1, m_min2);
}

double SplitterV::barTop() const {
    return m_split;
}

// Moves the bar alone; the panes follow, and the minimums are applied, at the next Move.
void SplitterV::setBarTop(double top) {
    m_split = top;
    if (m_bar != nullptr)
        m_bar->move(m_bar->x(), Twips::toPixels(top, m_bar));
}

double SplitterV::barHeight() const {
    return m_bar == nullptr ? 0 : Twips::fromPixels(m_bar->height(), m_bar);
}

// layOut reads the thickness from the bar widget, so the panes adapt to it at the next Move.
void SplitterV::setBarHeight(double height) {
    if (m_bar != nullptr)
        m_bar->resize(m_bar->width(), std::max(0, Twips::toPixels(height, m_bar)));
}

bool SplitterV::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_bar || m_bar == nullptr)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_dragging = true;
        // Where in the bar the pointer took hold, in pixels, so that the bar does not jump to the
        // pointer on the first move.
        m_grab = mouse->position().y();
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The bar moves under the pointer, so the pointer is taken in the parent's coordinates.
        const double topPixels = m_bar->y() + mouse->position().y() - m_grab;
        // With the bar at 100, a grab at 3 and the pointer now at 13 within the bar, the new top
        // is 110 pixels. The result is made relative to the area for clamping, then shifted back
        // to the parent's coordinates.
        const double wanted = Twips::fromPixels(topPixels, m_bar) - m_areaTop;
        m_split =
            m_areaTop + SplitGeometry::clampSplit(m_height, barHeight(), wanted, m_min1, m_min2);
        Move(m_left, m_areaTop, m_width, m_height);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Releasing another button does not end the drag.
        if (!m_dragging || mouse->button() != Qt::LeftButton)
            break;
        m_dragging = false;
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// --- SplitterH ---

SplitterH::SplitterH(QObject* parent)
    : QObject(parent) {}

// Same rules as SplitterV::SetBar, with the split taken from the bar's x.
void SplitterH::SetBar(QWidget* bar) {
    if (m_bar != nullptr)
        m_bar->removeEventFilter(this);
    m_bar = bar;
    if (bar == nullptr)
        return;
    bar->setCursor(Qt::SplitHCursor);
    bar->installEventFilter(this);
    m_split = Twips::fromPixels(bar->x(), bar);
    forgetOnDestroy(this, bar, &m_bar);
}

void SplitterH::SetLeft(QWidget* pane) {
    m_leftPane = pane;
    forgetOnDestroy(this, pane, &m_leftPane);
}

void SplitterH::SetRight(QWidget* pane) {
    m_rightPane = pane;
    forgetOnDestroy(this, pane, &m_rightPane);
}

// Here m_left is the area's edge and m_leftPane the pane. The area is stored because a drag lays
// out again without the caller.
void SplitterH::Move(double left, double top, double width, double height) {
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    layOut(false, m_leftPane, m_bar, m_rightPane, left, top, width, height, m_split, m_min1,
           m_min2);
}

double SplitterH::barLeft() const {
    return m_split;
}

// Kept even without a bar, but a later SetBar with a widget overwrites it.
void SplitterH::setBarLeft(double left) {
    m_split = left;
    if (m_bar != nullptr)
        m_bar->move(Twips::toPixels(left, m_bar), m_bar->y());
}

double SplitterH::barWidth() const {
    return m_bar == nullptr ? 0 : Twips::fromPixels(m_bar->width(), m_bar);
}

void SplitterH::setBarWidth(double width) {
    if (m_bar != nullptr)
        m_bar->resize(std::max(0, Twips::toPixels(width, m_bar)), m_bar->height());
}

bool SplitterH::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_bar || m_bar == nullptr)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            break;
        m_dragging = true;
        m_grab = mouse->position().x();
        return true;
    }
    case QEvent::MouseMove: {
        if (!m_dragging)
            break;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The position is relative to the bar, which moves during the drag, so the bar's own x is
        // added to get the parent's coordinates.
        const double leftPixels = m_bar->x() + mouse->position().x() - m_grab;
        const double wanted = Twips::fromPixels(leftPixels, m_bar) - m_left;
        m_split = m_left + SplitGeometry::clampSplit(m_width, barWidth(), wanted, m_min1, m_min2);
        // Moves the bar and both panes at once, so the next mouse event is measured from the bar's
        // new place.
        Move(m_left, m_top, m_width, m_height);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!m_dragging || mouse->button() != Qt::LeftButton)
            break;
        m_dragging = false;
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
