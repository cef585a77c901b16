// Timeline frames: what each kind does to its node when playback reaches it or tweens past it.
#include "engine/studio/timeline/Frames.h"

#include "engine/2d/Node.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/studio/timeline/ActionTimeline.h"
#include "engine/studio/timeline/Timeline.h"

#include <algorithm>

namespace tavikstudio {
namespace timeline {

namespace {
// Carries the values of timeline frames over to nodes. onEnter links the next frame and lets the
// kind set its exact value through onEnterValue; apply then eases the percent and passes it to
// applyBetween, which kinds without in-between values leave empty. Frames refer to each other
// without retaining, and keep links in both directions so that whichever dies first can clear the
// other's pointer. Event and inner action frames act on a timeline instead of setting a node
// property.
float between(float from, float to, float percent) { return from + (to - from) * percent; }
} // namespace

Frame::~Frame() {
    setNextFrame(nullptr);
    // Cleared directly and not through setNextFrame, which would erase from this very list while
    // the loop walks it.
    for (Frame* previous : _previousFrames) previous->_nextFrame = nullptr;
    tavik2d::safeRelease(_node);
}

void Frame::setNextFrame(Frame* nextFrame) {
    if (nextFrame == _nextFrame) return;
    if (_nextFrame) {
        auto& previous = _nextFrame->_previousFrames;
        // Relies on a rule kept here: a frame with a next frame stands exactly once in that
        // frame's _previousFrames, so the search finds it.
        previous.erase(std::find(previous.begin(), previous.end(), this));
    }
    _nextFrame = nextFrame;
    if (nextFrame) nextFrame->_previousFrames.push_back(this);
}

void Frame::setTimeline(Timeline* timeline) {
    // The timeline must list the frame before this call. Null is accepted at any time and clears
    // the link.
    if (timeline && !timeline->getFrames().contains(this)) {
        tavik2d::log("Frame::setTimeline: the timeline does not hold the frame");
        return;
    }
    _timeline = timeline;
}

void Frame::setNode(tavik2d::Node* node) {
    tavik2d::setRetained(_node, node);
}

void Frame::onEnter(Frame* nextFrame, int currentFrameIndex) {
    (void)currentFrameIndex;
    // Linked before the value is applied, so a listener called from onEnterValue can already read
    // the next frame.
    setNextFrame(nextFrame);
    onEnterValue();
}

void Frame::apply(float percent) {
    // These checks let the applyBetween overrides use _node without testing it. They still cast
    // the next frame, and one of another kind leaves the node as it is.
    if (!_tween || !_nextFrame || !_node) return;
    applyBetween(_nextFrame, tavik2d::easeCurve(_tweenType, percent, _easingParams.data(), _easingParams.size()));
}

void AlphaFrame::onEnterValue() {
    if (_node) _node->setOpacity(_alpha);
}

void AlphaFrame::applyBetween(Frame* next, float percent) {
    auto* to = dynamic_cast<AlphaFrame*>(next);
    // The cast drops the fraction: from 0 to 255 at 0.5 gives 127.5, set as 127.
    if (to) _node->setOpacity(static_cast<uint8_t>(between(_alpha, to->_alpha, percent)));
}

void AnchorPointFrame::onEnterValue() {
    if (_node) _node->setAnchorPoint(_anchorPoint);
}

void BlendFuncFrame::onEnterValue() {
    // The cast also yields null for a null node, so no separate check is needed; nodes that are
    // not sprites are skipped.
    if (auto* sprite = dynamic_cast<tavik2d::Sprite*>(_node)) sprite->setBlendFunc(_blendFunc);
}

void ColorFrame::onEnterValue() {
    if (_node) _node->setColor(_color);
}

void ColorFrame::applyBetween(Frame* next, float percent) {
    auto* to = dynamic_cast<ColorFrame*>(next);
    if (!to) return;
    _node->setColor(tavik2d::Color3B(static_cast<uint8_t>(between(_color.r, to->_color.r, percent)),
                                     static_cast<uint8_t>(between(_color.g, to->_color.g, percent)),
                                     static_cast<uint8_t>(between(_color.b, to->_color.b, percent))));
}

void EventFrame::onEnterValue() {
    // A frame held by no timeline, or by one without an action, raises no event.
    ActionTimeline* action = _timeline ? _timeline->getActionTimeline() : nullptr;
    if (action) action->emitFrameEvent(this);
}

void InnerActionFrame::onEnterValue() {
    ActionTimeline* inner = ActionTimeline::innerTimelineOf(_node);
    if (!inner) return;
    if (_innerActionType == InnerActionType::SingleFrame) {
        // Holding a single frame ignores the range and the name.
        inner->gotoFrameAndPause(_singleFrameIndex);
        return;
    }
    int start = _startFrameIndex;
    int end = _endFrameIndex;
    // A name replaces the stored start and end frames. An unknown one is logged and leaves the
    // nested timeline doing what it did before.
    if (_enterWithName) {
        if (_animationName == "-- ALL --") {
            start = 0;
            end = inner->getDuration();
        } else if (inner->IsAnimationInfoExists(_animationName)) {
            const AnimationInfo info = inner->getAnimationInfo(_animationName);
            start = info.startIndex;
            end = info.endIndex;
        } else {
            tavik2d::log("InnerActionFrame: the nested timeline has no animation \"%s\"", _animationName.c_str());
            return;
        }
    }
    inner->gotoFrameAndPlay(start, end, _innerActionType == InnerActionType::LoopAction);
}

void PositionFrame::onEnterValue() {
    if (_node) _node->setPosition(_position);
}

void PositionFrame::applyBetween(Frame* next, float percent) {
    auto* to = dynamic_cast<PositionFrame*>(next);
    if (to) {
        _node->setPosition(between(_position.x, to->_position.x, percent),
                           between(_position.y, to->_position.y, percent));
    }
}

void RotationFrame::onEnterValue() {
    if (_node) _node->setRotation(_rotation);
}

void RotationFrame::applyBetween(Frame* next, float percent) {
    auto* to = dynamic_cast<RotationFrame*>(next);
    // Plain interpolation, not the shortest turn: from 350 to 10 at 0.5 gives 180.
    if (to) _node->setRotation(between(_rotation, to->_rotation, percent));
}

void ScaleFrame::onEnterValue() {
    if (!_node) return;
    _node->setScaleX(_scaleX);
    _node->setScaleY(_scaleY);
}

void ScaleFrame::applyBetween(Frame* next, float percent) {
    auto* to = dynamic_cast<ScaleFrame*>(next);
    if (!to) return;
    // Both axes share one eased percent: x from 1 to 3 at 0.25 gives 1.5.
    _node->setScaleX(between(_scaleX, to->_scaleX, percent));
    _node->setScaleY(between(_scaleY, to->_scaleY, percent));
}

void SkewFrame::onEnterValue() {
    if (!_node) return;
    _node->setSkewX(_skewX);
    _node->setSkewY(_skewY);
}

void SkewFrame::applyBetween(Frame* next, float percent) {
    auto* to = dynamic_cast<SkewFrame*>(next);
    if (!to) return;
    _node->setSkewX(between(_skewX, to->_skewX, percent));
    _node->setSkewY(between(_skewY, to->_skewY, percent));
}

void TextureFrame::onEnterValue() {
    auto* sprite = dynamic_cast<tavik2d::Sprite*>(_node);
    // An empty name keeps the texture the sprite has.
    if (sprite && !_textureName.empty()) sprite->setTexture(_textureName);
}

void VisibleFrame::onEnterValue() {
    if (_node) _node->setVisible(_visible);
}

void ZOrderFrame::onEnterValue() {
    // There is no applyBetween for this kind, so the order changes in one step on entry, even when
    // the frame is marked as a tween.
    if (_node) _node->setLocalZOrder(_zOrder);
}

} // namespace timeline
} // namespace tavikstudio
