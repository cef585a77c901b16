// The node that hosts a grid.
#include "engine/2d/NodeGrid.h"

#include "engine/2d/Grid.h"
#include "engine/base/RetainedSlot.h"

namespace tavik2d {

NodeGrid* NodeGrid::create(const Rect& rect) {
    NodeGrid* node = NodeGrid::create();
    if (node) node->setGridRect(rect);
    return node;
}

NodeGrid::~NodeGrid() {
    safeRelease(_nodeGrid);
    safeRelease(_gridTarget);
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
    // The grid may be replaced by an action stepping inside the visit: hold the one begun.
    GridBase* grid = _nodeGrid && _nodeGrid->isActive() ? _nodeGrid : nullptr;
    if (grid) {
        grid->retain();
        grid->beforeDraw();
    }
    if (_gridTarget && _gridTarget != this) _gridTarget->visit(renderer, parentTransform, parentFlags);
    Node::visit(renderer, parentTransform, parentFlags);
    if (grid) {
        grid->afterDraw(this);
        grid->release();
    }
    _visiting = false;
}

} // namespace tavik2d
