// The scene.
#include "engine/2d/Scene.h"

#include "engine/2d/Camera.h"
#include "engine/base/Director.h"

#include <algorithm>

namespace tavik2d {

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Scene* Scene::createWithSize(const Size& size) {
    return createWith<Scene>([&](Scene* scene) { return scene->initWithSize(size); });
}

bool Scene::init() {
    return initWithSize(Director::getInstance()->getWinSize());
}

bool Scene::initWithSize(const Size& size) {
    setContentSize(size);
    return true;
}

std::string Scene::getDescription() const {
    return Node::getDescription();
}

namespace {

// The cameras anywhere in the tree below node, depth first.
void collectCameras(const Node* node, Vector<Camera*>& cameras) {
    for (Node* child : node->getChildren()) {
        if (auto* camera = dynamic_cast<Camera*>(child)) cameras.pushBack(camera);
        collectCameras(child, cameras);
    }
}

} // namespace

void Scene::render(Renderer* renderer) {
    stepPhysics();
    // Held for the frame: a node's draw may take a camera out of the tree.
    Vector<Camera*> cameras;
    collectCameras(this, cameras);
    if (cameras.empty()) {
        visit(renderer, Mat4::IDENTITY, 0);
        return;
    }
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
    _cameraOrderDirty = false;
    // Whatever a pass does, no camera is left visiting once the frame is drawn.
    struct EndOfPasses {
        ~EndOfPasses() { Camera::_visitingCamera = nullptr; }
    } endOfPasses;
    for (Camera* camera : cameras) {
        if (!camera->isVisible()) continue;
        Camera::_visitingCamera = camera;
        visit(renderer, Mat4::IDENTITY, 0);
    }
}

} // namespace tavik2d
