// Small records shared across engine families.
#pragma once

namespace tavik2d {

// One accelerometer sample; the timestamp is in seconds.
struct Acceleration {
    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

} // namespace tavik2d
