// Where draws made outside a frame's visit go.
#include "engine/renderer/VisitTarget.h"

#include <algorithm>
#include <vector>

namespace tavik2d {

namespace {

// Draws made outside a visit are sent through a stack of open renderers: opening pushes, closing
// removes a renderer's last entry, and both queries read the back.
struct OpenTarget {
    Renderer* renderer;
    bool drawsAtOnce;
};

// The renderers open for such draws, innermost last.
std::vector<OpenTarget>& openTargets() {
    static std::vector<OpenTarget> targets;
    return targets;
}

} // namespace

void openVisitTarget(Renderer* renderer, bool drawsAtOnce) {
    if (renderer) openTargets().push_back({renderer, drawsAtOnce});
}

void closeVisitTarget(Renderer* renderer) {
    auto& targets = openTargets();
    const auto at = std::find_if(targets.rbegin(), targets.rend(),
                                 [renderer](const OpenTarget& open) { return open.renderer == renderer; });
    // The base of a reverse iterator lies one past its element, hence the step on: with A, B, A
    // open, closing A erases the last one, and closing C nothing.
    if (at != targets.rend()) targets.erase(std::next(at).base());
}

Renderer* currentVisitTarget() {
    const auto& targets = openTargets();
    return targets.empty() ? nullptr : targets.back().renderer;
}

bool visitTargetDrawsAtOnce() {
    const auto& targets = openTargets();
    return !targets.empty() && targets.back().drawsAtOnce;
}

} // namespace tavik2d
