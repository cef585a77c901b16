// The legacy action system: frames making eased interval actions, action nodes running them on
// their widgets, action objects playing their nodes over time, and the manager that reads them
// from UI files and finds them by file and name.
#include "engine/studio/LegacyActions.h"

#include "engine/2d/Node.h"
#include "engine/actions/EaseActions.h"
#include "engine/actions/Easing.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Stage.h"
#include "engine/studio/NodeReader.h"
#include "engine/ui/Widget.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavikstudio {

namespace {

// Eases its inner action by a curve of the easing table.
class FrameEase : public tavik2d::ActionEase {
public:
    static FrameEase* create(tavik2d::ActionInterval* action, tavik2d::EaseCurve curve, std::vector<float> params) {
        return tavik2d::createWith<FrameEase>([&](FrameEase* ease) {
            ease->_curve = curve;
            ease->_params = std::move(params);
            return ease->initWithAction(action);
        });
    }
    // The copy gets its own clone of the inner action, so the two eases never drive the same one.
    FrameEase* clone() const override {
        tavik2d::ActionInterval* inner = _inner ? _inner->clone() : nullptr;
        return inner ? create(inner, _curve, _params) : nullptr;
    }
    float ease(float t) const override { return tavik2d::easeCurve(_curve, t, _params.data(), _params.size()); }

private:
    tavik2d::EaseCurve _curve = tavik2d::EaseCurve::Linear;
    std::vector<float> _params;
};

// Frame indices in files beyond this are taken as this.
constexpr int kMaxFrameIndex = 1 << 20;

} // namespace

// ---------------------------------------------------------------------------------------------
// Frames

tavik2d::ActionInterval* ActionFrame::eased(tavik2d::ActionInterval* action) const {
    // Easing type 0 and numbers that are no file curve leave the action as it is. A null action
    // passes through, so callers can hand over the result of a create call unchecked.
    if (!action || _easingType == 0 || !tavik2d::isFileEaseCurve(_easingType)) return action;
    std::vector<float> params;
    for (float p : _parameter) {
        // Parameters that are not finite are left out, and those behind them move up.
        if (std::isfinite(p)) params.push_back(p);
    }
    tavik2d::ActionInterval* easedAction = FrameEase::create(action, static_cast<tavik2d::EaseCurve>(_easingType), params);
    // If the wrapper cannot be made, the plain action still brings the node to the frame's state,
    // only without easing.
    return easedAction ? easedAction : action;
}

// The base frame has no state to reach; makeAction leaves out frames that return null.
tavik2d::ActionInterval* ActionFrame::getAction(float duration) {
    (void)duration;
    return nullptr;
}

tavik2d::ActionInterval* ActionFrame::getAction(float duration, ActionFrame* srcFrame) {
    (void)srcFrame;
    // By default the source frame does not matter, since the action only needs the target state.
    // Rotation overrides this because it works with the difference between two frames.
    return getAction(duration);
}

tavik2d::ActionInterval* ActionMoveFrame::getAction(float duration) {
    return eased(tavik2d::MoveTo::create(duration, _position));
}

tavik2d::ActionInterval* ActionScaleFrame::getAction(float duration) {
    return eased(tavik2d::ScaleTo::create(duration, _scaleX, _scaleY));
}

tavik2d::ActionInterval* ActionRotationFrame::getAction(float duration) {
    return eased(tavik2d::RotateTo::create(duration, _rotation));
}

tavik2d::ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* srcFrame) {
    auto* from = dynamic_cast<ActionRotationFrame*>(srcFrame);
    if (!from) return getAction(duration);
    // Turning by the difference keeps the direction and full turns the frames describe: 0 to 720
    // turns by 720 degrees, and 350 to 10 turns back by 340.
    return eased(tavik2d::RotateBy::create(duration, _rotation - from->_rotation));
}

tavik2d::ActionInterval* ActionFadeFrame::getAction(float duration) {
    // Clamped before the cast, which would otherwise wrap: 300 would become 44.
    return eased(tavik2d::FadeTo::create(duration, static_cast<uint8_t>(std::min(255, std::max(0, _opacity)))));
}

tavik2d::ActionInterval* ActionTintFrame::getAction(float duration) {
    return eased(tavik2d::TintTo::create(duration, _color));
}

// ---------------------------------------------------------------------------------------------
// Action nodes

