// The scene graph's answers to the event dispatcher: which nodes run, their children, the draw
// order that ranks scene-graph listeners, and the cameras input is seen through.
#include "engine/2d/NodeEventOrder.h"

#include "engine/2d/Camera.h"
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/base/Stage.h"
#include "engine/events/SceneGraphOrder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tavik2d {

// Listeners are ranked by draw-order numbers kept in the nodes from the last walk of the running
// tree. The numbering depends only on the running scene, the notification node and the tree
// under them, so one numbering serves every dispatcher and the walk runs again only when one of
// those changed.
class NodeEventOrder final : public SceneGraphOrder {
public:
    bool isRunning(const Node* node) const override { return node->isRunning(); }

    void appendChildren(const Node* node, std::vector<Node*>& out) const override {
        const Vector<Node*>& children = node->getChildren();
        out.insert(out.end(), children.begin(), children.end());
    }

    Ref* counted(Node* node) const override { return node; }
    void updateDrawOrder() override;
    DrawRank drawRank(const Node* node) const override;
    bool forEachCamera(const Node* node, const std::function<bool(const Node* camera)>& visit) override;
    bool pointThrough(const Node* camera, const Node* node, const Vec2& glPoint, Vec2* local) const override;
    bool viewPointThrough(const Node* camera, const Node* node, const Vec2& local, Vec2* glPoint) const override;

private:
    struct Walk {
        uint64_t generation = 0;
        Scene* scene = nullptr;
        Node* notification = nullptr;
        unsigned walk = 0;  // 0: none yet
    };

    void number(Node* node, int& next);
    // The running scene's cameras that draw, in the order they draw (the scene's default camera
    // and those in its tree, as Scene::getCameras gives them); held.
    Vector<Camera*> runningCameras();

    Walk _last;
    // Nodes numbered from here on are the notification node's, drawn over the whole scene.
    int _notificationFrom = INT_MAX;
    // The cameras the last walk met in the running scene's tree, in tree order. They are not
    // held: each is in the tree as long as the walk's generation is current (taking it out of the
    // tree moves the generation on), and they are read only then.
    std::vector<Camera*> _treeCameras;
    bool _inScene = false;  // the walk is in the running scene's tree
    // For each camera flag bit, the render order of the last visible camera of the running scene
    // with that flag; INT_MIN where no camera has it.
    int _lastCameraOfFlag[16] = {};
};

DrawRank NodeEventOrder::drawRank(const Node* node) const {
    DrawRank rank;
    rank.globalZ = node->getGlobalZOrder();
    if (node->_eventOrderWalk != _last.walk) {
        rank.camera = INT_MIN;
        return rank;
    }
    rank.order = node->_eventOrder;
    if (rank.order >= _notificationFrom) {
        rank.camera = INT_MAX;
        return rank;
    }
    // Drawn by no camera, a node still hears its touches, under every node drawn.
    rank.camera = INT_MIN + 1;
    const unsigned mask = node->getCameraMask();
    for (int bit = 0; bit < 16; ++bit)
        if ((mask >> bit) & 1u) rank.camera = std::max(rank.camera, _lastCameraOfFlag[bit]);
    return rank;
}

bool NodeEventOrder::forEachCamera(const Node* node, const std::function<bool(const Node* camera)>& visit) {
    Scene* scene = node->getScene();
    if (!scene) return visit(nullptr);
    // Held while visiting: a visit may take a camera out of the scene.
    const Vector<Camera*> cameras = scene == Stage::get()->getRunningScene() ? runningCameras() : scene->getCameras();
    for (auto it = cameras.rbegin(); it != cameras.rend(); ++it)
        if ((*it)->isVisible() && visit(*it)) return true;
    return false;
}

Vector<Camera*> NodeEventOrder::runningCameras() {
    // The walk finds the tree's cameras when the tree changed: between changes nothing is walked.
    updateDrawOrder();
    Vector<Camera*> cameras;
    Scene* scene = Stage::get()->getRunningScene();
    if (!scene) return cameras;
    if (Camera* camera = scene->getDefaultCamera()) cameras.pushBack(camera);
    for (Camera* camera : _treeCameras) cameras.pushBack(camera);
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->getRenderOrder() < b->getRenderOrder(); });
    return cameras;
}

namespace {

// The camera, when it draws node.
const Camera* drawing(const Node* camera, const Node* node) {
    auto* seeing = dynamic_cast<const Camera*>(camera);
    return seeing && (node->getCameraMask() & static_cast<unsigned short>(seeing->getCameraFlag())) ? seeing : nullptr;
}

} // namespace

