// The scene editor's older action system: the manager, action objects and action frames.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Map.h"
#include "engine/base/Ref.h"
#include "engine/base/Vec.h"
#include "engine/base/Vector.h"

#include <rapidjson/document.h>

#include <map>
#include <string>
#include <vector>

namespace tavik2d {
class Action;
class ActionInterval;
class CallFunc;
class Node;
} // namespace tavik2d

namespace tavikstudio {

enum FrameType { kKeyframeMove = 0, kKeyframeScale, kKeyframeRotate, kKeyframeTint, kKeyframeFade, kKeyframeMax };

// One key frame of a legacy action: it makes the interval action that leads to its state, eased
// by the frame's easing type (a curve of the easing table: 0 linear, -1 the cubic Bezier of its
// four parameters; the elastic curves take their period as parameter).
class ActionFrame : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(ActionFrame)

    void setFrameIndex(int index) { _frameIndex = index; }
    int getFrameIndex() const { return _frameIndex; }
    void setFrameTime(float time) { _frameTime = time; }
    float getFrameTime() const { return _frameTime; }
    void setFrameType(int type) { _frameType = type; }
    int getFrameType() const { return _frameType; }
    void setEasingType(int type) { _easingType = type; }
    int getEasingType() const { return _easingType; }
    virtual void setEasingParameter(const std::vector<float>& parameter) { _parameter = parameter; }

    // The action that reaches this frame's state in `duration` seconds (null for a plain frame);
    // the form with the frame before is the same for every kind but rotation.
    virtual tavik2d::ActionInterval* getAction(float duration);
    virtual tavik2d::ActionInterval* getAction(float duration, ActionFrame* srcFrame);

protected:
    // The action eased by the frame's easing type (the action itself when it goes straight).
    tavik2d::ActionInterval* eased(tavik2d::ActionInterval* action) const;

    int _frameType = kKeyframeMove;
    int _easingType = 0;
    int _frameIndex = 0;
    float _frameTime = 0;
    std::vector<float> _parameter;
};

class ActionMoveFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionMoveFrame)
    ActionMoveFrame() { _frameType = kKeyframeMove; }
    void setPosition(const tavik2d::Vec2& position) { _position = position; }
    tavik2d::Vec2 getPosition() const { return _position; }
    using ActionFrame::getAction;
    tavik2d::ActionInterval* getAction(float duration) override;

protected:
    tavik2d::Vec2 _position;
};

class ActionScaleFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionScaleFrame)
    ActionScaleFrame() { _frameType = kKeyframeScale; }
    void setScaleX(float scaleX) { _scaleX = scaleX; }
    float getScaleX() const { return _scaleX; }
    void setScaleY(float scaleY) { _scaleY = scaleY; }
    float getScaleY() const { return _scaleY; }
    using ActionFrame::getAction;
    tavik2d::ActionInterval* getAction(float duration) override;

protected:
    float _scaleX = 1, _scaleY = 1;
};

class ActionRotationFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionRotationFrame)
    ActionRotationFrame() { _frameType = kKeyframeRotate; }
    void setRotation(float rotation) { _rotation = rotation; }
    float getRotation() const { return _rotation; }
    tavik2d::ActionInterval* getAction(float duration) override;
    // Turns by the difference from the frame before.
    tavik2d::ActionInterval* getAction(float duration, ActionFrame* srcFrame) override;

protected:
    float _rotation = 0;
};

class ActionFadeFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionFadeFrame)
    ActionFadeFrame() { _frameType = kKeyframeFade; }
    void setOpacity(int opacity) { _opacity = opacity; }
    int getOpacity() const { return _opacity; }
    using ActionFrame::getAction;
    tavik2d::ActionInterval* getAction(float duration) override;

protected:
    int _opacity = 255;
};

class ActionTintFrame : public ActionFrame {
public:
    TV_CREATE_PLAIN(ActionTintFrame)
    ActionTintFrame() { _frameType = kKeyframeTint; }
    void setColor(const tavik2d::Color3B& color) { _color = color; }
    tavik2d::Color3B getColor() const { return _color; }
    using ActionFrame::getAction;
    tavik2d::ActionInterval* getAction(float duration) override;

protected:
    tavik2d::Color3B _color{255, 255, 255};
};

