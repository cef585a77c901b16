// The builder animation manager: a builder graph's named sequences, run on the director's scheduler.
#pragma once

#include "engine/2d/Node.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Geometry.h"
#include "engine/base/Value.h"
#include "engine/base/Vector.h"
#include "engine/builder/TVBProperties.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tavikbuilder {

using tavik2d::Ref;
using tavik2d::Size;
using tavik2d::Value;
using tavik2d::ValueVector;
using tavik2d::Vector;

// A key frame: the value reached at its time, and how the way to the next key frame goes (the
// easing curves by their file numbers; without tween the value holds until the next).
struct TVBKeyframe {
    float time = 0;
    TVBValue value;
    int easing = 0;
    std::vector<float> easingParams;
    bool tween = true;
};

// A channel of key frames: one animated property of one node, or a sequence's callbacks (the
// value's text is the callback's name) or sounds (the text is the file; the numbers pitch, pan
// and gain).
class TVBSequenceProperty : public Ref {
public:
    std::string name;
    int type = 0;  // the TVBProperty of an animated property
    std::vector<TVBKeyframe> keyframes;  // in time order

    // The value at the time: the first key frame's before it, the last one's after it.
    TVBValue valueAt(float time) const;
};

class TVBSequence : public Ref {
public:
    TVBSequence();
    ~TVBSequence() override;

    std::string name;
    int sequenceId = -1;
    float duration = 0;
    // The sequence that starts when this one ends (-1: none).
    int chainedSequenceId = -1;

    TVBSequenceProperty* getCallbackChannel() const { return _callbackChannel; }
    TVBSequenceProperty* getSoundChannel() const { return _soundChannel; }

    // A node's property and its key frames. The node is the manager's to keep track of (see
    // TVBAnimationManager::animate); the key frames are retained.
    struct Track {
        Node* node;
        TVBSequenceProperty* keys;
        int shownKey;  // of a holding property, the key frame shown last (-1: none yet)
    };
    std::vector<Track>& getTracks() { return _tracks; }
    void addTrack(Node* node, TVBSequenceProperty* keys);
    // Drops the node's tracks, or hands them to another node.
    void forgetNode(Node* node);
    void moveTracks(Node* from, Node* to);
    bool animates(Node* node, TVBProperty property) const;

private:
    TVBSequenceProperty* _callbackChannel;
    TVBSequenceProperty* _soundChannel;
    std::vector<Track> _tracks;
};

class TVBAnimationManager : public Ref {
public:
    TVBAnimationManager();
    ~TVBAnimationManager() override;

    virtual bool init();

    Node* getRootNode() const { return _rootNode; }
    // Not retained (the root holds its graph's manager); the manager learns when it goes.
    void setRootNode(Node* rootNode);
    const Size& getRootContainerSize() const { return _rootContainerSize; }
    void setRootContainerSize(const Size& size) { _rootContainerSize = size; }
    // The container size for a node: the root container's for the root and for no node, else
    // the node's parent's content size.
    Size getContainerSize(Node* node) const;

    Vector<TVBSequence*>& getSequences() { return _sequences; }
    void setSequences(const Vector<TVBSequence*>& sequences) { _sequences = sequences; }
    int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { _autoPlaySequenceId = id; }
    // -1 / 0 for a sequence the manager lacks.
    int getSequenceId(const char* sequenceName) const;
    float getSequenceDuration(const char* sequenceName) const;

    // Gives the node's property the key frames in the sequence. The node is not retained: the
    // manager learns when it goes and drops what it holds for it.
    void animate(TVBSequence* sequence, Node* node, TVBSequenceProperty* keys);

