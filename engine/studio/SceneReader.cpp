// The scene reader: scene files read into node trees, with the components they attach.
#include "engine/studio/SceneReader.h"

#include "engine/2d/Node.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/studio/NodeReader.h"

#include <functional>
#include <new>

namespace tavikstudio {

namespace {

// Made on first use and then kept for good: destroyInstance only clears its state, so a later
// getInstance returns the same object.
SceneReader* sharedSceneReader = nullptr;

// Searches depth first, testing a node before its children, so when several nodes share a tag the
// first in that order wins. The null check covers a reader that holds no scene.
tavik2d::Node* findByTag(tavik2d::Node* node, int tag) {
    if (!node) return nullptr;
    if (node->getTag() == tag) return node;
    for (tavik2d::Node* child : node->getChildren()) {
        if (tavik2d::Node* found = findByTag(child, tag)) return found;
    }
    return nullptr;
}

} // namespace

SceneReader* SceneReader::getInstance() {
    if (!sharedSceneReader) sharedSceneReader = new (std::nothrow) SceneReader();
    return sharedSceneReader;
}

void SceneReader::destroyInstance() {
    if (!sharedSceneReader) return;
    tavik2d::setRetained(sharedSceneReader->_node, static_cast<tavik2d::Node*>(nullptr));
    sharedSceneReader->_selector = nullptr;
    sharedSceneReader->_attachComponent = AttachComponentType::EMPTY_NODE;
}

tavik2d::Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachComponent) {
    // Set before the read, so it keeps the requested mode even when the read fails.
    _attachComponent = attachComponent;
    // The selector may be replaced while it runs: each call goes through a copy.
    NodeReader reader([this](tavik2d::Ref* object) {
        // Looked up anew for each node, so a selector set during the read hears the nodes that
        // follow.
        std::function<void(tavik2d::Ref*, void*)> selector = _selector;
        if (selector) selector(object, nullptr);
    });
    reader.setRenderNodesStandForObjects(attachComponent == AttachComponentType::RENDER_NODE);
    tavik2d::Node* root = reader.readNodeFile(fileName);
    if (!root) {
        tavik2d::log("SceneReader: cannot read %s", fileName.c_str());
        return nullptr;
    }
    // Reached only on success: after a failed read, getNodeByTag still searches the previous
    // scene.
    tavik2d::setRetained(_node, root);
    return root;
}

tavik2d::Node* SceneReader::getNodeByTag(int tag) { return findByTag(_node, tag); }

} // namespace tavikstudio
