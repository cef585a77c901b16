// Translucent draws held back until 2D follows them or the camera pass ends.
#include "engine/renderer/TranslucentPass.h"

#include "engine/base/Ref.h"
#include "engine/renderer/RenderCommand.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

namespace {
TranslucentPass* openPass = nullptr;
} // namespace

TranslucentPass::TranslucentPass(Renderer* renderer)
    : _renderer(renderer), _depth(renderer ? renderer->getGroupDepth() : 0), _outer(openPass) {
    openPass = this;
}

TranslucentPass::~TranslucentPass() {
    if (openPass == this) openPass = _outer;
    if (_renderer && _renderer->_holding == this) _renderer->_holding = nullptr;
    for (Held& held : _held) held.owner->release();
}

void TranslucentPass::finish() {
    if (openPass == this) openPass = _outer;
    if (_renderer && _renderer->_holding == this) _renderer->_holding = nullptr;
    queueHeld();
}

void TranslucentPass::queueHeld() {
    std::vector<Held> held = std::move(_held);
    _held.clear();
    // Ties keep the tree order.
    std::stable_sort(held.begin(), held.end(), [](const Held& a, const Held& b) {
        const float za = a.command->getGlobalOrder(), zb = b.command->getGlobalOrder();
        return za != zb ? za < zb : a.distance > b.distance;
    });
    for (Held& entry : held) {
        if (_renderer) _renderer->addCommand(entry.command);
        entry.owner->release();
    }
}

void TranslucentPass::queue(Renderer* renderer, RenderCommand* command, Ref* owner, bool translucent,
                            float distance) {
    if (!renderer || !command) return;
    TranslucentPass* pass = openPass;
    if (!translucent || !pass || pass->_renderer != renderer || renderer->getGroupDepth() != pass->_depth || !owner) {
        renderer->addCommand(command);
        return;
    }
    // A command held already (drawn twice in the pass) keeps its first place.
    for (const Held& held : pass->_held)
        if (held.command == command) return;
    owner->retain();
    pass->_held.push_back({command, owner, std::isfinite(distance) ? distance : 0.f});
    // The renderer queues what is held before the next 2D draw.
    renderer->_holding = pass;
    renderer->_holdingDepth = pass->_depth;
}

} // namespace tavik2d