    // Runs a sequence: each animated node property takes the sequence's values as time passes,
    // the properties other sequences animate go back to their base values, the callback and
    // sound key frames fire at their times. With a tween duration the properties first go from
    // what they show to the sequence's first values over that time, and the sequence starts
    // after it. It runs until its duration has passed on the director's scheduler.
    void runAnimationsForSequenceNamed(const char* name);
    void runAnimationsForSequenceNamedTweenDuration(const char* name, float tween);
    void runAnimationsForSequenceIdTweenDuration(int sequenceId, float tween);
    // Null when no sequence runs.
    const char* getRunningSequenceName() const;
    const std::string& getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }
    void setCallFunc(tavik2d::CallFunc* callFunc, const std::string& callbackNamed);
    // The channel's key frames as an action: delays and calls, in time order (null for a
    // channel without key frames). No channel stands for the running sequence's, else the
    // auto-play sequence's. A callback calls the call-func set under its name; a sound plays.
    tavik2d::Sequence* actionForCallbackChannel(TVBSequenceProperty* channel);
    tavik2d::Sequence* actionForSoundChannel(TVBSequenceProperty* channel);
    // Hands the node's animations and base values to another node.
    void moveAnimationsFromNode(Node* fromNode, Node* toNode);
    // The value a property goes back to when a sequence that does not animate it runs. Values
    // of another form than the property takes, and unknown properties, are refused (logged).
    void setBaseValue(const Value& value, Node* node, const std::string& propertyName);
    void setBaseValue(Node* node, TVBProperty property, const TVBValue& value);
    // The same for a sprite frame ("frame") or a texture ("texture") as an object.
    void setObject(Ref* object, Node* node, const std::string& propertyName);
    void debug();

    const std::string& getDocumentControllerName() const { return _documentControllerName; }
    void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }
    void addDocumentCallbackNode(Node* node) { if (node) _documentCallbackNodes.pushBack(node); }
    void addDocumentCallbackName(const std::string& name) { _documentCallbackNames.push_back(Value(name)); }
    void addDocumentCallbackControlEvents(int eventType) { _documentCallbackControlEvents.push_back(Value(eventType)); }
    void addDocumentOutletNode(Node* node) { if (node) _documentOutletNodes.pushBack(node); }
    void addDocumentOutletName(const std::string& name) { _documentOutletNames.push_back(Value(name)); }
    ValueVector& getDocumentCallbackNames() { return _documentCallbackNames; }
    Vector<Node*>& getDocumentCallbackNodes() { return _documentCallbackNodes; }
    ValueVector& getDocumentCallbackControlEvents() { return _documentCallbackControlEvents; }
    ValueVector& getDocumentOutletNames() { return _documentOutletNames; }
    Vector<Node*>& getDocumentOutletNodes() { return _documentOutletNodes; }
    // "<sequence>:<callback>" for every keyframe callback of every sequence.
    ValueVector getKeyframeCallbacks() const;

    // Advances the running sequence; the scheduler calls it while one runs.
    void update(float dt);

private:
    class NodeLink;
    friend class NodeLink;
    // A node the manager keeps something for goes (or stops telling the manager).
    void forgetNode(Node* node);
    void link(Node* node);

    TVBSequence* sequenceNamed(const std::string& name) const;
    TVBSequence* sequenceWithId(int id) const;
    void start(TVBSequence* sequence, float tween);
    // Ends the tween: the base values (and base objects) shown.
    void finishTweens();
    // Shows the running sequence at its time; the holding properties only when they change.
    void showAt(TVBSequence* sequence, float time);
    // Fires the callback and sound key frames in [from, to) (to included at the end).
    void fireEvents(TVBSequence* sequence, float from, float to, bool last);
    void playSound(const TVBKeyframe& key);
    void callBack(const std::string& name);
    tavik2d::Sequence* channelAction(TVBSequenceProperty* channel, bool sounds);

    // A property on its way to a value while a sequence's tween runs, or back to its base value.
    struct Tween {
        Node* node;
        TVBProperty property;
        TVBValue from;
        TVBValue to;
        bool toBase;  // going back to a base value (or a base object, shown at the end)
    };

    Node* _rootNode = nullptr;
    Size _rootContainerSize;
    Vector<TVBSequence*> _sequences;
    int _autoPlaySequenceId = -1;
    TVBSequence* _running = nullptr;  // retained
    float _elapsed = 0;  // the running sequence's time; below 0 while its tween runs
    float _tween = 0;
    std::vector<Tween> _tweens;
    std::string _lastCompletedSequenceName;
    std::map<std::string, tavik2d::CallFunc*> _callFuncs;  // retained
    std::map<std::pair<Node*, TVBProperty>, TVBValue> _baseValues;
    std::map<std::pair<Node*, TVBProperty>, Ref*> _objects;  // retained
    std::map<Node*, NodeLink*> _links;  // held by their nodes
    std::string _documentControllerName;
    ValueVector _documentCallbackNames;
    Vector<Node*> _documentCallbackNodes;
    ValueVector _documentCallbackControlEvents;
    ValueVector _documentOutletNames;
    Vector<Node*> _documentOutletNodes;
};

} // namespace tavikbuilder
