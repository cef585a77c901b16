// Bone nodes: the bone tree, drawing the bone, and skins shown and hidden.
#include "engine/studio/timeline/BoneNode.h"

#include "engine/2d/Sprite.h"
#include "engine/base/RetainedSlot.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/studio/timeline/SkeletonNode.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tavikstudio {
namespace timeline {

// Keeps a bone's children sorted into two lists, child bones and skins, on top of the ordinary
// node tree. The addChild overrides list a child after Node has attached it, removeChild unlists
// it before Node detaches it, and the skin and sub-bone queries read those lists instead of the
// general children. Debug drawing stands apart from this: draw builds a kite in buffers the bone
// owns and queues it with the renderer.
BoneNode* BoneNode::create(int length) {
    return tavik2d::createWith<BoneNode>([length](BoneNode* bone) {
        bone->_length = static_cast<float>(length);
        return bone->init();
    });
}

bool BoneNode::init() {
    if (!Node::init()) return false;
    setAnchorPoint(tavik2d::Vec2(0, 0.5f));
    return true;
}

void BoneNode::adopt(tavik2d::Node* child) {
    // Needs the parent link, so it runs after Node::addChild. An enter handler may have moved the
    // child elsewhere by then, and such a child must not be listed here.
    if (!child || child->getParent() != this) return;
    if (auto* bone = dynamic_cast<BoneNode*>(child)) {
        // A handler that removes and re-adds the child gets it listed by the inner call; the check
        // keeps the outer call from listing it twice.
        if (!_childBones.contains(bone)) _childBones.pushBack(bone);
    } else if (!_boneSkins.contains(child)) {
        _boneSkins.pushBack(child);
        blendSkin(child);
    }
}

void BoneNode::blendSkin(tavik2d::Node* skin) const {
    // Until a blend function is set, pictures blend as their textures ask.
    if (!_blendSet) return;
    if (auto* picture = dynamic_cast<tavik2d::Sprite*>(skin)) picture->setBlendFunc(_blendFunc);
}

void BoneNode::setBlendFunc(const tavik2d::BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    // Must be set before the loop, as blendSkin does nothing while it is false.
    _blendSet = true;
    for (tavik2d::Node* skin : _boneSkins) blendSkin(skin);
}

void BoneNode::draw(tavik2d::Renderer* renderer, const tavik2d::Mat4& transform, uint32_t flags) {
    (void)flags;
    if (!_debugDrawEnabled || !renderer || !std::isfinite(_length) || !std::isfinite(_width)) return;
    // In the bone's displayed opacity and colour; premultiplied where the blend takes the source
    // as it comes (a source factor of GL_ONE).
    auto unit = [](float v) { return std::isfinite(v) ? std::min(1.f, std::max(0.f, v)) : 0.f; };
    // Each channel is clamped to 0..1 and a non-finite one becomes 0, so a red of 1.5 counts as 1.
    const tavik2d::Color4F own(unit(_debugDrawColor.r), unit(_debugDrawColor.g), unit(_debugDrawColor.b),
                               unit(_debugDrawColor.a));
    const tavik2d::Color4B colour = tavik2d::shownColor(own, getDisplayedColor(), getDisplayedOpacity() / 255.f,
                                                        _blendFunc.src == tavik2d::BlendFunc::FACTOR_ONE);
    const float half = _width / 2;
    // The kite is widest a fifth of the way along: length 50 and width 20 give (0, 0), (10, 10),
    // (50, 0) and (10, -10).
    const tavik2d::Vec2 corners[4] = {{0, 0}, {_length * 0.2f, half}, {_length, 0}, {_length * 0.2f, -half}};
    for (int i = 0; i < 4; ++i) {
        _rack[i].vertices = tavik2d::Vec3(corners[i].x, corners[i].y, 0);
        _rack[i].colors = colour;
    }
    // Both triangles share the edge from corner 0 to corner 2, which is the bone's x axis, one on
    // each side of it.
    static const unsigned short indices[6] = {0, 1, 2, 0, 2, 3};
    tavik2d::TrianglesCommand::Triangles triangles;
    triangles.verts = _rack;
    triangles.vertCount = 4;
    triangles.indices = indices;
    triangles.indexCount = 6;
    auto* state = tavik2d::GLProgramState::getOrCreateWithGLProgramName(tavik2d::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    if (_rackCommand.init(_globalZOrder, nullptr, state, _blendFunc, triangles, transform)) {
        // The command is queued by address and was built from pointers to _rack, which is why both
        // are members and not locals of this call.
        renderer->addCommand(&_rackCommand);
    }
}

void BoneNode::addChild(tavik2d::Node* child, int localZOrder, const std::string& name) {
    const tavik2d::KeepAlive self(this), kept(child);  // the child's enter handlers may let go of either
    Node::addChild(child, localZOrder, name);
    adopt(child);
}

void BoneNode::addChild(tavik2d::Node* child, int localZOrder, int tag) {
    const tavik2d::KeepAlive self(this), kept(child);
    Node::addChild(child, localZOrder, tag);
    adopt(child);
}

void BoneNode::removeChild(tavik2d::Node* child, bool cleanup) {
    // Unlisting comes first because it needs the parent link and a live child, and
    // Node::removeChild may end both. A node with another parent leaves the lists untouched.
    if (child && child->getParent() == this) {
        if (auto* bone = dynamic_cast<BoneNode*>(child)) {
            _childBones.eraseObject(bone);
        } else {
            _boneSkins.eraseObject(child);
        }
    }
    Node::removeChild(child, cleanup);
}

tavik2d::Vector<BoneNode*> BoneNode::getAllSubBones() const {
    tavik2d::Vector<BoneNode*> all;
    // A bone is added before its own children: with children A and B, and A1 under A, the result
    // is A, A1, B. The starting bone is not included.
    std::function<void(const BoneNode*)> walk = [&](const BoneNode* bone) {
        for (BoneNode* child : bone->_childBones) {
            all.pushBack(child);
            walk(child);
        }
    };
    walk(this);
    return all;
}

tavik2d::Vector<tavik2d::Node*> BoneNode::getAllSubSkins() const {
    tavik2d::Vector<tavik2d::Node*> all;
    // Starts from the sub-bones, so this bone's own skins are left out.
    for (BoneNode* bone : getAllSubBones()) {
        for (tavik2d::Node* skin : bone->_boneSkins) all.pushBack(skin);
    }
    return all;
}

tavik2d::Vector<tavik2d::Node*> BoneNode::getVisibleSkins() const {
    tavik2d::Vector<tavik2d::Node*> visible;
    for (tavik2d::Node* skin : _boneSkins) {
        if (skin->isVisible()) visible.pushBack(skin);
    }
    return visible;
}

tavik2d::Rect BoneNode::getVisibleSkinsRect() const {
    tavik2d::Rect rect;
    bool first = true;
    for (tavik2d::Node* skin : getVisibleSkins()) {
        const tavik2d::Rect box = skin->getBoundingBox();
        // The first box is taken as it is, so the default rect never enters the union; that
        // default is returned when no skin is visible.
        rect = first ? box : rect.unionWithRect(box);
        first = false;
    }
    return rect;
}

SkeletonNode* BoneNode::getRootSkeletonNode() const {
    SkeletonNode* root = nullptr;
    for (tavik2d::Node* node = const_cast<BoneNode*>(this); node; node = node->getParent()) {
        // A later match overwrites an earlier one, so the topmost skeleton wins. The first node
        // that is not a bone ends the walk, but only after it has been tested here.
        if (auto* skeleton = dynamic_cast<SkeletonNode*>(node)) root = skeleton;
        if (!dynamic_cast<BoneNode*>(node)) break;
    }
    return root;
}

void BoneNode::addSkin(tavik2d::Node* skin, bool display, bool hideOthers) {
    if (!skin) return;
    if (!skin->getParent()) addChild(skin);
    // A skin that belongs to another parent is ignored, its visibility included. One already under
    // this bone just has its visibility changed.
    if (skin->getParent() != this) return;
    skin->setVisible(display);
    if (display && hideOthers) displaySkin(skin, true);
}

void BoneNode::addSkin(tavik2d::Node* skin, bool display) { addSkin(skin, display, false); }

void BoneNode::displaySkin(tavik2d::Node* skin, bool hideOthers) {
    // With hideOthers, a node that is not among the skins matches nothing, so every skin ends up
    // hidden.
    for (tavik2d::Node* each : _boneSkins) {
        if (each == skin) {
            each->setVisible(true);
        } else if (hideOthers) {
            each->setVisible(false);
        }
    }
}

void BoneNode::displaySkin(const std::string& skinName, bool hideOthers) {
    for (tavik2d::Node* each : _boneSkins) {
        // Names need not be unique: each skin that bears the name is shown.
        if (each->getName() == skinName) {
            each->setVisible(true);
        } else if (hideOthers) {
            each->setVisible(false);
        }
    }
}

} // namespace timeline
} // namespace tavikstudio
