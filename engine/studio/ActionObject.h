// The action object: a named legacy action of a UI file, with the action nodes that hold each
// widget's frames.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"
#include "engine/base/Vector.h"
#include "engine/studio/ActionFrame.h"

#include <string>

namespace tavik2d {
class Action;
class ActionInterval;
class CallFunc;
class Node;
} // namespace tavik2d

namespace tavikstudio {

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

} // namespace tavikstudio
