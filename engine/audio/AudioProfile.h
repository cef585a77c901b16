// The audio profile: the limits a group of the experimental audio engine's sounds plays under.
#pragma once

#include <string>

namespace tavik2d {
namespace experimental {

// A profile groups sounds: at most maxInstances of them at once (0: no limit), and a new one not
// sooner than minDelay seconds after the previous.
class AudioProfile {
public:
    std::string name;
    unsigned int maxInstances = 0;
    double minDelay = 0.0;
};

} // namespace experimental
} // namespace tavik2d
