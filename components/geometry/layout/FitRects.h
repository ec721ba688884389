#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// A window laid out by fixed design rectangles (in pixels) whose controls may need more room in
// the font in use than the design gives them. Every control takes at least its design size and
// grows to what it needs; a row of controls (those whose design rectangles share a height) moves
// down by what the rows above it grew, and the window widens to what its widest row needs. The
// design's gaps and margins are kept, so at a font that fits the design nothing moves.
namespace FitRects {

// How a control holds its place across its row: it keeps its left edge, pushed right only by a
// grown control before it (Left); it does that and also takes the room the window gained (Span);
// or it keeps its right margin, as buttons set to the right do (Right). A row runs Left
// controls, at most one Span, then Right controls, from left to right.
enum class Anchor { Left, Span, Right };

struct Control {
    QRect design;
    QSize needed; // a dimension of 0 needs nothing
    Anchor anchor = Anchor::Left;
};

struct Fitted {
    QList<QRect> rects; // in the order of the controls
    QSize window;       // the client area
};

Fitted fit(const QList<Control>& controls, QSize window);

} // namespace FitRects