ActionNode::~ActionNode() {
    // Has to come before the node is let go, because stopAction stops the action through _object.
    stopAction();
    tavik2d::setRetained(_object, static_cast<tavik2d::Node*>(nullptr));
}

void ActionNode::setObject(tavik2d::Node* node) {
    if (node == _object) return;
    // The old node must stop the action while _object still points to it. Setting the same node
    // again returns above and leaves a running action alone.
    stopAction();
    tavik2d::setRetained(_object, node);
}

int ActionNode::getLastFrameIndex() const {
    int last = 0;
    for (ActionFrame* frame : _frames) last = std::max(last, frame->getFrameIndex());
    return last;
}

// Builds one sequence for each kind of frame and runs the sequences side by side, so moves and
// fades keep their own timing. Move frames at 5, 10 and 30 with a unit time of 0.1 give a delay of
// 0.5 s, an immediate move to the first position, then steps of 0.5 s and 2 s. The result is null
// when no frame yields an action.
tavik2d::ActionInterval* ActionNode::makeAction(float unitTime) const {
    tavik2d::Vector<tavik2d::FiniteTimeAction*> kinds;
    for (int type = kKeyframeMove; type < kKeyframeMax; ++type) {
        std::vector<ActionFrame*> frames;
        for (ActionFrame* frame : _frames) {
            if (frame->getFrameType() == type) frames.push_back(frame);
        }
        if (frames.empty()) continue;
        // The stable sort keeps frames with equal indices in the order they were added. The span
        // between them is 0, so the one added last determines the state from there on.
        std::stable_sort(frames.begin(), frames.end(),
                         [](ActionFrame* a, ActionFrame* b) { return a->getFrameIndex() < b->getFrameIndex(); });
        tavik2d::Vector<tavik2d::FiniteTimeAction*> steps;
        // The first frame's state holds from its time on; each later frame is reached from the one
        // before over the time between them.
        const int first = std::max(0, frames.front()->getFrameIndex());
        if (first > 0) steps.pushBack(tavik2d::DelayTime::create(static_cast<float>(first) * unitTime));
        if (tavik2d::ActionInterval* start = frames.front()->getAction(0)) steps.pushBack(start);
        for (size_t i = 1; i < frames.size(); ++i) {
            const int span = std::max(0, frames[i]->getFrameIndex() - frames[i - 1]->getFrameIndex());
            if (tavik2d::ActionInterval* step = frames[i]->getAction(static_cast<float>(span) * unitTime, frames[i - 1])) {
                steps.pushBack(step);
            }
        }
        if (steps.empty()) continue;
        if (tavik2d::Sequence* sequence = tavik2d::Sequence::create(steps)) kinds.pushBack(sequence);
    }
    if (kinds.empty()) return nullptr;
    return tavik2d::Spawn::create(kinds);
}

// Builds the action anew at each call, so changes to frames or unit time take effect at the next
// play. Without a node or usable frames nothing runs, and isActionDone() then reports true, so
// such a node does not hold up its action object.
void ActionNode::playAction(float unitTime, float fromTime) {
    stopAction();
    if (!_object) return;
    tavik2d::ActionInterval* action = makeAction(unitTime);
    if (!action) return;
    // The own reference lets isActionDone and stopAction still ask the action after the node has
    // finished with it.
    tavik2d::setRetained(_running, static_cast<tavik2d::Action*>(action));
    _object->runAction(action);
    if (fromTime > 0 && std::isfinite(fromTime)) {
        // The first step starts the action at its beginning; the second goes on to the time.
        action->step(0);
        action->step(fromTime);
    }
}

void ActionNode::stopAction() {
    if (!_running) return;
    tavik2d::Action* running = _running;
    // Cleared before the node is told to stop, so a nested call returns at once and the reference
    // is released only once.
    _running = nullptr;
    // An action without a target is no longer running on the node, so only the reference is
    // dropped.
    if (_object && running->getTarget()) _object->stopAction(running);
    running->release();
}

bool ActionNode::isActionDone() const { return !_running || _running->isDone(); }

