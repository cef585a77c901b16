// The node that hosts a grid.
#include "engine/2d/NodeGrid.h"

#include "engine/2d/Grid.h"
#include "engine/base/RetainedSlot.h"
#include "engine/renderer/Renderer.h"

namespace tavik2d {

NodeGrid* NodeGrid::create(const Rect& rect) {
    NodeGrid* node = NodeGrid::create();
    if (node) node->setGridRect(rect);
    return node;
}

NodeGrid::~NodeGrid() {
    safeRelease(_nodeGrid);
    safeRelease(_gridTarget);
    safeRelease(_drawnGrid);
}

void NodeGrid::setGrid(GridBase* grid) {
    setRetained(_nodeGrid, grid);
}

void NodeGrid::setTarget(Node* target) {
    setRetained(_gridTarget, target);
}

void NodeGrid::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A target that holds this node would visit it again, without end.
    if (!isVisible() || _visiting) return;
    _visiting = true;
    // The grid may be replaced by an action stepping inside the visit: the steps use the one begun.
    GridBase* grid = _nodeGrid && _nodeGrid->isActive() ? _nodeGrid : nullptr;
    setRetained(_drawnGrid, grid);
    if (grid && renderer) grid->beforeDraw(renderer, _globalZOrder);
    if (_gridTarget && _gridTarget != this) _gridTarget->visit(renderer, parentTransform, parentFlags);
    Node::visit(renderer, parentTransform, parentFlags);
    if (grid && renderer) grid->afterDraw(renderer);
    _visiting = false;
}

} // namespace tavik2d
