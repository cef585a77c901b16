// Timeline playback: tracks stepping their frames, the action that drives them over a node
// tree, the node that owns both, and the cache that reads timelines from JSON files.
#include "engine/studio/timeline/ActionTimeline.h"

#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/FileUtils.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>

using tavik2d::setRetained;

namespace tavikstudio {
namespace timeline {

// ---------------------------------------------------------------------------------------------
// Timeline

Timeline::~Timeline() {
    for (Frame* frame : _frames) frame->setTimeline(nullptr);
    tavik2d::safeRelease(_node);
}

void Timeline::addFrame(Frame* frame) {
    if (!frame) return;
    frame->retain();
    if (Timeline* old = frame->getTimeline()) old->removeFrame(frame);
    _frames.pushBack(frame);
    frame->setTimeline(this);
    frame->setNode(_node);
    frame->release();
}

void Timeline::insertFrame(Frame* frame, int index) {
    if (!frame) return;
    frame->retain();
    if (Timeline* old = frame->getTimeline()) old->removeFrame(frame);
    _frames.insert(std::max<ssize_t>(0, std::min<ssize_t>(index, _frames.size())), frame);
    frame->setTimeline(this);
    frame->setNode(_node);
    frame->release();
}

void Timeline::removeFrame(Frame* frame) {
    if (!frame || !_frames.contains(frame)) return;
    if (_currentKeyFrame == frame) _currentKeyFrame = nullptr;
    frame->setTimeline(nullptr);
    _frames.eraseObject(frame);
}

void Timeline::setNode(tavik2d::Node* node) {
    tavik2d::setRetained(_node, node);
    for (Frame* frame : _frames) frame->setNode(node);
}

Frame* Timeline::keyFrameAt(int frameIndex, Frame** next) const {
    Frame* found = nullptr;
    *next = nullptr;
    for (Frame* frame : _frames) {
        if (static_cast<long long>(frame->getFrameIndex()) <= frameIndex) {
            if (!found || frame->getFrameIndex() >= found->getFrameIndex()) found = frame;
        } else if (!*next || frame->getFrameIndex() < (*next)->getFrameIndex()) {
            *next = frame;
        }
    }
    return found;
}

void Timeline::reach(int frameIndex, bool sendEvents) {
    if (_frames.empty()) return;
    Frame* next = nullptr;
    Frame* key = keyFrameAt(frameIndex, &next);
    if (!key) return;
    // Kept alive: an event listener may change the track.
    retain();
    key->retain();
    if (next) next->retain();
    if (key != _currentKeyFrame) {
        _currentKeyFrame = key;
        if (sendEvents || !dynamic_cast<EventFrame*>(key)) key->onEnter(next, frameIndex);
    } else {
        // Frames added or taken out since the key was reached change what it tweens toward.
        key->setNextFrame(next);
    }
    if (next && _currentKeyFrame == key) {
        const float span = static_cast<float>(next->getFrameIndex() - key->getFrameIndex());
        key->apply(span > 0 ? static_cast<float>(frameIndex - static_cast<int>(key->getFrameIndex())) / span : 0);
    }
    if (next) next->release();
    key->release();
    release();
}

void Timeline::gotoFrame(int frameIndex) {
    _currentKeyFrame = nullptr;
    reach(frameIndex, false);
}

void Timeline::stepToFrame(int frameIndex) { reach(frameIndex, true); }

Timeline* Timeline::clone() {
    Timeline* copy = Timeline::create();
    if (!copy) return nullptr;
    copy->_actionTag = _actionTag;
    for (Frame* frame : _frames) copy->addFrame(frame->clone());
    return copy;
}

// ---------------------------------------------------------------------------------------------
// ActionTimeline

ActionTimeline::~ActionTimeline() {
    for (Timeline* timeline : _timelines) timeline->setActionTimeline(nullptr);
}

bool ActionTimeline::init() {
    _timelines.clear();
    _animationInfos.clear();
    _duration = _startFrame = _endFrame = _currentFrame = 0;
    _time = 0;
    _timeSpeed = 1;
    _playing = false;
    return true;
}

void ActionTimeline::gotoFrameAndPlay(int startIndex) { gotoFrameAndPlay(startIndex, true); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, bool loop) { gotoFrameAndPlay(startIndex, _duration, loop); }

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, bool loop) {
    gotoFrameAndPlay(startIndex, endIndex, startIndex, loop);
}

void ActionTimeline::gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop) {
    _startFrame = startIndex;
    _endFrame = std::max(startIndex, endIndex);
    _loop = loop;
    _playing = true;
    setCurrentFrame(std::min(std::max(currentFrameIndex, _startFrame), _endFrame));
}