// Poses the node at a time without leaving an action running: the action is started, updated once
// and stopped within this call. At time 1.5 of a 3 s action the update gets 0.5; times before the
// start or after the end are held at 0 and 1.
void ActionNode::updateToTime(float unitTime, float time) {
    stopAction();
    if (!_object) return;
    tavik2d::ActionInterval* action = makeAction(unitTime);
    if (!action) return;
    action->retain();
    action->startWithTarget(_object);
    const float duration = action->getDuration();
    // With a duration of 0, as for a single frame at index 0, the end state is applied and the
    // division is avoided.
    action->update(duration > 0 ? std::clamp(time / duration, 0.f, 1.f) : 1.f);
    action->stop();
    action->release();
}

// ---------------------------------------------------------------------------------------------
// Action objects

ActionObject::~ActionObject() {
    // The scheduled function holds a bare pointer to this object, so it must be removed before the
    // object goes.
    schedule(false);
    // Others may still hold the action nodes, whose actions would otherwise run on.
    for (ActionNode* node : _actionNodes) node->stopAction();
    tavik2d::setRetained(_callback, static_cast<tavik2d::CallFunc*>(nullptr));
}

void ActionObject::setUnitTime(float time) {
    // A negative or non-finite time is ignored and the previous unit time stays. Zero is accepted
    // and makes the total time 0.
    if (std::isfinite(time) && time >= 0) _unitTime = time;
}

// The highest frame index of all nodes times the unit time: index 30 at 0.1 gives 3 s.
float ActionObject::getTotalTime() const {
    int last = 0;
    for (ActionNode* node : _actionNodes) last = std::max(last, node->getLastFrameIndex());
    return static_cast<float>(last) * _unitTime;
}

void ActionObject::addActionNode(ActionNode* node) {
    // A node is held once, as a second entry would start its action twice. One added during play
    // starts with the next play or loop.
    if (node && !_actionNodes.contains(node)) _actionNodes.pushBack(node);
}

void ActionObject::removeActionNode(ActionNode* node) {
    if (!node || !_actionNodes.contains(node)) return;
    // Stopped first, because erasing may drop the last reference to the node.
    node->stopAction();
    _actionNodes.eraseObject(node);
}

void ActionObject::schedule(bool on) {
    tavik2d::Scheduler* scheduler = tavik2d::Stage::get()->getScheduler();
    if (!scheduler) return;
    if (on) {
        // The key and this object together identify the entry, so the unschedule call below must
        // use the same pair.
        scheduler->schedule([this](float dt) { simulationActionUpdate(dt); }, this, 0, false, "legacyAction");
    } else {
        scheduler->unschedule("legacyAction", this);
    }
}

void ActionObject::play() { play(nullptr); }

// Starts from time 0 even when already playing. The function replaces an earlier one, which is
// then not called; play() passes null and so drops it.
void ActionObject::play(tavik2d::CallFunc* func) {
    tavik2d::setRetained(_callback, func);
    _currentTime = 0;
    _playing = true;
    for (ActionNode* node : _actionNodes) node->playAction(_unitTime);
    schedule(true);
}

// The nodes' actions are dropped, not frozen. The time and the function are kept, but a following
// play() starts at time 0 and sets its own function.
void ActionObject::pause() {
    _playing = false;
    schedule(false);
    for (ActionNode* node : _actionNodes) node->stopAction();
}

// Unlike pause, this also lets the function go, so stopping an action does not call it.
void ActionObject::stop() {
    pause();
    tavik2d::setRetained(_callback, static_cast<tavik2d::CallFunc*>(nullptr));
}

// The end is decided by the nodes, not by _currentTime: the action is over once every node reports
// its action done.
void ActionObject::simulationActionUpdate(float dt) {
    if (!_playing) return;
    if (std::isfinite(dt) && dt > 0) _currentTime += dt;
    for (ActionNode* node : _actionNodes) {
        if (!node->isActionDone()) return;
    }
    // A looping action starts over here and does not reach the function below. One with total time
    // 0 would restart at every update, so it ends like an action without a loop.
    if (_loop && getTotalTime() > 0) {
        _currentTime = 0;
        for (ActionNode* node : _actionNodes) node->playAction(_unitTime);
        return;
    }
    _playing = false;
    schedule(false);
    // The function is taken out of the member, with playing and scheduling already off, before it
    // is called. It may therefore play this action again with a new function, and nothing below
    // undoes that.
    tavik2d::CallFunc* done = _callback;
    _callback = nullptr;
    retain();  // the function may let the action go
    if (done) {
        done->execute();
        done->release();
    }
    // The object may be gone after this, so no member is used past it.
    release();
}

