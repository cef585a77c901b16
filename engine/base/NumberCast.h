// Converting numbers read from files to integers without undefined behaviour.
#pragma once

#include <cmath>
#include <limits>

namespace tavik2d {

// The number truncated toward zero and saturated at the integer type's range; NaN gives 0. A
// plain cast of a value outside the range is undefined, and files carry such values.
template <class Int>
Int saturatingCast(double v) {
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    if (v >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

} // namespace tavik2d