void ActionTimeline::gotoFrameAndPause(int startIndex) {
    _startFrame = startIndex;
    if (_endFrame < startIndex) _endFrame = std::max(startIndex, _duration);
    _playing = false;
    setCurrentFrame(startIndex);
}

void ActionTimeline::play(std::string animationName, bool loop) {
    auto it = _animationInfos.find(animationName);
    if (it == _animationInfos.end()) {
        tavik2d::log("Can't find animation info for %s", animationName.c_str());
        return;
    }
    gotoFrameAndPlay(it->second.startIndex, it->second.endIndex, loop);
}

void ActionTimeline::setCurrentFrame(int frameIndex) {
    _currentFrame = frameIndex;
    _time = static_cast<float>(frameIndex);
    tavik2d::Vector<Timeline*> timelines = _timelines;
    for (Timeline* timeline : timelines) timeline->gotoFrame(frameIndex);
}

void Timeline::setActionTimeline(ActionTimeline* action) {
    if (action && !action->getTimelines().contains(this)) {
        tavik2d::log("Timeline::setActionTimeline: the action does not hold the timeline");
        return;
    }
    _actionTimeline = action;
}

void ActionTimeline::addTimeline(Timeline* timeline) {
    if (!timeline || _timelines.contains(timeline)) return;
    _timelines.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline) {
    if (!timeline || !_timelines.contains(timeline)) return;
    timeline->setActionTimeline(nullptr);
    _timelines.eraseObject(timeline);
}

void ActionTimeline::addAnimationInfo(const AnimationInfo& info) { _animationInfos[info.name] = info; }

void ActionTimeline::removeAnimationInfo(std::string animationName) { _animationInfos.erase(animationName); }

bool ActionTimeline::IsAnimationInfoExists(const std::string& animationName) {
    return _animationInfos.count(animationName) != 0;
}

AnimationInfo ActionTimeline::getAnimationInfo(const std::string& animationName) {
    auto it = _animationInfos.find(animationName);
    return it == _animationInfos.end() ? AnimationInfo() : it->second;
}

void ActionTimeline::emitFrameEvent(Frame* frame) {
    if (!_frameEventListener) return;
    // The listener may replace itself or let the timeline go while it runs.
    FrameEventCallFunc listener = _frameEventListener;
    retain();
    listener(frame);
    release();
}

ActionTimeline* ActionTimeline::clone() const {
    ActionTimeline* copy = ActionTimeline::create();
    if (!copy) return nullptr;
    copy->_duration = _duration;
    copy->_timeSpeed = _timeSpeed;
    copy->_animationInfos = _animationInfos;
    for (Timeline* timeline : _timelines) copy->addTimeline(timeline->clone());
    return copy;
}

ActionTimeline* ActionTimeline::innerTimelineOf(tavik2d::Node* node) {
    if (!node) return nullptr;
    if (auto* owner = dynamic_cast<ActionTimelineNode*>(node)) return owner->getActionTimeline();
    return dynamic_cast<ActionTimeline*>(node->getActionByTag(INNER_ACTION_TAG));
}

void ActionTimeline::bindTimelines(tavik2d::Node* root) {
    if (!root) return;
    // A node takes the tracks of its action tag: an ActionTimelineData user object, else its tag.
    // The nodes of a nested file belong to the nested file's own timeline.
    std::function<void(tavik2d::Node*)> visit = [&](tavik2d::Node* node) {
        auto* data = dynamic_cast<ActionTimelineData*>(node->getUserObject());
        const int tag = data ? data->getActionTag() : node->getTag();
        for (Timeline* timeline : _timelines) {
            if (timeline->getActionTag() == tag) timeline->setNode(node);
        }
        ActionTimeline* inner = node == root ? nullptr : innerTimelineOf(node);
        if (inner && inner != this) return;
        for (tavik2d::Node* child : node->getChildren()) visit(child);
    };
    visit(root);
}

