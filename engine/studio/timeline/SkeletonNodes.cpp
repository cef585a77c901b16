// Bone nodes and skeletons: the bone tree, skins shown and hidden, skin groups.
#include "engine/studio/timeline/SkeletonNodes.h"

#include <functional>

namespace tavikstudio {
namespace timeline {

// Keeps two lists beside a node's ordinary children: child bones and skins, a skin being any child
// that is not a bone. Both addChild forms end in adopt and removeChild undoes it, so the lists
// follow the tree. Tree walks, skin display and bounds read those lists rather than the children.
// The skeleton adds lookups by name on top of getAllSubBones, and skin groups that end in
// displaySkin.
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
    // Node::addChild has run by now, so a child with another parent was not taken and must stay
    // out of the lists.
    if (!child || child->getParent() != this) return;
    if (auto* bone = dynamic_cast<BoneNode*>(child)) {
        if (!_childBones.contains(bone)) _childBones.pushBack(bone);
    } else if (!_boneSkins.contains(child)) {
        _boneSkins.pushBack(child);
    }
}

void BoneNode::addChild(tavik2d::Node* child, int localZOrder, const std::string& name) {
    Node::addChild(child, localZOrder, name);
    adopt(child);
}

void BoneNode::addChild(tavik2d::Node* child, int localZOrder, int tag) {
    Node::addChild(child, localZOrder, tag);
    adopt(child);
}

void BoneNode::removeChild(tavik2d::Node* child, bool cleanup) {
    // Only a child of this bone leaves the lists, and before Node::removeChild runs, while its
    // parent link can still be tested.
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
    // Parents come before their children, and a whole branch before the next sibling; the starting
    // bone is left out.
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
        // The first box replaces the default rect instead of joining it; with no visible skin the
        // default rect is returned.
        rect = first ? box : rect.unionWithRect(box);
        first = false;
    }
    return rect;
}

SkeletonNode* BoneNode::getRootSkeletonNode() const {
    SkeletonNode* root = nullptr;
    for (tavik2d::Node* node = const_cast<BoneNode*>(this); node; node = node->getParent()) {
        // Later finds overwrite earlier ones, so the outermost skeleton wins: from a bone in
        // skeleton B under skeleton A the result is A, but a plain node between the two ends the
        // climb with B.
        if (auto* skeleton = dynamic_cast<SkeletonNode*>(node)) root = skeleton;
        if (!dynamic_cast<BoneNode*>(node)) break;
    }
    return root;
}

void BoneNode::addSkin(tavik2d::Node* skin, bool display, bool hideOthers) {
    if (!skin) return;
    if (!skin->getParent()) addChild(skin);
    // A skin that hangs under another parent is left as it is, not moved.
    if (skin->getParent() != this) return;
    skin->setVisible(display);
    if (display && hideOthers) displaySkin(skin, true);
}

void BoneNode::addSkin(tavik2d::Node* skin, bool display) { addSkin(skin, display, false); }

void BoneNode::displaySkin(tavik2d::Node* skin, bool hideOthers) {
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
        // Names need not be unique: all skins with this name show together.
        if (each->getName() == skinName) {
            each->setVisible(true);
        } else if (hideOthers) {
            each->setVisible(false);
        }
    }
}

BoneNode* SkeletonNode::getBoneNode(const std::string& boneName) {
    for (BoneNode* bone : getAllSubBones()) {
        if (bone->getName() == boneName) return bone;
    }
    return nullptr;
}

tavik2d::Map<std::string, BoneNode*> SkeletonNode::getAllSubBonesMap() const {
    tavik2d::Map<std::string, BoneNode*> bones;
    for (BoneNode* bone : getAllSubBones()) bones.insert(bone->getName(), bone);
    return bones;
}

void SkeletonNode::addSkinGroup(std::string groupName, std::map<std::string, std::string> boneSkinNameMap) {
    // A group already stored under this name is replaced whole, not merged.
    _skinGroupMap[std::move(groupName)] = std::move(boneSkinNameMap);
}

void SkeletonNode::changeSkins(const std::string& skinGroupName) {
    auto it = _skinGroupMap.find(skinGroupName);
    if (it == _skinGroupMap.end()) return;
    const std::map<std::string, std::string> group = it->second;  // a skin change may add groups
    changeSkins(group);
}

void SkeletonNode::changeSkins(const std::map<std::string, std::string>& boneSkinNameMap) {
    for (const auto& entry : boneSkinNameMap) {
        // Passing true hides the bone's other skins, so a skin name it does not have leaves none
        // showing; bones outside the map keep theirs.
        if (BoneNode* bone = getBoneNode(entry.first)) bone->displaySkin(entry.second, true);
    }
}

} // namespace timeline
} // namespace tavikstudio
