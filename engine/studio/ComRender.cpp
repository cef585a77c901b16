// Render components: their node added to the owner while attached.
#include "engine/studio/ComRender.h"

#include "engine/2d/Node.h"
#include "engine/base/RetainedSlot.h"

namespace tavikstudio {

// Ties a retained node to the component's owner as a child. Creation and setNode store the node,
// and onAdd attaches it once there is an owner, so node and owner may arrive in either order.
// onRemove takes the child out but keeps the reference, so a later onAdd can show it again.
// Removal happens only while the node's parent is still this owner.
ComRender* ComRender::create(tavik2d::Node* node, const char* comName) {
    return tavik2d::createWith<ComRender>([&](ComRender* render) {
        render->setName(comName ? comName : "");
        render->setNode(node);
        return true;
    });
}

ComRender::~ComRender() { tavik2d::setRetained(_render, static_cast<tavik2d::Node*>(nullptr)); }

bool ComRender::init() {
    setName("ComRender");
    return true;
}

void ComRender::setNode(tavik2d::Node* node) {
    if (node == _render) return;
    if (_owner && _render && _render->getParent() == _owner) _owner->removeChild(_render, true);
    tavik2d::setRetained(_render, node);
    onAdd();
}

void ComRender::onAdd() {
    if (!_owner || !_render || _render == _owner || _render->getParent()) return;
    // A node cannot show itself or an ancestor of its owner.
    for (tavik2d::Node* up = _owner; up; up = up->getParent()) {
        if (up == _render) return;
    }
    _owner->addChild(tavik2d::Node::asPart(_render));
}

void ComRender::onRemove() {
    if (_owner && _render && _render->getParent() == _owner) _owner->removeChild(_render, true);
}

} // namespace tavikstudio