void ActionTimeline::startWithTarget(tavik2d::Node* target) {
    Action::startWithTarget(target);
    bindTimelines(target);
    if (!_playing && _endFrame == 0) _endFrame = _duration;
}

void ActionTimeline::stepToFrame(int frameIndex) {
    _currentFrame = frameIndex;
    tavik2d::Vector<Timeline*> timelines = _timelines;
    for (Timeline* timeline : timelines) timeline->stepToFrame(frameIndex);
}

void ActionTimeline::step(float dt) {
    if (!_playing || _timelines.empty() || _duration == 0) return;
    const double advanced = static_cast<double>(_time) + static_cast<double>(dt) * 60.0 * static_cast<double>(_timeSpeed);
    if (!std::isfinite(advanced)) return;
    retain();
    _time = static_cast<float>(advanced);
    // Past the end frame playback stops or starts over, so no step goes further than one past it;
    // and a step that would enter more frames than any speed a game plays at jumps ahead first.
    constexpr long long kMaxFramesPerStep = 4096;
    const long long last = std::min(static_cast<long long>(std::floor(advanced + 1e-3)), static_cast<long long>(_endFrame) + 1);
    if (last - _currentFrame > kMaxFramesPerStep) {
        const float time = _time;
        setCurrentFrame(static_cast<int>(last - kMaxFramesPerStep));
        _time = time;
    }
    for (long long index = static_cast<long long>(_currentFrame) + 1; index <= last && _playing; ++index) {
        if (index > _endFrame) {
            std::function<void()> listener = _lastFrameListener;
            if (listener) listener();
            if (!_loop) {
                _playing = false;
                break;
            }
            _time -= static_cast<float>(index - _startFrame);
            setCurrentFrame(_startFrame);
            break;
        }
        stepToFrame(static_cast<int>(index));
    }
    release();
}

// ---------------------------------------------------------------------------------------------
// ActionTimelineNode

ActionTimelineNode* ActionTimelineNode::create(tavik2d::Node* root, ActionTimeline* action) {
    return tavik2d::createWith<ActionTimelineNode>(
        [root, action](ActionTimelineNode* node) { return node->init(root, action); });
}

ActionTimelineNode::~ActionTimelineNode() {
    setRetained(_root, static_cast<tavik2d::Node*>(nullptr));
    setRetained(_action, static_cast<ActionTimeline*>(nullptr));
}

bool ActionTimelineNode::init(tavik2d::Node* root, ActionTimeline* action) {
    if (!Node::init()) return false;
    setRoot(root);
    setActionTimeline(action);
    return true;
}

void ActionTimelineNode::setRoot(tavik2d::Node* root) {
    if (_root == root) return;
    if (_root && _root->getParent() == this) removeChild(_root, true);
    setRetained(_root, root);
    if (root && !root->getParent()) addChild(root);
    if (_running) runOnRoot();
}

void ActionTimelineNode::setActionTimeline(ActionTimeline* action) {
    setRetained(_action, action);
    if (_running) runOnRoot();
}

void ActionTimelineNode::onEnter() {
    Node::onEnter();
    runOnRoot();
}

void ActionTimelineNode::runOnRoot() {
    if (!_root || !_action || _action->getTarget()) return;
    _root->runAction(_action);
}

// ---------------------------------------------------------------------------------------------
// ActionTimelineCache

