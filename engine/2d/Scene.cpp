// The scene.
#include "engine/2d/Scene.h"

#include "engine/base/Director.h"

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

void Scene::render(Renderer* renderer) {
    stepPhysics();
    visit(renderer, Mat4::IDENTITY, 0);
}

} // namespace tavik2d
