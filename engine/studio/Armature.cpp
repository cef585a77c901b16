// Armatures and their bones, display managers, skins, animation players and tweens.
#include "engine/studio/Armature.h"

#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/Bone.h"
#include "engine/studio/DisplayManager.h"
#include "engine/studio/Skin.h"

#include <cmath>
#include <new>

using tavik2d::setRetained;

namespace tavikstudio {

// ---------------------------------------------------------------------------------------------
// Armature

Armature* Armature::create() { return tavik2d::createInitialized<Armature>(); }

Armature* Armature::create(const std::string& name) {
    return tavik2d::createWith<Armature>([&](Armature* armature) { return armature->init(name); });
}

Armature* Armature::create(const std::string& name, Bone* parentBone) {
    return tavik2d::createWith<Armature>(
        [&](Armature* armature) { return armature->init(name, parentBone); });
}

Armature::~Armature() {
    for (Bone* bone : _topBoneList) bone->setArmature(nullptr);
    for (auto& entry : _boneDic) entry.second->setArmature(nullptr);
    setRetained(_animation, static_cast<ArmatureAnimation*>(nullptr));
    setRetained(_armatureData, static_cast<ArmatureData*>(nullptr));
}

bool Armature::init() { return init(""); }

bool Armature::init(const std::string& name, Bone* parentBone) {
    _parentBone = parentBone;
    return init(name);
}

bool Armature::init(const std::string& name) {
    if (!Node::init()) return false;
    for (Bone* bone : _topBoneList) removeChild(bone, true);
    _topBoneList.clear();
    _boneDic.clear();
    setAnimation(ArmatureAnimation::create(this));
    setName(name);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    ArmatureData* data = name.empty() ? nullptr : manager->getArmatureData(name);
    if (!data) {
        data = ArmatureData::create();
        if (!data) return false;
        data->name = name;
        setArmatureData(data);
        return true;
    }
    setArmatureData(data);
    if (_animation) _animation->setAnimationData(manager->getAnimationData(name));
    // Parents first, whatever order the file lists the bones in.
    std::vector<BoneData*> pending;
    for (auto& entry : data->boneDataDic) pending.push_back(entry.second);
    bool progressed = true;
    while (!pending.empty() && progressed) {
        progressed = false;
        for (auto it = pending.begin(); it != pending.end();) {
            BoneData* boneData = *it;
            if (!boneData->parentName.empty() && !getBone(boneData->parentName) &&
                data->getBoneData(boneData->parentName)) {
                ++it;
                continue;
            }
            if (Bone* bone = Bone::create(boneData->name)) {
                bone->setBoneData(boneData);
                for (DisplayData* display : boneData->displayDataList) bone->addDisplay(display, -1);
                bone->changeDisplayWithIndex(boneData->displayDataList.empty() ? -1 : 0, true);
                addBone(bone, boneData->parentName);
            }
            it = pending.erase(it);
            progressed = true;
        }
    }
    return true;
}

void Armature::addBone(Bone* bone, const std::string& parentName) {
    if (!bone || _boneDic.contains(bone->getName())) return;
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    if (parent) {
        parent->addChildBone(bone);
    } else {
        _topBoneList.pushBack(bone);
    }
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    if (!bone->getParent()) addChild(bone);
}

Bone* Armature::getBone(const std::string& name) const { return _boneDic.at(name); }

void Armature::changeBoneParent(Bone* bone, const std::string& parentName) {
    if (!bone || _boneDic.at(bone->getName()) != bone) return;
    if (Bone* old = bone->getParentBone()) {
        old->removeChildBone(bone, false);
    } else {
        _topBoneList.eraseObject(bone);
    }
    Bone* parent = parentName.empty() ? nullptr : getBone(parentName);
    if (parent && parent != bone) {
        parent->addChildBone(bone);
    } else {
        _topBoneList.pushBack(bone);
    }
}

void Armature::removeBone(Bone* bone, bool recursion) {
    if (!bone || _boneDic.at(bone->getName()) != bone) return;
    bone->retain();
    if (recursion) {
        tavik2d::Vector<Bone*> children = bone->getChildBones();
        for (Bone* child : children) removeBone(child, true);
    }
    if (Bone* parent = bone->getParentBone()) parent->removeChildBone(bone, recursion);
    _topBoneList.eraseObject(bone);
    bone->setArmature(nullptr);
    _boneDic.erase(bone->getName());
    if (bone->getParent() == this) removeChild(bone, true);
    bone->release();
}

Bone* Armature::getBoneAtPoint(float x, float y) const {
    const tavik2d::Vector<tavik2d::Node*>& children = getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        auto* bone = dynamic_cast<Bone*>(*it);
        if (bone && bone->getDisplayManager() && bone->getDisplayManager()->containPoint(x, y)) return bone;
    }
    return nullptr;
}