namespace {

ActionTimelineCache* sharedCache = nullptr;

// Frame indices in files beyond this are taken as this.
constexpr int kMaxTimelineFrame = 1 << 24;

template <class Read>
void withMember(const rapidjson::Value& object, const char* name, Read read) {
    if (!object.IsObject()) return;
    auto it = object.FindMember(name);
    if (it != object.MemberEnd()) read(it->value);
}

float number(const rapidjson::Value& object, const char* name, float otherwise) {
    float result = otherwise;
    withMember(object, name, [&](const rapidjson::Value& v) {
        if (v.IsNumber()) result = static_cast<float>(v.GetDouble());
    });
    return result;
}

std::string text(const rapidjson::Value& object, const char* name) {
    std::string result;
    withMember(object, name, [&](const rapidjson::Value& v) {
        if (v.IsString()) result = v.GetString();
    });
    return result;
}

bool flag(const rapidjson::Value& object, const char* name, bool otherwise) {
    bool result = otherwise;
    withMember(object, name, [&](const rapidjson::Value& v) {
        if (v.IsBool()) result = v.GetBool();
        if (v.IsNumber()) result = v.GetDouble() != 0;
    });
    return result;
}

int integer(const rapidjson::Value& object, const char* name, int otherwise) {
    return tavik2d::saturatingCast<int>(number(object, name, static_cast<float>(otherwise)));
}

uint8_t byte(const rapidjson::Value& object, const char* name, int otherwise) {
    return static_cast<uint8_t>(std::clamp(integer(object, name, otherwise), 0, 255));
}

// A frame of the JSON form {"type": "Position", "frameIndex": n, "tween": bool, "tweenType": n,
// "easingParams": [...], ...the kind's value fields}; null for an unknown type.
Frame* readFrame(const rapidjson::Value& json) {
    const std::string type = text(json, "type");
    const float x = number(json, "x", 0), y = number(json, "y", 0);
    Frame* frame = nullptr;
    if (type == "Position") {
        auto* f = PositionFrame::create();
        f->setPosition(tavik2d::Vec2(x, y));
        frame = f;
    } else if (type == "Rotation") {
        auto* f = RotationFrame::create();
        f->setRotation(number(json, "rotation", 0));
        frame = f;
    } else if (type == "Scale") {
        auto* f = ScaleFrame::create();
        f->setScaleX(number(json, "x", 1));
        f->setScaleY(number(json, "y", 1));
        frame = f;
    } else if (type == "Skew" || type == "RotationSkew") {
        SkewFrame* f = type == "Skew" ? SkewFrame::create() : RotationSkewFrame::create();
        f->setSkewX(x);
        f->setSkewY(y);
        frame = f;
    } else if (type == "AnchorPoint") {
        auto* f = AnchorPointFrame::create();
        f->setAnchorPoint(tavik2d::Vec2(number(json, "x", 0.5f), number(json, "y", 0.5f)));
        frame = f;
    } else if (type == "Alpha") {
        auto* f = AlphaFrame::create();
        f->setAlpha(byte(json, "alpha", 255));
        frame = f;
    } else if (type == "Color") {
        auto* f = ColorFrame::create();
        f->setColor(tavik2d::Color3B(byte(json, "r", 255), byte(json, "g", 255), byte(json, "b", 255)));
        frame = f;
    } else if (type == "BlendFunc") {
        auto* f = BlendFuncFrame::create();
        f->setBlendFunc(tavik2d::BlendFunc{static_cast<unsigned int>(integer(json, "src", 1)),
                                           static_cast<unsigned int>(integer(json, "dst", 0x0303))});
        frame = f;
    } else if (type == "Visible") {
        auto* f = VisibleFrame::create();
        f->setVisible(flag(json, "visible", true));
        frame = f;
    } else if (type == "ZOrder") {
        auto* f = ZOrderFrame::create();
        f->setZOrder(integer(json, "zorder", 0));
        frame = f;
    } else if (type == "Texture") {
        auto* f = TextureFrame::create();
        f->setTextureName(text(json, "texture"));
        frame = f;
    } else if (type == "Event") {
        auto* f = EventFrame::create();
        f->setEvent(text(json, "event"));
        frame = f;
    } else if (type == "InnerAction") {
        auto* f = InnerActionFrame::create();
        const int kind = integer(json, "innerActionType", 0);
        f->setInnerActionType(kind == 1 ? InnerActionType::NoLoopAction
                              : kind == 2 ? InnerActionType::SingleFrame : InnerActionType::LoopAction);
        f->setStartFrameIndex(integer(json, "startFrame", 0));
        f->setEndFrameIndex(integer(json, "endFrame", 0));
        f->setSingleFrameIndex(integer(json, "singleFrame", 0));
        const std::string animation = text(json, "animationName");
        f->setAnimationName(animation);
        f->setEnterWithName(!animation.empty());
        frame = f;
    }
    if (!frame) return nullptr;
    frame->setFrameIndex(static_cast<unsigned int>(std::clamp(integer(json, "frameIndex", 0), 0, kMaxTimelineFrame)));
    frame->setTween(flag(json, "tween", true));
    const int tweenType = integer(json, "tweenType", 0);
    frame->setTweenType(tavik2d::isFileEaseCurve(tweenType) ? static_cast<TweenType>(tweenType) : TweenType::Linear);
    withMember(json, "easingParams", [&](const rapidjson::Value& v) {
        if (!v.IsArray()) return;
        std::vector<float> params;
        for (const auto& p : v.GetArray()) {
            if (p.IsNumber() && params.size() < 4) params.push_back(static_cast<float>(p.GetDouble()));
        }
        frame->setEasingParams(params);
    });
    return frame;
}

} // namespace

