// The render component: a node drawn as a child of the component's owner.
#pragma once

#include "engine/2d/Component.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavik2d {
class Node;
}

namespace tavikstudio {

// A component that carries a node to draw: the node is a child of the component's owner while the
// component is attached.
class ComRender : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComRender)
    static ComRender* create(tavik2d::Node* node, const char* comName);
    static tavik2d::Ref* createInstance() { return create(); }
    ComRender() = default;
    ~ComRender() override;
    bool init() override;

    void setNode(tavik2d::Node* node);
    tavik2d::Node* getNode() const { return _render; }
    void onAdd() override;
    void onRemove() override;

private:
    tavik2d::Node* _render = nullptr;  // retained
};

} // namespace tavikstudio