// The frames of one widget in an action object. No Lua class: files fill it.
class ActionNode : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(ActionNode)
    ~ActionNode() override;
    // The node the frames act on (retained).
    void setObject(tavik2d::Node* node);
    tavik2d::Node* getObject() const { return _object; }
    void addFrame(ActionFrame* frame) { _frames.pushBack(frame); }
    const tavik2d::Vector<ActionFrame*>& getFrames() const { return _frames; }
    // The last frame's index.
    int getLastFrameIndex() const;

    // Runs the frames on the node from the time on: each kind of frame in turn from its first
    // frame's time, all kinds at once; a frame comes unitTime seconds after the index before it.
    void playAction(float unitTime, float fromTime = 0);
    void stopAction();
    // Whether the frames have run to their end (true when none run).
    bool isActionDone() const;
    // Puts the node in the state the frames give it at the time.
    void updateToTime(float unitTime, float time);

private:
    tavik2d::ActionInterval* makeAction(float unitTime) const;

    tavik2d::Node* _object = nullptr;       // retained
    tavik2d::Vector<ActionFrame*> _frames;
    tavik2d::Action* _running = nullptr;    // retained
};

// A named action of a UI file: its nodes' frames played together over time.
class ActionObject : public tavik2d::Ref {
public:
    TV_CREATE_PLAIN(ActionObject)
    ~ActionObject() override;

    void setName(const char* name) { _name = name ? name : ""; }
    const char* getName() const { return _name.c_str(); }
    // A looping action starts again once all its frames have run.
    void setLoop(bool loop) { _loop = loop; }
    bool getLoop() const { return _loop; }
    // Seconds from one frame index to the next.
    void setUnitTime(float time);
    float getUnitTime() const { return _unitTime; }
    // Moves the playhead: the nodes take the state of the time, and a playing action plays on
    // from there.
    void setCurrentTime(float time);
    float getCurrentTime() const { return _currentTime; }
    float getTotalTime() const;
    bool isPlaying() const { return _playing; }

    void addActionNode(ActionNode* node);
    void removeActionNode(ActionNode* node);
    // Plays from the start; the function (may be null) runs when the action ends.
    void play();
    void play(tavik2d::CallFunc* func);
    // Stops where it stands; the nodes keep their state.
    void pause();
    void stop();
    // The frame loop's step while playing (the scheduler calls it): counts the time and, once
    // every node's frames have run, plays again (looping) or ends and runs the function.
    void simulationActionUpdate(float dt);
    // Shows the state of the time without playing.
    void updateToFrameByTime(float time);

private:
    void schedule(bool on);

    std::string _name;
    bool _loop = false;
    float _unitTime = 0.1f;
    float _currentTime = 0;
    bool _playing = false;
    tavik2d::Vector<ActionNode*> _actionNodes;
    tavik2d::CallFunc* _callback = nullptr;  // retained while playing
};

class ActionManagerEx : public tavik2d::Ref {
public:
    static ActionManagerEx* getInstance();
    static void destroyInstance();

    // Files the action under the UI file's name (without its folder).
    void addActionObject(const std::string& jsonName, ActionObject* action);
    // The actions of a UI file ("actions", see the README), acting on the widgets of the root
    // by their action tags; they replace the actions read from a file of the same name before.
    void readActions(const rapidjson::Value& file, const std::string& jsonName, tavik2d::Node* root);
    ActionObject* getActionByName(const char* jsonName, const char* actionName);
    ActionObject* playActionByName(const char* jsonName, const char* actionName);
    ActionObject* playActionByName(const char* jsonName, const char* actionName, tavik2d::CallFunc* func);
    ActionObject* stopActionByName(const char* jsonName, const char* actionName);
    void releaseActions();

private:
    ActionManagerEx() = default;
    std::map<std::string, tavik2d::Vector<ActionObject*>> _actionDic;
};

} // namespace tavikstudio
