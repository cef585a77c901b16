// The clipping rectangle node: its children drawn inside a scissor box.
#include <GL/glew.h>

#include "engine/2d/ClippingRectangleNode.h"

#include "engine/base/Director.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/GLContext.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cmath>

namespace tavik2d {

void ClippingRectangleNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) return;
    if (!renderer || !_clippingEnabled) {
        Node::visit(renderer, parentTransform, parentFlags);
        return;
    }
    // The region's corners taken to world space; the box around them is what the scissor keeps.
    const Mat4 transform = parentTransform * getNodeToParentTransform();
    const Rect& r = _clippingRegion;
    const Vec2 corners[4] = {r.origin, Vec2(r.getMaxX(), r.getMinY()), Vec2(r.getMinX(), r.getMaxY()),
                             Vec2(r.getMaxX(), r.getMaxY())};
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Vec2& corner : corners) {
        Vec3 world(corner.x, corner.y, 0);
        transform.transformPoint(&world);
        minX = std::min(minX, world.x);
        maxX = std::max(maxX, world.x);
        minY = std::min(minY, world.y);
        maxY = std::max(maxY, world.y);
    }
    _worldRegion = Rect(minX, minY, maxX - minX, maxY - minY);

    _groupCommand.init(_globalZOrder);
    renderer->pushGroup(&_groupCommand);
    _beforeVisitCommand.init(_globalZOrder);
    _beforeVisitCommand.func = [this] { onBeforeVisit(); };
    renderer->addCommand(&_beforeVisitCommand);
    Node::visit(renderer, parentTransform, parentFlags);
    _afterVisitCommand.init(_globalZOrder);
    _afterVisitCommand.func = [this] { onAfterVisit(); };
    renderer->addCommand(&_afterVisitCommand);
    renderer->popGroup();
}

void ClippingRectangleNode::onBeforeVisit() {
    _saved = SavedScissor();
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view || !hasGLContext()) return;
    if (!std::isfinite(_worldRegion.size.width) || !std::isfinite(_worldRegion.size.height)) return;
    _saved.applied = true;
    _saved.enabled = glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
    glGetIntegerv(GL_SCISSOR_BOX, _saved.box);
    glEnable(GL_SCISSOR_TEST);
    view->setScissorInPoints(_worldRegion.origin.x, _worldRegion.origin.y, _worldRegion.size.width,
                             _worldRegion.size.height);
    if (!_saved.enabled) return;
    // Inside a clipping rectangle: only what both boxes keep.
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    const GLint left = std::max(box[0], _saved.box[0]);
    const GLint bottom = std::max(box[1], _saved.box[1]);
    const GLint right = std::min(box[0] + box[2], _saved.box[0] + _saved.box[2]);
    const GLint top = std::min(box[1] + box[3], _saved.box[1] + _saved.box[3]);
    glScissor(left, bottom, std::max(0, right - left), std::max(0, top - bottom));
}

void ClippingRectangleNode::onAfterVisit() {
    if (!_saved.applied || !hasGLContext()) return;
    glScissor(_saved.box[0], _saved.box[1], _saved.box[2], _saved.box[3]);
    if (!_saved.enabled) glDisable(GL_SCISSOR_TEST);
    _saved.applied = false;
}

} // namespace tavik2d
