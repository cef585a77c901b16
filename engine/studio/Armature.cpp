// Armatures and their bones, display managers, skins, animation players and tweens.
#include "engine/studio/Armature.h"

#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/BatchNode.h"
#include "engine/studio/Bone.h"
#include "engine/studio/DisplayManager.h"
#include "engine/studio/Skin.h"
#include "engine/studio/Tween.h"

#include <algorithm>
#include <new>
#include <vector>

using tavik2d::setRetained;

namespace tavikstudio {

// ---------------------------------------------------------------------------------------------
// Armature

Armature* Armature::create() { return tavik2d::createInitialized<Armature>(); }

// An unknown name still gives an armature, one with empty data and no bones, to which bones can be
// added by hand.
Armature* Armature::create(const std::string& name) {
    return tavik2d::createWith<Armature>([&](Armature* armature) { return armature->init(name); });
}

Armature* Armature::create(const std::string& name, Bone* parentBone) {
    return tavik2d::createWith<Armature>(
        [&](Armature* armature) { return armature->init(name, parentBone); });
}

Armature::~Armature() {
    // Bones that something else retains can outlive the armature, so their pointers back to it are
    // cleared.
    for (Bone* bone : _topBoneList) bone->setArmature(nullptr);
    for (auto& entry : _boneDic) entry.second->setArmature(nullptr);
    setRetained(_animation, static_cast<ArmatureAnimation*>(nullptr));
    setRetained(_armatureData, static_cast<ArmatureData*>(nullptr));
}

bool Armature::init() { return init(""); }

bool Armature::init(const std::string& name, Bone* parentBone) {
    // The link is set first, so it is already in place while init builds the bones and the
    // armatures nested in them.
    setParentBone(parentBone);
    return init(name);
}

void Armature::setBatchNode(BatchNode* batchNode) { _batchNode = batchNode; }

void Armature::setParentBone(Bone* parentBone) { _parentBone.reset(parentBone ? parentBone->anchor() : nullptr); }

bool Armature::init(const std::string& name) {
    if (!Node::init()) return false;
    // Init can run again on the same armature: removing the top bones takes the bones below them
    // along, since those are their child nodes.
    for (Bone* bone : _topBoneList) removeChild(bone, true);
    _topBoneList.clear();
    _boneDic.clear();
    setAnimation(ArmatureAnimation::create(this));
    setName(name);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    ArmatureData* data = name.empty() ? nullptr : manager->getArmatureData(name);
    // Empty and unknown names both end here and count as success. The new record carries the name
    // but lists no bones.
    if (!data) {
        data = ArmatureData::create();
        if (!data) return false;
        data->name = name;
        setArmatureData(data);
        return true;
    }
    setArmatureData(data);
    if (_animation) _animation->setAnimationData(manager->getAnimationData(name));
    // Parents first, whatever order the records list the bones in; a bone whose parent is missing
    // or lies on a loop of parents stands at the top.
    std::vector<BoneData*> pending;
    for (const std::string& boneName : data->boneNames) {
        if (BoneData* boneData = data->getBoneData(boneName)) pending.push_back(boneData);
    }
    // Each pass builds the bones whose parent already stands. For the order hand (under arm), arm
    // (under body), body, the first pass builds body, the second arm and the third hand.
    while (!pending.empty()) {
        bool progressed = false;
        for (auto it = pending.begin(); it != pending.end();) {
            BoneData* boneData = *it;
            // Only a parent that has a record is waited for. With no record it could never appear,
            // so the bone is built now, and addBone puts it at the top when the lookup finds
            // nothing.
            if (!boneData->parentName.empty() && !getBone(boneData->parentName) &&
                data->getBoneData(boneData->parentName)) {
                ++it;
                continue;
            }
            createBone(boneData, boneData->parentName);
            it = pending.erase(it);
            progressed = true;
        }
        // A pass that built nothing means the bones left are waiting for parents that can't come
        // first. Building one at the top breaks the deadlock: if a and b name each other, a goes
        // to the top and the next pass puts b under a.
        if (progressed) continue;
        BoneData* boneData = pending.front();
        tavik2d::log("Armature %s: the bone %s lies on a loop of parent bones; it stands at the top", name.c_str(),
                     boneData->name.c_str());
        createBone(boneData, "");
        pending.erase(pending.begin());
    }
    return true;
}

void Armature::createBone(BoneData* boneData, const std::string& parentName) {
    Bone* bone = Bone::create(boneData->name);
    if (!bone) return;
    bone->setBoneData(boneData);
    // Index -1 is out of range and so appends, which keeps the displays in the order of the
    // records; frames and scripts can then refer to them by index.
    for (DisplayData* display : boneData->displayDataList) bone->addDisplay(display, -1);
    bone->changeDisplayWithIndex(boneData->displayDataList.empty() ? -1 : 0, false);
    // The bone joins the armature last, so that the blend update in addBone already finds its
    // first display.
    addBone(bone, parentName);
}

namespace {

// Makes the node a child of the parent node (keeping its actions and schedules).
void moveNode(tavik2d::Node* node, tavik2d::Node* parent) {
    if (node->getParent() == parent) return;
    // The old parent may hold the only reference, so the node is kept alive between leaving it and
    // joining the new one.
    node->retain();
    if (tavik2d::Node* old = node->getParent()) old->removeChild(node, false);
    parent->addChild(tavik2d::Node::asPart(node));
    node->release();
}

// The bones under the node in the order they draw their displays.
void bonesInDrawOrder(const tavik2d::Node* node, const Bone* owner, std::vector<Bone*>* out) {
    // Sorting a copy leaves the node's own list alone. The stable sort keeps children of equal
    // z-order in their existing order.
    std::vector<tavik2d::Node*> children(node->getChildren().begin(), node->getChildren().end());
    std::stable_sort(children.begin(), children.end(), [](tavik2d::Node* a, tavik2d::Node* b) {
        return a->getLocalZOrder() < b->getLocalZOrder();
    });
    for (tavik2d::Node* child : children) {
        if (auto* bone = dynamic_cast<Bone*>(child)) {
            // A child bone is walked with itself as the owner. The owner is listed where its own
            // display stands among its children, so some child bones can come before it and others
            // after.
            bonesInDrawOrder(bone, bone, out);
        } else if (owner && child == const_cast<Bone*>(owner)->getDisplayRenderNode()) {
            out->push_back(const_cast<Bone*>(owner));
        }
    }
}

} // namespace

void Armature::addBone(Bone* bone, const std::string& parentName) {
    // Bones are filed by name, so a second bone with a name already in use is ignored.
    if (!bone || _boneDic.contains(bone->getName())) return;
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    bone->retain();
    if (parent) parent->addChildBone(bone);
    // addChildBone can refuse without saying so, for instance when the bone already has a parent,
    // so the outcome is checked. A refused bone goes on the top list, but its node moves under the
    // armature only if no other bone is its parent.
    if (!parent || bone->getParentBone() != parent) {
        _topBoneList.pushBack(bone);
        if (!bone->getParentBone()) moveNode(bone, this);
    }
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    // Needs the armature set above, because a bone without a blend of its own takes the
    // armature's.
    bone->updateBlend();
    bone->release();
}

Bone* Armature::getBone(const std::string& name) const { return _boneDic.at(name); }

void Armature::changeBoneParent(Bone* bone, const std::string& parentName) {
    // The bone itself must be the one filed under its name; another bone that merely shares the
    // name is turned away.
    if (!bone || _boneDic.at(bone->getName()) != bone) return;
    // An empty or unknown parent name gives null here, which moves the bone to the top.
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    // A bone cannot go under itself or one of its own children.
    for (Bone* up = parent; up; up = up->getParentBone()) {
        if (up == bone) return;
    }
    bone->retain();
    // The old link has to go first, since addChildBone refuses a bone that still has a parent. The
    // reference taken above keeps the bone alive while it is in neither list.
    if (Bone* old = bone->getParentBone()) {
        old->detachChildBone(bone);
    } else {
        _topBoneList.eraseObject(bone);
    }
    if (parent) {
        parent->addChildBone(bone);
    } else {
        _topBoneList.pushBack(bone);
        moveNode(bone, this);
    }
    bone->release();
}

void Armature::removeBone(Bone* bone, bool recursion) {
    if (!bone || _boneDic.at(bone->getName()) != bone) return;
    bone->retain();
    if (recursion) {
        // Works on a copy, as each removal changes the bone's own child list. Going through
        // removeBone also takes each child out of the dictionary, which removeChildBone alone
        // doesn't do.
        tavik2d::Vector<Bone*> children = bone->getChildBones();
        for (Bone* child : children) removeBone(child, true);
    }
    if (Bone* parent = bone->getParentBone()) parent->removeChildBone(bone, recursion);
    _topBoneList.eraseObject(bone);
    bone->setArmature(nullptr);
    _boneDic.erase(bone->getName());
    // Only a top bone is still a child of the armature at this point; a bone under another bone
    // had its node removed by removeChildBone.
    if (bone->getParent() == this) removeChild(bone, true);
    bone->release();
}

// Takes the world point into the armature's space and then into each bone's. If the armature only
// shifts by (100, 50) and the bone by (20, 0), the point (130, 60) becomes (30, 10) and then (10,
// 10).
Bone* Armature::getBoneAtPoint(float x, float y) const {
    std::vector<Bone*> bones;
    bonesInDrawOrder(this, nullptr, &bones);
    // An armature squashed to nothing (a scale of 0) shows no bone anywhere.
    tavik2d::Mat4 toArmature = getNodeToWorldTransform();
    if (!toArmature.inverse()) return nullptr;
    tavik2d::Vec3 inArmature(x, y, 0);
    toArmature.transformPoint(&inArmature);
    // The list is in drawing order, so walking it backwards meets the display on top first.
    for (auto it = bones.rbegin(); it != bones.rend(); ++it) {
        Bone* bone = *it;
        if (!bone->getDisplayManager()) continue;
        // The point in the bone's space, where its display's box lies.
        tavik2d::Vec3 point(inArmature.x, inArmature.y, 0);
        bone->getNodeToArmatureTransform().getInversed().transformPoint(&point);
        if (bone->getDisplayManager()->containPoint(point.x, point.y)) return bone;
    }
    return nullptr;
}

void Armature::update(float dt) {
    // Kept across the node's update handler and the listeners that playback calls.
    const tavik2d::KeepAlive self(this);
    Node::update(dt);
    if (_animation) {
        ArmatureAnimation* animation = _animation;
        // A listener called during the update may replace the armature's animation, so the local
        // one is kept until the tweens below have used it.
        animation->retain();
        animation->update(dt);
        // Tweens that a script plays by themselves run at the animation's speed.
        const float frames = dt * animation->frameRate() * animation->getSpeedScale();
        tavik2d::Vector<Bone*> bones;
        // The bones are copied out first, so that a change to the dictionary while tweens advance
        // doesn't upset the loop.
        for (auto& entry : _boneDic) bones.pushBack(entry.second);
        for (Bone* bone : bones) {
            Tween* tween = bone->getTween();
            // A tween that the animation drives is left to the animation; advancing it here as
            // well would count the same time for it twice.
            if (tween && tween->isPlaying() && !tween->isDrivenBy(animation)) tween->advance(frames);
        }
        animation->release();
    }
    _armatureTransformDirty = false;
}

void Armature::onEnter() {
    const tavik2d::KeepAlive self(this);  // enter handlers may drop the armature's last other reference
    Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit() {
    const tavik2d::KeepAlive self(this);  // exit handlers may drop the armature's last other reference
    Node::onExit();
    unscheduleUpdate();
}

void Armature::setAnimation(ArmatureAnimation* animation) { setRetained(_animation, animation); }

void Armature::setArmatureData(ArmatureData* armatureData) { setRetained(_armatureData, armatureData); }

void Armature::setBlendFunc(const tavik2d::BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    _blendSet = true;
    // Bones that join later pick the blend up in addBone. A bone with its own blend keeps it.
    for (const auto& entry : _boneDic) entry.second->updateBlend();
}

void Armature::updateOffsetPoint() {
    const tavik2d::Rect rect = getBoundingBox();
    // The offset is the box's lower left corner negated: a box starting at (-30, -10) gives (30,
    // 10). The flag set below lasts until the end of the next update.
    _offsetPoint = tavik2d::Vec2(-rect.origin.x, -rect.origin.y);
    _armatureTransformDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Bone

Bone* Bone::create(const std::string& name) {
    return tavik2d::createWith<Bone>([&](Bone* bone) { return bone->init(name); });
}

Bone::~Bone() {
    // Child bones retained elsewhere can outlive this one and must not keep pointing to it.
    for (Bone* child : _childBones) child->setParentBone(nullptr);
    setRetained(_boneData, static_cast<BoneData*>(nullptr));
    setRetained(_childArmature, static_cast<Armature*>(nullptr));
    setRetained(_displayManager, static_cast<DisplayManager*>(nullptr));
    setRetained(_tween, static_cast<Tween*>(nullptr));
    setRetained(_tweenData, static_cast<FrameData*>(nullptr));
    setRetained(_worldInfo, static_cast<BaseData*>(nullptr));
}

bool Bone::init() { return init(""); }

bool Bone::init(const std::string& name) {
    if (!Node::init()) return false;
    setName(name);
    // A bone holds its armature's pictures: its displays and inner bones fade and tint as the
    // armature does.
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    setRetained(_tweenData, FrameData::create());
    setRetained(_worldInfo, BaseData::create());
    // A bone made by hand starts with a blank record under its own name, until setBoneData brings
    // a real one.
    setRetained(_boneData, BoneData::create());
    setRetained(_tween, Tween::create(this));
    setRetained(_displayManager, DisplayManager::create(this));
    if (_boneData) _boneData->name = name;
    // If any of these parts could not be made, the bone as a whole fails to initialise.
    return _tweenData && _worldInfo && _boneData && _tween && _displayManager;
}

void Bone::addDisplay(DisplayData* displayData, int index) {
    if (_displayManager) _displayManager->addDisplay(displayData, index);
}

void Bone::addDisplay(tavik2d::Node* display, int index) {
    if (_displayManager) _displayManager->addDisplay(display, index);
}

void Bone::removeDisplay(int index) {
    if (_displayManager) _displayManager->removeDisplay(index);
}

void Bone::changeDisplayWithIndex(int index, bool force) {
    if (_displayManager) _displayManager->changeDisplayWithIndex(index, force);
}

void Bone::changeDisplayWithName(const std::string& name, bool force) {
    if (_displayManager) _displayManager->changeDisplayWithName(name, force);
}

tavik2d::Node* Bone::getDisplayRenderNode() {
    return _displayManager ? _displayManager->getDisplayRenderNode() : nullptr;
}

int Bone::getDisplayRenderNodeType() {
    // CS_DISPLAY_MAX stands for no display type; the display manager answers the same way when
    // there is no current display data.
    return _displayManager ? _displayManager->getDisplayRenderNodeType() : CS_DISPLAY_MAX;
}

// Refuses silently when the child is null, this bone itself, already under a parent or one of this
// bone's ancestors. Callers that need to know look at the child's parent bone afterwards.
void Bone::addChildBone(Bone* child) {
    if (!child || child == this || child->_parentBone || _childBones.contains(child)) return;
    // Not under one of its own children.
    for (Bone* up = _parentBone; up; up = up->_parentBone) {
        if (up == child) return;
    }
    // The list takes the child before its node moves.
    _childBones.pushBack(child);
    child->setParentBone(this);
    moveNode(child, this);
}

void Bone::detachChildBone(Bone* child) {
    if (!child || !_childBones.contains(child)) return;
    // The pointer is cleared before the list lets go, as that may release the last reference. Only
    // the bone link ends here; the node stays where it is until the caller moves it.
    child->setParentBone(nullptr);
    _childBones.eraseObject(child);
}

void Bone::removeChildBone(Bone* bone, bool recursion) {
    if (!bone || !_childBones.contains(bone)) return;
    bone->retain();
    if (recursion) {
        // Copied because each nested call erases from the bone's own list. Without recursion the
        // children stay attached to the removed bone.
        tavik2d::Vector<Bone*> children = bone->_childBones;
        for (Bone* child : children) bone->removeChildBone(child, true);
    }
    bone->setParentBone(nullptr);
    // Showing index -1 takes the display off the bone, and with it a child armature, while the
    // bone is still alive.
    bone->changeDisplayWithIndex(-1, false);
    _childBones.eraseObject(bone);
    if (bone->getParent() == this) removeChild(bone, true);
    bone->release();
}

void Bone::setParentBone(Bone* parent) { _parentBone = parent; }

void Bone::setArmature(Armature* armature) { _armature = armature; }

void Bone::removeFromParent(bool recursion) {
    // A bone at the top has no parent bone, so the call does nothing for it.
    if (_parentBone) _parentBone->removeChildBone(this, recursion);
}

void Bone::setChildArmature(Armature* childArmature) {
    if (_childArmature == childArmature) return;
    if (childArmature) childArmature->setParentBone(this);
    // The old armature loses its link before setRetained releases it, since it may not survive
    // that.
    if (_childArmature) _childArmature->setParentBone(nullptr);
    setRetained(_childArmature, childArmature);
}

void Bone::setBoneData(BoneData* boneData) {
    if (!boneData) return;
    setRetained(_boneData, boneData);
    // The bone takes the record's name, and armatures file bones by name, so this belongs before
    // addBone, as in createBone.
    setName(boneData->name);
    applyTweenData();
}

// Combines the rest pose with the movement's offsets: positions and skews add up, scales multiply.
// A rest x of 10 and a tween x of 5 give 15; a rest scale of 2 and a tween scale of 0.5 give 1.
void Bone::applyTweenData() {
    if (!_boneData || !_tweenData) return;
    const BoneData& rest = *_boneData;
    const FrameData& tween = *_tweenData;
    setPosition(rest.x + tween.x, rest.y + tween.y);
    setScaleX(rest.scaleX * tween.scaleX);
    setScaleY(rest.scaleY * tween.scaleY);
    setRotationSkewX(rest.skewX + tween.skewX);
    setRotationSkewY(rest.skewY + tween.skewY);
    updateZOrder();
    // The rest colour tinted by the movement's.
    tavik2d::Color4B color = rest.isUseColorInfo ? rest.getColor() : tavik2d::Color4B(255, 255, 255, 255);
    if (tween.isUseColorInfo) {
        const tavik2d::Color4B by = tween.getColor();
        // Adding 127 before dividing rounds to the nearest value: 128 by 128 gives 16511 / 255, so
        // 64. White (255) leaves the other value unchanged.
        auto tint = [](uint8_t a, uint8_t b) { return static_cast<uint8_t>((a * b + 127) / 255); };
        color = tavik2d::Color4B(tint(color.r, by.r), tint(color.g, by.g), tint(color.b, by.b), tint(color.a, by.a));
    }
    // The display is touched only when the colour changes, so a colour set on it directly lasts
    // while the movement's stays the same.
    if (!(color == _tweenColor)) {
        _tweenColor = color;
        updateColor();
    }
    if (_worldInfo) {
        const tavik2d::Mat4 toArmature = getNodeToArmatureTransform();
        _worldInfo->copy(&tween);
        // Elements 12 and 13 hold the matrix's shift along x and y, which is the bone's origin in
        // the armature's space.
        _worldInfo->x = toArmature.m[12];
        _worldInfo->y = toArmature.m[13];
        _worldInfo->scaleX = getScaleX();
        _worldInfo->scaleY = getScaleY();
        _worldInfo->skewX = getRotationSkewX();
        _worldInfo->skewY = getRotationSkewY();
        // Scale and skew are gathered up the chain of parents, not read from the matrix: a scale
        // of 0.5 under a parent of 2 gives 1, and skews of 10 and 20 give 30. The result is a
        // snapshot, so a parent that moves later shows in it only after the next call.
        for (Bone* up = _parentBone; up; up = up->_parentBone) {
            _worldInfo->scaleX *= up->getScaleX();
            _worldInfo->scaleY *= up->getScaleY();
            _worldInfo->skewX += up->getRotationSkewX();
            _worldInfo->skewY += up->getRotationSkewY();
        }
    }
}

tavik2d::Mat4 Bone::getNodeToArmatureTransform() const {
    return getNodeToParentTransform(static_cast<tavik2d::Node*>(_armature));
}

void Bone::updateColor() {
    tavik2d::Node* display = getDisplayRenderNode();
    if (!display) return;
    // Overwrites the display's own colour and opacity. setDisplayRenderNode calls this too, so
    // that a newly shown display matches the movement.
    display->setColor(tavik2d::Color3B(_tweenColor.r, _tweenColor.g, _tweenColor.b));
    display->setOpacity(_tweenColor.a);
}

void Bone::updateZOrder() {
    // The movement's z-order is an offset to the rest one: 3 with -1 gives 2.
    const int zOrder = (_boneData ? _boneData->zOrder : 0) + (_tweenData ? _tweenData->zOrder : 0);
    if (zOrder != getLocalZOrder()) setLocalZOrder(zOrder);
}

void Bone::setBlendFunc(const tavik2d::BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    // updateBlend leaves this flag set, so from here on the bone's blend wins over the armature's,
    // for displays shown later as well.
    _blendDirty = true;
    updateBlend();
}

void Bone::updateBlend() {
    // Only sprites take a blend here; a nested armature or another kind of node is left as it is.
    // When neither the bone nor its armature has a blend set, the picture keeps its own.
    auto* picture = dynamic_cast<tavik2d::Sprite*>(getDisplayRenderNode());
    if (!picture) return;
    if (_blendDirty) {
        picture->setBlendFunc(_blendFunc);
    } else if (_armature && _armature->hasBlendFunc()) {
        picture->setBlendFunc(_armature->getBlendFunc());
    }
}

// ---------------------------------------------------------------------------------------------
// Display manager

namespace {

// Limits for building armature displays in addDisplay: how deep they may nest, and how many one
// outermost build may make in total.
constexpr int kMaxArmatureNesting = 8;
constexpr int kMaxArmaturesInTree = 256;

} // namespace

DecorativeDisplay* DecorativeDisplay::create(tavik2d::Node* display, DisplayData* displayData) {
    auto* entry = new (std::nothrow) DecorativeDisplay();
    if (!entry) return nullptr;
    // The node may be null. The entry then still holds its place in the list, with nothing to
    // show.
    setRetained(entry->_display, display);
    setRetained(entry->_displayData, displayData);
    entry->autorelease();
    return entry;
}

DecorativeDisplay::~DecorativeDisplay() {
    setRetained(_display, static_cast<tavik2d::Node*>(nullptr));
    setRetained(_displayData, static_cast<DisplayData*>(nullptr));
}

DisplayManager* DisplayManager::create(Bone* bone) {
    return tavik2d::createWith<DisplayManager>([bone](DisplayManager* manager) { return manager->init(bone); });
}

DisplayManager::~DisplayManager() { setRetained(_displayRenderNode, static_cast<tavik2d::Node*>(nullptr)); }

bool DisplayManager::init(Bone* bone) {
    _bone.reset(bone ? bone->anchor() : nullptr);
    return true;
}

void DisplayManager::insertDisplay(DecorativeDisplay* display, int index) {
    if (!display) return;
    // An index within the list replaces that entry; any other, such as -1 or the list's size,
    // appends.
    if (index >= 0 && index < _decoDisplayList.size()) {
        _decoDisplayList.erase(index);
        _decoDisplayList.insert(index, display);
        if (index == _displayIndex) {
            // changeDisplayWithIndex returns early for the index already shown, so it is reset
            // first; otherwise the replaced node would stay on screen.
            _displayIndex = -1;
            changeDisplayWithIndex(index, false);
        }
    } else {
        _decoDisplayList.pushBack(display);
    }
}

void DisplayManager::addDisplay(DisplayData* displayData, int index) {
    if (!displayData) return;
    tavik2d::Node* node = nullptr;
    switch (displayData->displayType) {
    case CS_DISPLAY_SPRITE: {
        // The picture the display names: a loaded sprite frame of that name, else the image file.
        const std::string& name = displayData->displayName;
        Skin* skin = nullptr;
        if (!name.empty() && tavik2d::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
            skin = Skin::createWithSpriteFrameName(name);
        } else if (!name.empty() && tavik2d::FileUtils::getInstance()->isFileExist(name)) {
            skin = Skin::create(name);
        } else if (!name.empty()) {
            tavik2d::log("Armature: no sprite frame or image \"%s\" for a display; it shows nothing", name.c_str());
        }
        // An empty skin stands in when no picture was found or loading gave nothing, so the
        // display still has a node with a place and a bone.
        if (!skin) skin = Skin::create();
        if (skin) {
            skin->setDisplayName(displayData->displayName);
            skin->setBone(bone());
            // The picture's pivot from the texture data of its name, and its place on the bone.
            const std::string textureName = name.substr(0, name.find_last_of('.'));
            ArmatureDataManager* manager = ArmatureDataManager::getInstance();
            // The key is the display name without its extension: "arm.png" looks up "arm", and a
            // name with no dot is used whole. Without texture data the anchor point stays as it
            // was.
            if (TextureData* texture = manager ? manager->getTextureData(textureName) : nullptr) {
                skin->setAnchorPoint(tavik2d::Vec2(texture->pivotX, texture->pivotY));
            }
            // Only sprite records carry a place on the bone; with any other record the skin keeps
            // its default one.
            if (auto* sprite = dynamic_cast<SpriteDisplayData*>(displayData)) {
                const BaseData& place = sprite->skinData;
                skin->setPosition(place.x, place.y);
                skin->setScaleX(place.scaleX);
                skin->setScaleY(place.scaleY);
                skin->setRotationSkewX(place.skewX);
                skin->setRotationSkewY(place.skewY);
            }
        }
        node = skin;
        break;
    }
    case CS_DISPLAY_ARMATURE: {
        // Armatures showing armatures: records may nest them in a loop, or fan out past any use.
        static int nesting = 0;
        static int builtInTree = 0;
        // Creating an armature builds its bones, which come back here for their own displays, so
        // the static counters span the whole recursion. The outermost call starts the total
        // afresh. Every manager shares the counters, so armatures have to be built on one thread.
        if (nesting == 0) builtInTree = 0;
        if (nesting >= kMaxArmatureNesting || builtInTree >= kMaxArmaturesInTree) {
            tavik2d::log("Armature: the armature display \"%s\" nests too deep or too many; it shows nothing",
                         displayData->displayName.c_str());
            // The node stays null but the entry is still added below, which keeps the indices of
            // later displays in step with the records.
            break;
        }
        ++nesting;
        ++builtInTree;
        node = Armature::create(displayData->displayName, bone());
        // Undone as soon as the nested build returns, so siblings share a depth while the total
        // keeps growing.
        --nesting;
        break;
    }
    default:
        break;
    }
    insertDisplay(DecorativeDisplay::create(node, displayData), index);
}

// Makes a record to go with a node added by hand, so that its type can be asked for and a skin or
// armature can be found by name. Any other node gets a plain record, and no name is set on it
// here.
void DisplayManager::addDisplay(tavik2d::Node* display, int index) {
    if (!display) return;
    DisplayData* data = nullptr;
    if (auto* skin = dynamic_cast<Skin*>(display)) {
        skin->setBone(bone());
        data = SpriteDisplayData::create();
        if (data) data->displayName = skin->getDisplayName();
    } else if (auto* armature = dynamic_cast<Armature*>(display)) {
        data = ArmatureDisplayData::create();
        if (data) data->displayName = armature->getName();
    } else {
        data = DisplayData::create();
    }
    insertDisplay(DecorativeDisplay::create(display, data), index);
}

void DisplayManager::removeDisplay(int index) {
    if (index < 0 || index >= _decoDisplayList.size()) return;
    if (index == _displayIndex) {
        // The display leaves the screen before its entry is erased.
        setDisplayRenderNode(nullptr);
        _displayIndex = -1;
    } else if (index < _displayIndex) {
        // Entries after the erased one move down, so the index follows: with 2 shown, removing 0
        // makes it 1. The node on screen is the same, so nothing is redrawn.
        --_displayIndex;
    }
    _decoDisplayList.erase(index);
}

void DisplayManager::changeDisplayWithIndex(int index, bool force) {
    // -1 is valid and means show nothing. Any other index outside the list is ignored, and the
    // current display stays.
    if (index < -1 || index >= _decoDisplayList.size()) return;
    // Stored before the early return, so asking again for the current index can still change the
    // force setting.
    _forceChangeDisplay = force;
    if (index == _displayIndex) return;
    _displayIndex = index;
    if (index == -1) {
        setDisplayRenderNode(nullptr);
        return;
    }
    setDisplayRenderNode(_decoDisplayList.at(index)->getDisplay());
}

void DisplayManager::changeDisplayWithName(const std::string& name, bool force) {
    for (ssize_t i = 0; i < _decoDisplayList.size(); ++i) {
        DisplayData* data = _decoDisplayList.at(i)->getDisplayData();
        // The first entry with the name wins. If none has it, the current display stays.
        if (data && data->displayName == name) {
            changeDisplayWithIndex(static_cast<int>(i), force);
            return;
        }
    }
}

void DisplayManager::setDisplayRenderNode(tavik2d::Node* node) {
    if (_displayRenderNode == node) return;
    Bone* owner = bone();
    // The armature a bone shows is its child armature, which the movements' frames drive; one
    // that goes off screen stops being it.
    if (owner) {
        auto* shown = dynamic_cast<Armature*>(node);
        auto* hidden = dynamic_cast<Armature*>(_displayRenderNode);
        if (shown) {
            owner->setChildArmature(shown);
        } else if (hidden && owner->getChildArmature() == hidden) {
            owner->setChildArmature(nullptr);
        }
        // setChildArmature has just cleared the hidden armature's parent bone, so this has to come
        // after it to restore the link.
        if (hidden && hidden != shown) hidden->setParentBone(owner);  // still one of its displays
    }
    // The node is removed only if this bone is its parent; one that has since moved elsewhere is
    // left there. _displayRenderNode still holds its own reference until setRetained below.
    if (_displayRenderNode && owner && _displayRenderNode->getParent() == owner) {
        owner->removeChild(_displayRenderNode, true);
    }
    setRetained(_displayRenderNode, node);
    if (node) {
        // Visibility belongs to the manager, so a display swapped in while the bone is hidden
        // stays hidden.
        node->setVisible(_visible);
        // A node that already has a parent is left under it.
        if (owner && !node->getParent()) owner->addChild(tavik2d::Node::asPart(node));
        // A display shown during a movement takes the colour the movement gave the bone.
        if (owner && !(owner->tweenColor() == tavik2d::Color4B(255, 255, 255, 255))) owner->updateColor();
        if (owner) owner->updateBlend();
    }
}

int DisplayManager::getDisplayRenderNodeType() const {
    DecorativeDisplay* current = _decoDisplayList.at(_displayIndex);
    if (!current || !current->getDisplayData()) return CS_DISPLAY_MAX;
    return current->getDisplayData()->displayType;
}

void DisplayManager::setVisible(bool visible) {
    // The flag is kept even with nothing shown, for displays that come later and for containPoint.
    _visible = visible;
    if (_displayRenderNode) _displayRenderNode->setVisible(visible);
}

tavik2d::Size DisplayManager::getContentSize() const {
    return _displayRenderNode ? _displayRenderNode->getContentSize() : tavik2d::Size();
}

tavik2d::Rect DisplayManager::getBoundingBox() const {
    // The box is in the space of the node's parent, normally the bone, which is why getBoneAtPoint
    // converts its point to the bone's space first.
    return _displayRenderNode ? _displayRenderNode->getBoundingBox() : tavik2d::Rect();
}

tavik2d::Vec2 DisplayManager::getAnchorPoint() const {
    return _displayRenderNode ? _displayRenderNode->getAnchorPoint() : tavik2d::Vec2();
}

tavik2d::Vec2 DisplayManager::getAnchorPointInPoints() const {
    return _displayRenderNode ? _displayRenderNode->getAnchorPointInPoints() : tavik2d::Vec2();
}

bool DisplayManager::containPoint(const tavik2d::Vec2& point) const {
    // A hidden or missing display is never hit. Otherwise the whole box counts, including
    // transparent parts of the picture.
    if (!_visible || !_displayRenderNode) return false;
    return getBoundingBox().containsPoint(point);
}

bool DisplayManager::containPoint(float x, float y) const { return containPoint(tavik2d::Vec2(x, y)); }

// ---------------------------------------------------------------------------------------------
// Skin

Skin* Skin::create() { return tavik2d::createInitialized<Skin>(); }

Skin* Skin::create(const std::string& fileName) {
    return tavik2d::createWith<Skin>([&](Skin* skin) {
        // The name is kept on the skin because addDisplay reads it back for the record when the
        // skin is added as a node.
        skin->_displayName = fileName;
        return skin->initWithFile(fileName);
    });
}

Skin* Skin::createWithSpriteFrameName(const std::string& spriteFrameName) {
    return tavik2d::createWith<Skin>([&](Skin* skin) {
        skin->_displayName = spriteFrameName;
        return skin->initWithSpriteFrameName(spriteFrameName);
    });
}

// The link goes through the bone's anchor, and a null bone clears it.
void Skin::setBone(Bone* bone) { _bone.reset(bone ? bone->anchor() : nullptr); }

tavik2d::Mat4 Skin::getNodeToWorldTransformAR() const { return getNodeToWorldTransform(); }

} // namespace tavikstudio