ActionTimelineCache* ActionTimelineCache::getInstance() {
    if (!sharedCache) {
        sharedCache = new (std::nothrow) ActionTimelineCache();
        if (sharedCache) sharedCache->init();
    }
    return sharedCache;
}

void ActionTimelineCache::destroyInstance() {
    // Scripts keep plain pointers to the cache: it is emptied, never freed, so an old one stays
    // harmless (and is the one getInstance gives next).
    if (sharedCache) sharedCache->purge();
}

ActionTimelineCache::~ActionTimelineCache() {
    if (sharedCache == this) sharedCache = nullptr;
}

ActionTimeline* ActionTimelineCache::createAction(const std::string& fileName) {
    ActionTimelineCache* cache = getInstance();
    return cache ? cache->createActionFromJson(fileName) : nullptr;
}

void ActionTimelineCache::init() { _animationActions.clear(); }

void ActionTimelineCache::purge() { _animationActions.clear(); }

void ActionTimelineCache::removeAction(const std::string& fileName) { _animationActions.erase(fileName); }

ActionTimeline* ActionTimelineCache::createActionFromJson(const std::string& fileName) {
    ActionTimeline* action = loadAnimationActionWithFile(fileName);
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersFile(const std::string& fileName) {
    ActionTimeline* action = loadAnimationActionWithFlatBuffersFile(fileName);
    return action ? action->clone() : nullptr;
}

ActionTimeline* ActionTimelineCache::createActionWithFlatBuffersForSimulator(const std::string& fileName) {
    return createActionWithFlatBuffersFile(fileName);
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFile(const std::string& fileName) {
    if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
    const std::string content = tavik2d::FileUtils::getInstance()->getStringFromFile(fileName);
    if (content.empty()) {
        tavik2d::log("ActionTimelineCache: cannot read %s", fileName.c_str());
        return nullptr;
    }
    return loadAnimationActionWithContent(fileName, content);
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithContent(const std::string& fileName,
                                                                    const std::string& content) {
    if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
    rapidjson::Document json;
    tavik2d::parseJson(json, content.c_str());
    if (json.HasParseError() || !json.IsObject()) {
        tavik2d::log("ActionTimelineCache: %s is not a timeline file", fileName.c_str());
        return nullptr;
    }
    ActionTimeline* action = ActionTimeline::create();
    if (!action) return nullptr;
    action->setDuration(tavik2d::saturatingCast<int>(number(json, "duration", 0)));
    withMember(json, "timelines", [&](const rapidjson::Value& list) {
        if (!list.IsArray()) return;
        for (const auto& entry : list.GetArray()) {
            Timeline* timeline = Timeline::create();
            timeline->setActionTag(tavik2d::saturatingCast<int>(number(entry, "actionTag", 0)));
            withMember(entry, "frames", [&](const rapidjson::Value& frames) {
                if (!frames.IsArray()) return;
                for (const auto& frame : frames.GetArray()) timeline->addFrame(readFrame(frame));
            });
            action->addTimeline(timeline);
        }
    });
    withMember(json, "animationList", [&](const rapidjson::Value& list) {
        if (!list.IsArray()) return;
        for (const auto& entry : list.GetArray()) {
            action->addAnimationInfo(AnimationInfo(text(entry, "name"), tavik2d::saturatingCast<int>(number(entry, "startIndex", 0)),
                                                   tavik2d::saturatingCast<int>(number(entry, "endIndex", 0))));
        }
    });
    _animationActions.insert(fileName, action);
    return action;
}

ActionTimeline* ActionTimelineCache::loadAnimationActionWithFlatBuffersFile(const std::string& fileName) {
    if (ActionTimeline* cached = _animationActions.at(fileName)) return cached;
    tavik2d::log("ActionTimelineCache: binary timeline files are not read (%s)", fileName.c_str());
    return nullptr;
}

} // namespace timeline
} // namespace tavikstudio
