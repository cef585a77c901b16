// Conversions of the frame value types.
#include "lib/FrameGeometry.h"

#include <cmath>
#include <limits>

// Compares as double, which holds both int limits exactly, before casting; NaN gives 0 and an
// infinity gives the limit of its sign.
int truncateToInt(float value) {
    if (std::isnan(value)) return 0;
    double t = std::trunc(static_cast<double>(value));
    if (t <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    if (t >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return static_cast<int>(t);
}