// While playing, each node's action is restarted and moved on to the time; otherwise the nodes are
// only posed there and nothing keeps running.
void ActionObject::setCurrentTime(float time) {
    if (!std::isfinite(time)) return;
    if (!_playing) {
        updateToFrameByTime(time);
        return;
    }
    _currentTime = time;
    for (ActionNode* node : _actionNodes) node->playAction(_unitTime, time);
}

void ActionObject::updateToFrameByTime(float time) {
    if (!std::isfinite(time)) return;
    _currentTime = time;
    for (ActionNode* node : _actionNodes) node->updateToTime(_unitTime, time);
}

// ---------------------------------------------------------------------------------------------
// Manager

namespace {

ActionManagerEx* sharedActionManager = nullptr;

// The name a UI file's actions are filed under: the file's name without its folder.
std::string fileKey(const char* jsonName) {
    // "ui/main.json" and "main.json" both give "main.json", so callers may pass either form, and
    // files of the same name in different folders share one key. Null gives an empty key.
    const std::string path = jsonName ? jsonName : "";
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
    // Accepting any value here lets the helpers below fall back to their defaults when an entry is
    // not an object.
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(name);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

float number(const rapidjson::Value& object, const char* name, float otherwise) {
    const rapidjson::Value* v = member(object, name);
    if (!v || !v->IsNumber()) return otherwise;
    const float value = static_cast<float>(v->GetDouble());
    // Tested after narrowing, because a number such as 1e300 is finite as a double but does not
    // fit a float.
    return std::isfinite(value) ? value : otherwise;
}

std::string text(const rapidjson::Value& object, const char* name) {
    const rapidjson::Value* v = member(object, name);
    return v && v->IsString() ? v->GetString() : "";
}

// A frame of a UI file's action: {"frame", "type", the kind's values, "easing", "easingParams"}.
ActionFrame* readFrame(const rapidjson::Value& json) {
    const std::string type = text(json, "type");
    ActionFrame* frame = nullptr;
    if (type == "move") {
        auto* f = ActionMoveFrame::create();
        f->setPosition(tavik2d::Vec2(number(json, "x", 0), number(json, "y", 0)));
        frame = f;
    } else if (type == "scale") {
        auto* f = ActionScaleFrame::create();
        f->setScaleX(number(json, "scaleX", 1));
        f->setScaleY(number(json, "scaleY", 1));
        frame = f;
    } else if (type == "rotation") {
        auto* f = ActionRotationFrame::create();
        f->setRotation(number(json, "rotation", 0));
        frame = f;
    } else if (type == "fade") {
        auto* f = ActionFadeFrame::create();
        f->setOpacity(std::clamp(tavik2d::saturatingCast<int>(number(json, "opacity", 255)), 0, 255));
        frame = f;
    } else if (type == "tint") {
        auto* f = ActionTintFrame::create();
        // Without a colour the tint is white, but a channel missing from a given colour counts as
        // 0: only "r" at 255 gives pure red.
        tavik2d::Color3B colour(255, 255, 255);
        if (const rapidjson::Value* c = member(json, "color")) {
            auto channel = [&](const char* name) {
                return static_cast<uint8_t>(std::clamp(tavik2d::saturatingCast<int>(number(*c, name, 0)), 0, 255));
            };
            colour = tavik2d::Color3B(channel("r"), channel("g"), channel("b"));
        }
        f->setColor(colour);
        frame = f;
    }
    // A missing or unknown type gives no frame, and readActions skips it.
    if (!frame) return nullptr;
    // The limits keep the index between 0 and 1048576, so differences between frames cannot
    // overflow.
    frame->setFrameIndex(std::clamp(tavik2d::saturatingCast<int>(number(json, "frame", 0)), 0, kMaxFrameIndex));
    const int easing = tavik2d::saturatingCast<int>(number(json, "easing", 0));
    // An unknown curve number becomes 0, which eased() treats as no easing.
    frame->setEasingType(tavik2d::isFileEaseCurve(easing) ? easing : 0);
    if (const rapidjson::Value* params = member(json, "easingParams")) {
        std::vector<float> values;
        if (params->IsArray()) {
            for (const auto& p : params->GetArray()) {
                // Takes the first four numbers and passes over entries of other types.
                if (p.IsNumber() && values.size() < 4) values.push_back(static_cast<float>(p.GetDouble()));
            }
        }
        frame->setEasingParameter(values);
    }
    return frame;
}

} // namespace

ActionManagerEx* ActionManagerEx::getInstance() {
    if (!sharedActionManager) sharedActionManager = new (std::nothrow) ActionManagerEx();
    return sharedActionManager;
}

void ActionManagerEx::destroyInstance() {
    ActionManagerEx* manager = sharedActionManager;
    // Cleared before the release, so code run by the manager's destruction does not reach it
    // through the shared pointer.
    sharedActionManager = nullptr;
    tavik2d::safeRelease(manager);
}

void ActionManagerEx::addActionObject(const std::string& jsonName, ActionObject* action) {
    // Actions of the same name are all kept, but getActionByName finds the one added first.
    if (action) _actionDic[fileKey(jsonName.c_str())].pushBack(action);
}

// Reading a file again replaces the actions filed under its key. A file without an "actions" array
// returns early and leaves the earlier ones in place.
void ActionManagerEx::readActions(const rapidjson::Value& file, const std::string& jsonName, tavik2d::Node* root) {
    const rapidjson::Value* list = member(file, "actions");
    if (!list || !list->IsArray()) return;
    const std::string key = fileKey(jsonName.c_str());
    auto old = _actionDic.find(key);
    if (old != _actionDic.end()) {
        // Copied because the erase destroys the list in the map; the old actions are stopped only
        // when they can no longer be found by name.
        const tavik2d::Vector<ActionObject*> replaced = old->second;
        _actionDic.erase(old);
        for (ActionObject* action : replaced) action->stop();
    }
    for (const auto& entry : list->GetArray()) {
        if (!entry.IsObject()) continue;
        ActionObject* action = ActionObject::create();
        if (!action) continue;
        action->setName(text(entry, "name").c_str());
        const rapidjson::Value* loop = member(entry, "loop");
        action->setLoop(loop && loop->IsBool() && loop->GetBool());
        // Defaults to 0.1 s and is capped at 60 s. A negative value is refused by setUnitTime,
        // which leaves the action's initial unit time.
        action->setUnitTime(std::min(number(entry, "unitTime", 0.1f), 60.f));
        if (const rapidjson::Value* nodes = member(entry, "nodes"); nodes && nodes->IsArray()) {
            for (const auto& nodeEntry : nodes->GetArray()) {
                const int actionTag = tavik2d::saturatingCast<int>(number(nodeEntry, "actionTag", 0));
                // An entry whose tag matches no widget is logged and skipped, while the rest of
                // the action is still built.
                tavik2d::ui::Widget* widget = NodeReader::widgetByActionTag(root, actionTag);
                if (!widget) {
                    tavik2d::log("ActionManagerEx: no widget of action tag %d for the action \"%s\"", actionTag,
                                 action->getName());
                    continue;
                }
                ActionNode* node = ActionNode::create();
                node->setObject(widget);
                if (const rapidjson::Value* frames = member(nodeEntry, "frames"); frames && frames->IsArray()) {
                    for (const auto& frameEntry : frames->GetArray()) {
                        ActionFrame* frame = readFrame(frameEntry);
                        if (!frame) continue;
                        node->addFrame(frame);
                        // A widget shows a tint or a fade through the pictures inside it.
                        if (frame->getFrameType() == kKeyframeTint) widget->setCascadeColorEnabled(true);
                        if (frame->getFrameType() == kKeyframeFade) widget->setCascadeOpacityEnabled(true);
                    }
                }
                action->addActionNode(node);
            }
        }
        // An action left without nodes is filed too. It can be found and played, and it ends at
        // its first update, calling its function.
        addActionObject(key, action);
    }
}

ActionObject* ActionManagerEx::getActionByName(const char* jsonName, const char* actionName) {
    if (!jsonName || !actionName) return nullptr;
    // The folder is cut off here as it is when filing, so the lookup works with or without it.
    auto it = _actionDic.find(fileKey(jsonName));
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
    std::map<std::string, tavik2d::Vector<ActionObject*>> actions;
    // Swapped out first, so the manager is already empty while the actions are stopped. Stopping
    // drops their functions without calling them.
    actions.swap(_actionDic);
    for (auto& entry : actions) {
        for (ActionObject* action : entry.second) action->stop();
    }
}

} // namespace tavikstudio
