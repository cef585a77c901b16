// The legacy action system: frames making interval actions, action objects advancing their
// time, and the manager that finds them by file and name.
#include "engine/studio/LegacyActions.h"

#include "engine/actions/InstantActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/RetainedSlot.h"

#include <algorithm>
#include <cstring>

namespace tavikstudio {

// ---------------------------------------------------------------------------------------------
// Frames

tavik2d::ActionInterval* ActionFrame::getAction(float duration) {
    (void)duration;
    return nullptr;
}

tavik2d::ActionInterval* ActionFrame::getAction(float duration, ActionFrame* srcFrame) {
    (void)srcFrame;
    return getAction(duration);
}

tavik2d::ActionInterval* ActionMoveFrame::getAction(float duration) {
    return tavik2d::MoveTo::create(duration, _position);
}

tavik2d::ActionInterval* ActionScaleFrame::getAction(float duration) {
    return tavik2d::ScaleTo::create(duration, _scaleX, _scaleY);
}

tavik2d::ActionInterval* ActionRotationFrame::getAction(float duration) {
    return tavik2d::RotateTo::create(duration, _rotation);
}

tavik2d::ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* srcFrame) {
    auto* from = dynamic_cast<ActionRotationFrame*>(srcFrame);
    if (!from) return getAction(duration);
    return tavik2d::RotateBy::create(duration, _rotation - from->_rotation);
}

tavik2d::ActionInterval* ActionFadeFrame::getAction(float duration) {
    return tavik2d::FadeTo::create(duration, static_cast<uint8_t>(std::min(255, std::max(0, _opacity))));
}

tavik2d::ActionInterval* ActionTintFrame::getAction(float duration) {
    return tavik2d::TintTo::create(duration, _color);
}

// ---------------------------------------------------------------------------------------------
// Action objects

ActionObject::~ActionObject() { tavik2d::setRetained(_callback, static_cast<tavik2d::CallFunc*>(nullptr)); }

float ActionObject::getTotalTime() const {
    int last = 0;
    for (ActionNode* node : _actionNodes) {
        for (ActionFrame* frame : node->getFrames()) last = std::max(last, frame->getFrameIndex());
    }
    return static_cast<float>(last) * _unitTime;
}

void ActionObject::addActionNode(ActionNode* node) { _actionNodes.pushBack(node); }

void ActionObject::removeActionNode(ActionNode* node) {
    if (node) _actionNodes.eraseObject(node);
}

void ActionObject::play() { play(nullptr); }

void ActionObject::play(tavik2d::CallFunc* func) {
    tavik2d::setRetained(_callback, func);
    _currentTime = 0;
    _playing = true;
}

void ActionObject::stop() {
    _playing = false;
    tavik2d::setRetained(_callback, static_cast<tavik2d::CallFunc*>(nullptr));
}

void ActionObject::simulationActionUpdate(float dt) {
    if (!_playing) return;
    _currentTime += dt;
    const float total = getTotalTime();
    if (_currentTime < total) return;
    if (_loop && total > 0) {
        _currentTime = 0;
        return;
    }
    _playing = false;
    tavik2d::CallFunc* done = _callback;
    _callback = nullptr;
    retain();  // the function may let the action go
    if (done) {
        done->execute();
        done->release();
    }
    release();
}

void ActionObject::updateToFrameByTime(float time) { _currentTime = time; }

// ---------------------------------------------------------------------------------------------
// Manager

namespace {
ActionManagerEx* sharedActionManager = nullptr;
} // namespace

ActionManagerEx* ActionManagerEx::getInstance() {
    if (!sharedActionManager) sharedActionManager = new (std::nothrow) ActionManagerEx();
    return sharedActionManager;
}

void ActionManagerEx::destroyInstance() {
    ActionManagerEx* manager = sharedActionManager;
    sharedActionManager = nullptr;
    tavik2d::safeRelease(manager);
}

void ActionManagerEx::addActionObject(const std::string& jsonName, ActionObject* action) {
    _actionDic[jsonName].pushBack(action);
}

ActionObject* ActionManagerEx::getActionByName(const char* jsonName, const char* actionName) {
    if (!jsonName || !actionName) return nullptr;
    auto it = _actionDic.find(jsonName);
    if (it == _actionDic.end()) return nullptr;
    for (ActionObject* action : it->second) {
        if (std::strcmp(action->getName(), actionName) == 0) return action;
    }
    return nullptr;
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName) {
    return playActionByName(jsonName, actionName, nullptr);
}

ActionObject* ActionManagerEx::playActionByName(const char* jsonName, const char* actionName,
                                                tavik2d::CallFunc* func) {
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action) action->play(func);
    return action;
}

ActionObject* ActionManagerEx::stopActionByName(const char* jsonName, const char* actionName) {
    ActionObject* action = getActionByName(jsonName, actionName);
    if (action) action->stop();
    return action;
}

void ActionManagerEx::releaseActions() {
    for (auto& entry : _actionDic) {
        for (ActionObject* action : entry.second) action->stop();
    }
    _actionDic.clear();
}

} // namespace tavikstudio
