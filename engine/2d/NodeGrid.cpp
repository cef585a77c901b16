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
    releaseHeldNode(_gridTarget);
    _gridTarget = nullptr;
    safeRelease(_drawnGrid);
}

void NodeGrid::setGrid(GridBase* grid) {
    setRetained(_nodeGrid, grid);
}

void NodeGrid::setTarget(Node* target) {
    holdNode(_gridTarget, target,
             "NodeGrid::setTarget: the target holds the grid node (it is the node, an ancestor, or reaches it through its children, user objects, stencils or sprites); refused");
}

void NodeGrid::forEachPicturePart(const std::function<void(Node*)>& each) const {
    for (Node* child : _children) each(child);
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
