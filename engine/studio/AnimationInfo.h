// A named animation of a scene-editor action timeline: a range of its frame indices.
#pragma once

#include <string>
#include <utility>

namespace tavikstudio {
namespace timeline {

struct AnimationInfo {
    std::string name;
    int startIndex = 0;
    int endIndex = 0;

    AnimationInfo() = default;
    AnimationInfo(std::string animationName, int start, int end)
        : name(std::move(animationName)), startIndex(start), endIndex(end) {}
};

} // namespace timeline
} // namespace tavikstudio
