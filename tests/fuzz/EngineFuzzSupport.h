// What the fuzz targets of the engine's file readers share: the node a file became, shown for a
// few frames the way a game would show it.
#pragma once

#include "engine/2d/Node.h"
#include "engine/app/Director.h"
#include "engine/renderer/Renderer.h"

namespace fuzz {

// Updates and draws the node (headless, the drawing commands are queued and dropped) so that what
// a reader stored is used as well as stored.
inline void showNode(tavik2d::Node* node) {
    if (!node) return;
    tavik2d::Renderer* renderer = tavik2d::Director::getInstance()->getRenderer();
    for (int frame = 0; frame < 3; ++frame) {
        node->update(0.25f);
        node->visit(renderer, tavik2d::Mat4::IDENTITY, 0);
        renderer->render();
        renderer->clean();
    }
}

} // namespace fuzz
