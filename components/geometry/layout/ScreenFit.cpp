#include "components/geometry/layout/ScreenFit.h"

#include <algorithm>

namespace {

// One axis: where a span of `length` starting at `start` lies best within [from, from + room).
int placed(int start, int length, int from, int room) {
    if (length >= room)
        return from;
    return std::clamp(start, from, from + room - length);
}

} // namespace

namespace ScreenFit {

QRect within(const QRect& frame, const QRect& available, const QSize& minimum) {
    if (available.isEmpty())
        return frame;
    const QSize size(std::max(std::min(frame.width(), available.width()), minimum.width()),
                     std::max(std::min(frame.height(), available.height()), minimum.height()));
    return {placed(frame.x(), size.width(), available.x(), available.width()),
            placed(frame.y(), size.height(), available.y(), available.height()), size.width(),
            size.height()};
}

} // namespace ScreenFit
