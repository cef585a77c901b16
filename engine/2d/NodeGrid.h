// A node that draws its children through a grid that grid actions deform.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"

namespace tavik2d {

class GridBase;

// Grid actions run on a node grid: they put their grid here and deform it. The grid rectangle
// is the area the grids laid over this node cover (a zero rectangle: the whole view).
class NodeGrid : public Node {
public:
    TV_CREATE_FUNC(NodeGrid)
    static NodeGrid* create(const Rect& rect);
    ~NodeGrid() override;

    GridBase* getGrid() const { return _nodeGrid; }
    // Retained; null removes the grid.
    void setGrid(GridBase* grid);
    const Rect& getGridRect() const { return _gridRect; }
    void setGridRect(const Rect& gridRect) { _gridRect = gridRect; }
    // The node drawn through the grid besides the children (retained; null for none). A target that holds the grid node (the node itself, an
    // ancestor: see Node::isSelfOrAncestorOf) is refused (logged).
    void setTarget(Node* target);
    Node* getTarget() const { return _gridTarget; }

    // Draws through the active grid: its before and after steps frame the children's visit, so
    // the target and children are drawn into the grid's frame buffer and blitted over its mesh.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // Its picture is its children, drawn through the grid or not.
    void forEachPicturePart(const std::function<void(Node*)>& each) const override;

protected:
    GridBase* _nodeGrid = nullptr;  // retained
    Node* _gridTarget = nullptr;    // retained
    Rect _gridRect;
    bool _visiting = false;

    GridBase* _drawnGrid = nullptr;  // retained; the grid whose steps were queued last
};

} // namespace tavik2d
