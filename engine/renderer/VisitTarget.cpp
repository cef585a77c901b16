// Where draws made outside a frame's visit go.
#include "engine/renderer/VisitTarget.h"

#include <algorithm>
#include <vector>

namespace tavik2d {

namespace {

// The renderers open for such draws, innermost last.
std::vector<Renderer*>& openTargets() {
    static std::vector<Renderer*> targets;
    return targets;
}

} // namespace

void openVisitTarget(Renderer* renderer) {
    if (renderer) openTargets().push_back(renderer);
}

void closeVisitTarget(Renderer* renderer) {
    auto& targets = openTargets();
    const auto at = std::find(targets.rbegin(), targets.rend(), renderer);
    if (at != targets.rend()) targets.erase(std::next(at).base());
}

Renderer* currentVisitTarget() {
    const auto& targets = openTargets();
    return targets.empty() ? nullptr : targets.back();
}

} // namespace tavik2d
