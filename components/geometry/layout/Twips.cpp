#include "components/geometry/layout/Twips.h"

#include <cmath>

namespace Twips {

double roundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which is round-to-nearest-even by default.
    return std::nearbyint(value);
}

int toPixels(double twips, double dpi) {
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

double fromPixels(double pixels, double dpi) {
    return pixels * 1440.0 / dpi;
}

} // namespace Twips