bool NodeEventOrder::pointThrough(const Node* camera, const Node* node, const Vec2& glPoint, Vec2* local) const {
    if (!camera) {
        if (local) *local = node->convertToNodeSpace(glPoint);
        return true;
    }
    const Camera* seeing = drawing(camera, node);
    return seeing && seeing->hitPlaneOf(node, glPoint, local);
}

bool NodeEventOrder::viewPointThrough(const Node* camera, const Node* node, const Vec2& local, Vec2* glPoint) const {
    if (!camera) {
        if (glPoint) *glPoint = node->convertToWorldSpace(local);
        return true;
    }
    const Camera* seeing = drawing(camera, node);
    if (!seeing) return false;
    Vec3 world(local.x, local.y, 0.f);
    node->getNodeToWorldTransform().transformPoint(&world);
    // Behind the eye a point has no place in the picture.
    const Vec4 clip = seeing->getViewProjectionMatrix() * Vec4(world.x, world.y, world.z, 1.f);
    if (!(clip.w > 0)) return false;
    const Vec2 shown = seeing->projectGL(world);
    if (!std::isfinite(shown.x) || !std::isfinite(shown.y)) return false;
    if (glPoint) *glPoint = shown;
    return true;
}

void NodeEventOrder::updateDrawOrder() {
    Stage* stage = Stage::get();
    Scene* scene = stage->getRunningScene();
    Node* notification = stage->getNotificationNode();
    // A root numbered by the last walk is the same object, not a new one at the same address.
    auto numbered = [this](Node* root) { return !root || root->_eventOrderWalk == _last.walk; };
    if (_last.walk == 0 || _last.generation != Node::getTreeGeneration() || _last.scene != scene ||
        _last.notification != notification || !numbered(scene) || !numbered(notification)) {
        // A walk's numbers are told apart from those of earlier walks by the walk's own number,
        // so nothing needs clearing in nodes that left the tree.
        const unsigned walk = _last.walk + 1 == 0 ? 1 : _last.walk + 1;
        _last = Walk{Node::getTreeGeneration(), scene, notification, walk};
        _treeCameras.clear();
        int next = 0;
        _inScene = true;
        if (scene) number(scene, next);
        _inScene = false;
        _notificationFrom = next;
        if (notification) number(notification, next);
    }
    // Cameras change their order and visibility without the tree changing: looked at every time.
    std::fill(std::begin(_lastCameraOfFlag), std::end(_lastCameraOfFlag), INT_MIN);
    if (!scene) return;
    auto rank = [this](const Camera* camera) {
        if (!camera->isVisible()) return;
        const unsigned flag = static_cast<unsigned>(camera->getCameraFlag());
        for (int bit = 0; bit < 16; ++bit)
            if ((flag >> bit) & 1u) _lastCameraOfFlag[bit] = std::max(_lastCameraOfFlag[bit], camera->getRenderOrder());
    };
    if (const Camera* camera = scene->getDefaultCamera()) rank(camera);
    for (const Camera* camera : _treeCameras) rank(camera);
}

// Numbers the nodes under node in the order they are drawn: children of negative local z-order,
// then the node, then its other children.
void NodeEventOrder::number(Node* node, int& next) {
    // The draw keeps each children list sorted, so between frames a list is nearly always in
    // order already and is walked where it is; only a list changed since the last frame is copied
    // and sorted.
    auto before = [](const Node* a, const Node* b) {
        return a->_localZOrder < b->_localZOrder ||
               (a->_localZOrder == b->_localZOrder && a->_orderOfArrival < b->_orderOfArrival);
    };
    if (_inScene && node != _last.scene)
        if (auto* camera = dynamic_cast<Camera*>(node)) _treeCameras.push_back(camera);
    auto walk = [&](auto first, auto last) {
        for (; first != last && (*first)->_localZOrder < 0; ++first) number(*first, next);
        node->_eventOrder = next++;
        node->_eventOrderWalk = _last.walk;
        for (; first != last; ++first) number(*first, next);
    };
    const Vector<Node*>& children = node->getChildren();
    if (std::is_sorted(children.begin(), children.end(), before)) {
        walk(children.begin(), children.end());
        return;
    }
    std::vector<Node*> sorted(children.begin(), children.end());
    std::stable_sort(sorted.begin(), sorted.end(), before);
    walk(sorted.begin(), sorted.end());
}

void installNodeEventOrder() {
    // Kept to the end of the process: nodes may still die during the static destructors.
    static NodeEventOrder* order = new NodeEventOrder;
    SceneGraphOrder::install(order);
}

} // namespace tavik2d