void Armature::update(float dt) {
    Node::update(dt);
    if (_animation) {
        ArmatureAnimation* animation = _animation;
        animation->retain();
        animation->update(dt);
        animation->release();
    }
    _armatureTransformDirty = false;
}

void Armature::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit() {
    Node::onExit();
    unscheduleUpdate();
}

void Armature::setAnimation(ArmatureAnimation* animation) { setRetained(_animation, animation); }

void Armature::setArmatureData(ArmatureData* armatureData) { setRetained(_armatureData, armatureData); }

void Armature::updateOffsetPoint() {
    const tavik2d::Rect rect = getBoundingBox();
    _offsetPoint = tavik2d::Vec2(-rect.origin.x, -rect.origin.y);
    _armatureTransformDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Bone

Bone* Bone::create(const std::string& name) {
    return tavik2d::createWith<Bone>([&](Bone* bone) { return bone->init(name); });
}

Bone::~Bone() {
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
    setRetained(_tweenData, FrameData::create());
    setRetained(_worldInfo, BaseData::create());
    setRetained(_boneData, BoneData::create());
    setRetained(_tween, Tween::create(this));
    setRetained(_displayManager, DisplayManager::create(this));
    if (_boneData) _boneData->name = name;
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
    return _displayManager ? _displayManager->getDisplayRenderNodeType() : CS_DISPLAY_MAX;
}

void Bone::addChildBone(Bone* child) {
    if (!child || child == this || child->_parentBone || _childBones.contains(child)) return;
    _childBones.pushBack(child);
    child->setParentBone(this);
}

void Bone::removeChildBone(Bone* bone, bool recursion) {
    if (!bone || !_childBones.contains(bone)) return;
    bone->retain();
    if (recursion) {
        tavik2d::Vector<Bone*> children = bone->_childBones;
        for (Bone* child : children) bone->removeChildBone(child, true);
    }
    bone->setParentBone(nullptr);
    bone->changeDisplayWithIndex(-1, false);
    _childBones.eraseObject(bone);
    bone->release();
}

void Bone::removeFromParent(bool recursion) {
    if (_parentBone) _parentBone->removeChildBone(this, recursion);
}

void Bone::setChildArmature(Armature* childArmature) {
    if (_childArmature == childArmature) return;
    if (childArmature) childArmature->setParentBone(this);
    if (_childArmature) _childArmature->setParentBone(nullptr);
    setRetained(_childArmature, childArmature);
}

void Bone::setBoneData(BoneData* boneData) {
    if (!boneData) return;
    setRetained(_boneData, boneData);
    setName(boneData->name);
    setLocalZOrder(boneData->zOrder);
}

tavik2d::Mat4 Bone::getNodeToArmatureTransform() const {
    return getNodeToParentTransform(static_cast<tavik2d::Node*>(_armature));
}

void Bone::updateColor() {
    if (!_worldInfo || !_tweenData) return;
    tavik2d::Node* display = getDisplayRenderNode();
    if (!display) return;
    display->setColor(tavik2d::Color3B(static_cast<uint8_t>(_tweenData->r), static_cast<uint8_t>(_tweenData->g),
                                       static_cast<uint8_t>(_tweenData->b)));
    display->setOpacity(static_cast<uint8_t>(_tweenData->a));
}

void Bone::updateZOrder() {
    const int zOrder = (_boneData ? _boneData->zOrder : 0) + (_tweenData ? _tweenData->zOrder : 0);
    if (zOrder != getLocalZOrder()) setLocalZOrder(zOrder);
}

void Bone::setBlendFunc(const tavik2d::BlendFunc& blendFunc) {
    if (_blendFunc == blendFunc) return;
    _blendFunc = blendFunc;
    _blendDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Display manager

DecorativeDisplay* DecorativeDisplay::create(tavik2d::Node* display, DisplayData* displayData) {
    auto* entry = new (std::nothrow) DecorativeDisplay();
    if (!entry) return nullptr;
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
    _bone = bone;
    return true;
}

void DisplayManager::insertDisplay(DecorativeDisplay* display, int index) {
    if (!display) return;
    if (index >= 0 && index < _decoDisplayList.size()) {
        _decoDisplayList.erase(index);
        _decoDisplayList.insert(index, display);
        if (index == _displayIndex) {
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
        if (!skin) skin = Skin::create();
        if (skin) {
            skin->setDisplayName(displayData->displayName);
            skin->setBone(_bone);
        }
        node = skin;
        break;
    }
    case CS_DISPLAY_ARMATURE:
        node = Armature::create(displayData->displayName, _bone);
        break;
    default:
        break;
    }
    insertDisplay(DecorativeDisplay::create(node, displayData), index);
}

void DisplayManager::addDisplay(tavik2d::Node* display, int index) {
    if (!display) return;
    DisplayData* data = nullptr;
    if (auto* skin = dynamic_cast<Skin*>(display)) {
        skin->setBone(_bone);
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
        setDisplayRenderNode(nullptr);
        _displayIndex = -1;
    } else if (index < _displayIndex) {
        --_displayIndex;
    }
    _decoDisplayList.erase(index);
}

void DisplayManager::changeDisplayWithIndex(int index, bool force) {
    if (index < -1 || index >= _decoDisplayList.size()) return;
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
        if (data && data->displayName == name) {
            changeDisplayWithIndex(static_cast<int>(i), force);
            return;
        }
    }
}

void DisplayManager::setDisplayRenderNode(tavik2d::Node* node) {
    if (_displayRenderNode == node) return;
    if (_displayRenderNode && _bone && _displayRenderNode->getParent() == _bone) {
        _bone->removeChild(_displayRenderNode, true);
    }
    setRetained(_displayRenderNode, node);
    if (node) {
        node->setVisible(_visible);
        if (_bone && !node->getParent()) _bone->addChild(node);
    }
}

int DisplayManager::getDisplayRenderNodeType() const {
    DecorativeDisplay* current = _decoDisplayList.at(_displayIndex);
    if (!current || !current->getDisplayData()) return CS_DISPLAY_MAX;
    return current->getDisplayData()->displayType;
}

void DisplayManager::setVisible(bool visible) {
    _visible = visible;
    if (_displayRenderNode) _displayRenderNode->setVisible(visible);
}

tavik2d::Size DisplayManager::getContentSize() const {
    return _displayRenderNode ? _displayRenderNode->getContentSize() : tavik2d::Size();
}

tavik2d::Rect DisplayManager::getBoundingBox() const {
    return _displayRenderNode ? _displayRenderNode->getBoundingBox() : tavik2d::Rect();
}

tavik2d::Vec2 DisplayManager::getAnchorPoint() const {
    return _displayRenderNode ? _displayRenderNode->getAnchorPoint() : tavik2d::Vec2();
}

tavik2d::Vec2 DisplayManager::getAnchorPointInPoints() const {
    return _displayRenderNode ? _displayRenderNode->getAnchorPointInPoints() : tavik2d::Vec2();
}

bool DisplayManager::containPoint(const tavik2d::Vec2& point) const {
    if (!_visible || !_displayRenderNode) return false;
    return getBoundingBox().containsPoint(point);
}

bool DisplayManager::containPoint(float x, float y) const { return containPoint(tavik2d::Vec2(x, y)); }

// ---------------------------------------------------------------------------------------------
// Skin

Skin* Skin::create() { return tavik2d::createInitialized<Skin>(); }

Skin* Skin::create(const std::string& fileName) {
    return tavik2d::createWith<Skin>([&](Skin* skin) {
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

void Skin::updateArmatureTransform() {
    _skinTransform = _bone ? _bone->getNodeToArmatureTransform() : tavik2d::Mat4::IDENTITY;
}

tavik2d::Mat4 Skin::getNodeToWorldTransformAR() const { return getNodeToWorldTransform(); }

// ---------------------------------------------------------------------------------------------
// Playback

void ProcessBase::gotoAndPlay(int frameIndex) {
    _isPlaying = true;
    _isComplete = false;
    _isPause = false;
    _curFrameIndex = frameIndex < 0 ? 0 : frameIndex;
    _currentFrame = static_cast<float>(_curFrameIndex);
}

void ProcessBase::gotoAndPause(int frameIndex) {
    gotoAndPlay(frameIndex);
    _isPause = true;
    _isPlaying = false;
}

ArmatureAnimation* ArmatureAnimation::create(Armature* armature) {
    return tavik2d::createWith<ArmatureAnimation>(
        [armature](ArmatureAnimation* animation) { return animation->init(armature); });
}

ArmatureAnimation::~ArmatureAnimation() {
    setRetained(_animationData, static_cast<AnimationData*>(nullptr));
    setRetained(_movementData, static_cast<MovementData*>(nullptr));
}

bool ArmatureAnimation::init(Armature* armature) {
    _armature = armature;
    return true;
}

void ArmatureAnimation::setAnimationData(AnimationData* data) {
    setRetained(_animationData, data);
    setRetained(_movementData, static_cast<MovementData*>(nullptr));
    _movementID.clear();
    _movementList.clear();
    _isPlaying = false;
    _isComplete = true;
}

ssize_t ArmatureAnimation::getMovementCount() const {
    return _animationData ? _animationData->getMovementCount() : 0;
}

std::string ArmatureAnimation::getCurrentMovementID() const { return _isComplete ? "" : _movementID; }

void ArmatureAnimation::startMovement(MovementData* movement, bool loop) {
    setRetained(_movementData, movement);
    _movementID = movement->name;
    _loop = loop;
    _rawDuration = movement->duration;
    ProcessBase::gotoAndPlay(0);
    movementEvent(MovementEventType::START, _movementID);
}

void ArmatureAnimation::play(const std::string& animationName, int durationTo, int loop) {
    (void)durationTo;
    MovementData* movement = _animationData ? _animationData->getMovement(animationName) : nullptr;
    if (!movement) {
        tavik2d::log("Movement %s does not exist in the armature's animation data", animationName.c_str());
        return;
    }
    _movementList.clear();
    startMovement(movement, loop < 0 ? movement->loop : loop > 0);
}

void ArmatureAnimation::playWithIndex(int animationIndex, int durationTo, int loop) {
    if (!_animationData || animationIndex < 0 ||
        static_cast<size_t>(animationIndex) >= _animationData->movementNames.size()) {
        return;
    }
    play(_animationData->movementNames[static_cast<size_t>(animationIndex)], durationTo, loop);
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& movementIndexes, int durationTo, bool loop) {
    std::vector<std::string> names;
    if (_animationData) {
        for (int index : movementIndexes) {
            if (index >= 0 && static_cast<size_t>(index) < _animationData->movementNames.size()) {
                names.push_back(_animationData->movementNames[static_cast<size_t>(index)]);
            }
        }
    }
    playWithNames(names, durationTo, loop);
}

void ArmatureAnimation::playWithNames(const std::vector<std::string>& movementNames, int durationTo, bool loop) {
    (void)durationTo;
    _movementList.clear();
    if (_animationData) {
        for (const std::string& name : movementNames) {
            if (_animationData->getMovement(name)) _movementList.push_back(name);
        }
    }
    _movementListLoop = loop;
    _movementIndex = 0;
    playNextInList();
}

void ArmatureAnimation::playNextInList() {
    if (_movementList.empty() || !_animationData) return;
    if (_movementIndex >= _movementList.size()) {
        if (!_movementListLoop) return;
        _movementIndex = 0;
    }
    MovementData* movement = _animationData->getMovement(_movementList[_movementIndex++]);
    if (movement) startMovement(movement, false);
}

void ArmatureAnimation::gotoAndPlay(int frameIndex) {
    if (!_movementData) return;
    ProcessBase::gotoAndPlay(frameIndex);
}

void ArmatureAnimation::gotoAndPause(int frameIndex) {
    if (!_movementData) return;
    ProcessBase::gotoAndPause(frameIndex);
}

void ArmatureAnimation::sendFrameEvents(int from, int to) {
    if (!_movementData || !_armature) return;
    // Copies: a listener may change the armature or the movement.
    std::vector<std::pair<std::string, tavik2d::Vector<FrameData*>>> tracks;
    for (auto& entry : _movementData->movBoneDataDic) tracks.emplace_back(entry.first, entry.second->frameList);
    for (auto& track : tracks) {
        for (FrameData* frame : track.second) {
            if (frame->strEvent.empty() || frame->frameID <= from || frame->frameID > to) continue;
            frameEvent(_armature->getBone(track.first), frame->strEvent, frame->frameID, to);
        }
    }
}

void ArmatureAnimation::update(float dt) {
    if (!_isPlaying || _isPause || !_movementData) return;
    retain();
    const int before = _curFrameIndex;
    _currentFrame += dt * 60.0f * _speedScale * _movementData->scale;
    const int duration = _rawDuration > 0 ? _rawDuration : 1;
    // A frame's worth of time summed from float steps may fall a hair short of the whole frame.
    const int now = static_cast<int>(std::floor(_currentFrame + 1e-3f));
    if (now >= duration) {
        sendFrameEvents(before, duration);
        if (_loop) {
            _currentFrame = std::fmod(_currentFrame, static_cast<float>(duration));
            _curFrameIndex = static_cast<int>(_currentFrame);
            movementEvent(MovementEventType::LOOP_COMPLETE, _movementID);
        } else {
            _curFrameIndex = duration;
            _isPlaying = false;
            _isComplete = true;
            const std::string finished = _movementID;
            movementEvent(MovementEventType::COMPLETE, finished);
            playNextInList();
        }
    } else {
        _curFrameIndex = now;
        sendFrameEvents(before, now);
    }
    release();
}

void ArmatureAnimation::setMovementEventCallFunc(MovementEventCallFunc listener) {
    MovementEventCallFunc old = std::move(_movementEventListener);
    _movementEventListener = std::move(listener);
}

void ArmatureAnimation::setFrameEventCallFunc(FrameEventCallFunc listener) {
    FrameEventCallFunc old = std::move(_frameEventListener);
    _frameEventListener = std::move(listener);
}

void ArmatureAnimation::movementEvent(MovementEventType type, const std::string& movementID) {
    if (!_movementEventListener) return;
    // The listener may replace itself or let the animation go while it runs.
    MovementEventCallFunc listener = _movementEventListener;
    Armature* armature = _armature;
    retain();
    listener(armature, type, movementID);
    release();
}

void ArmatureAnimation::frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex,
                                   int currentFrameIndex) {
    if (!_frameEventListener) return;
    FrameEventCallFunc listener = _frameEventListener;
    retain();
    listener(bone, frameEventName, originFrameIndex, currentFrameIndex);
    release();
}

Tween* Tween::create(Bone* bone) {
    return tavik2d::createWith<Tween>([bone](Tween* tween) { return tween->init(bone); });
}

Tween::~Tween() { setRetained(_movementBoneData, static_cast<MovementBoneData*>(nullptr)); }

bool Tween::init(Bone* bone) {
    _bone = bone;
    return true;
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                 int tweenEasing) {
    (void)durationTo;
    setRetained(_movementBoneData, movementBoneData);
    _rawDuration = durationTween;
    _loop = loop;
    _tweenEasing = tweenEasing;
    ProcessBase::gotoAndPlay(0);
}

void Tween::gotoAndPlay(int frameIndex) { ProcessBase::gotoAndPlay(frameIndex); }

void Tween::gotoAndPause(int frameIndex) { ProcessBase::gotoAndPause(frameIndex); }

} // namespace tavikstudio
