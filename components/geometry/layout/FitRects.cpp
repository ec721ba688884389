/*
 * Lays controls out again from their design rectangles when some need more room. rowsOf groups
 * them into rows, a RowAcross works out how wide the window must be for each row, and fit takes
 * the largest of those widths before it places anything. Only then does each row place its
 * controls across that common width, while fit adds up how far the rows below have to move down.
 */
#include "components/geometry/layout/FitRects.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace FitRects {

namespace {

using Row = std::vector<qsizetype>;

// The controls grouped by rows, top to bottom; in each row, left to right.
std::vector<Row> rowsOf(const QList<Control>& controls) {
    std::vector<qsizetype> order(size_t(controls.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    // Equal tops may come out in either order here; the later sort by left edge settles the order
    // within a row.
    std::sort(order.begin(), order.end(), [&controls](qsizetype a, qsizetype b) {
        return controls[a].design.top() < controls[b].design.top();
    });
    std::vector<Row> rows;
    int rowBottom = 0;
    for (const qsizetype i : order) {
        const QRect& r = controls[i].design;
        // A control joins the row while it starts above the row's lowest bottom so far, so
        // overlaps chain: spans 0-20, 15-35 and 30-50 make one row. One that starts exactly at the
        // bottom opens a new row.
        if (rows.empty() || r.top() >= rowBottom) {
            rows.emplace_back();
            rowBottom = r.top() + r.height();
        }
        rows.back().push_back(i);
        rowBottom = std::max(rowBottom, r.top() + r.height());
    }
    for (Row& row : rows) {
        std::sort(row.begin(), row.end(), [&controls](qsizetype a, qsizetype b) {
            return controls[a].design.left() < controls[b].design.left();
        });
    }
    return rows;
}

// The edge just past the rectangle; QRect::right() is one less, which would throw the gaps and
// margins off by a pixel.
int end(const QRect& r) {
    return r.left() + r.width();
}

int grownWidth(const Control& c) {
    return std::max(c.design.width(), c.needed.width());
}

// One row across a window of the given width: the places of its controls and how wide the
// window has to be for them.
class RowAcross {
public:
    RowAcross(const QList<Control>& controls, const Row& row, int designWidth, int leftMargin)
        : m_controls(controls)
        , m_row(row)
        , m_designWidth(designWidth) {
        // Left controls and a Span, packed from the left; each keeps its gap to the one before.
        int packedEnd = leftMargin;
        // Stops at the first Right control, leaving its index in m_firstRight, or the row's size
        // when there is none. A control at 10 that grows from 50 to 70 wide ends at 80, so a
        // neighbour designed at 70, with a gap of 10, moves to 90.
        for (m_firstRight = 0; m_firstRight < m_row.size(); ++m_firstRight) {
            const Control& c = at(m_firstRight);
            if (c.anchor == Anchor::Right)
                break;
            const int left = m_firstRight == 0
                                 ? c.design.left()
                                 : std::max(c.design.left(), packedEnd + gapBefore(m_firstRight));
            m_lefts.push_back(left);
            packedEnd = left + grownWidth(c);
        }
        // Right controls, packed from the right margin.
        int run = 0;
        // Counts each Right control together with the space on its right: the window margin for
        // the last one, the gap to the next for the others.
        for (size_t i = m_row.size(); i-- > m_firstRight;)
            run += grownWidth(at(i)) + (i + 1 == m_row.size() ? margin(i) : gapBefore(i + 1));
        if (m_firstRight == m_row.size())
            m_needed = packedEnd + margin(m_row.size() - 1);
        else if (m_firstRight == 0)
            m_needed = leftMargin + run;
        else
            m_needed = packedEnd + gapBefore(m_firstRight) + run;
    }

    int neededWidth() const { return m_needed; }

    // Left edge and width of each control, in row order, across a window of this width.
    std::vector<std::pair<int, int>> place(int width) const {
        // Expects a width of at least neededWidth(), which fit ensures by taking the maximum over
        // the rows; in a narrower window the Right controls could run into the packed ones.
        std::vector<std::pair<int, int>> out(m_row.size());
        int right = width;
        for (size_t i = m_row.size(); i-- > m_firstRight;) {
            right -= i + 1 == m_row.size() ? margin(i) : gapBefore(i + 1);
            out[i] = {right - grownWidth(at(i)), grownWidth(at(i))};
            right = out[i].first;
        }
        for (size_t i = 0; i < m_firstRight; ++i) {
            int w = grownWidth(at(i));
            // `right` is now the left edge of the first Right control, if the row has one. With a
            // Span at 10, a gap of 10, a 40 wide button and a margin of 10, a window of 150 puts
            // the button at 100 and ends the Span at 90, so it is 80 wide.
            if (at(i).anchor == Anchor::Span) {
                const int limit =
                    i + 1 == m_row.size() ? width - margin(i) : right - gapBefore(i + 1);
                w = std::max(w, limit - m_lefts[i]);
            }
            out[i] = {m_lefts[i], w};
        }
        return out;
    }

private:
    const Control& at(size_t i) const { return m_controls[m_row[i]]; }
    int gapBefore(size_t i) const { return at(i).design.left() - end(at(i - 1).design); }
    int margin(size_t i) const { return m_designWidth - end(at(i).design); }

    // Both are references: the controls and the row must outlive this object and stay unchanged.
    const QList<Control>& m_controls;
    const Row& m_row;
    int m_designWidth;
    size_t m_firstRight = 0;
    std::vector<int> m_lefts;
    int m_needed = 0;
};

} // namespace

Fitted fit(const QList<Control>& controls, QSize window) {
    Fitted out;
    out.rects.resize(controls.size());
    const std::vector<Row> rows = rowsOf(controls);
    int leftMargin = window.width();
    // The smallest left edge of all controls, used as the left margin for rows that hold Right
    // controls only.
    for (const Control& c : controls)
        leftMargin = std::min(leftMargin, c.design.left());

    std::vector<RowAcross> across;
    int width = window.width();
    for (const Row& row : rows) {
        across.emplace_back(controls, row, window.width(), leftMargin);
        width = std::max(width, across.back().neededWidth());
    }

    // Down: each row moves by what the rows above it grew.
    int shift = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const std::vector<std::pair<int, int>> places = across[r].place(width);
        int designBottom = 0;
        int grownBottom = 0;
        for (size_t i = 0; i < rows[r].size(); ++i) {
            const Control& c = controls[rows[r][i]];
            const int top = c.design.top() + shift;
            const int height = std::max(c.design.height(), c.needed.height());
            // Rows hold indices into `controls`, so each result lands in its control's own slot
            // whatever the sorting did.
            out.rects[rows[r][i]] = QRect(places[i].first, top, places[i].second, height);
            designBottom = std::max(designBottom, c.design.top() + c.design.height() + shift);
            grownBottom = std::max(grownBottom, top + height);
        }
        // Only growth past the row's lowest design edge moves the rows below: beside a control 30
        // high, one growing from 20 to 28 shifts nothing, while growth to 36 shifts them by 6.
        shift += std::max(0, grownBottom - designBottom);
    }
    out.window = QSize(width, window.height() + shift);
    return out;
}

} // namespace FitRects
