// The builder animation manager: a builder graph's named sequences, run on the director's scheduler.
#pragma once

#include "engine/2d/Node.h"
#include "engine/actions/InstantActions.h"
#include "engine/actions/IntervalActions.h"
#include "engine/base/Geometry.h"
#include "engine/base/Value.h"
#include "engine/base/Vector.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tavikbuilder {

using tavik2d::Node;
using tavik2d::Ref;
using tavik2d::Size;
using tavik2d::Value;
using tavik2d::ValueVector;
using tavik2d::Vector;

class TVBSequenceProperty : public Ref {
public:
    std::string name;
    int type = 0;
};

class TVBSequence : public Ref {
public:
    std::string name;
    int sequenceId = -1;
    float duration = 0;
    // Keyframe callbacks: (time, name), in time order.
    std::vector<std::pair<float, std::string>> callbacks;
};

class TVBAnimationManager : public Ref {
public:
    TVBAnimationManager();
    ~TVBAnimationManager() override;

    virtual bool init();

    Node* getRootNode() const { return _rootNode; }
    // Not retained: the root owns the graph the manager animates.
    void setRootNode(Node* rootNode) { _rootNode = rootNode; }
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

    // Runs a sequence: it is the running one until its duration has passed on the director's
    // scheduler; its keyframe callbacks run the call-func actions set under their names.
    void runAnimationsForSequenceNamed(const char* name);
    void runAnimationsForSequenceNamedTweenDuration(const char* name, float tween);
    void runAnimationsForSequenceIdTweenDuration(int sequenceId, float tween);
    // Null when no sequence runs.
    const char* getRunningSequenceName() const;
    const std::string& getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }
    void setCallFunc(tavik2d::CallFunc* callFunc, const std::string& callbackNamed);
    // The callback channel's actions: a sequence of call-funcs (null without a property).
    tavik2d::Sequence* actionForCallbackChannel(TVBSequenceProperty* channel);
    tavik2d::Sequence* actionForSoundChannel(TVBSequenceProperty* channel);
    void moveAnimationsFromNode(Node* fromNode, Node* toNode);
    void setBaseValue(const Value& value, Node* node, const std::string& propertyName);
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
    TVBSequence* sequenceNamed(const std::string& name) const;
    TVBSequence* sequenceWithId(int id) const;
    void start(TVBSequence* sequence);

    Node* _rootNode = nullptr;
    Size _rootContainerSize;
    Vector<TVBSequence*> _sequences;
    int _autoPlaySequenceId = -1;
    TVBSequence* _running = nullptr;  // retained
    float _elapsed = 0;
    std::string _lastCompletedSequenceName;
    std::map<std::string, tavik2d::CallFunc*> _callFuncs;  // retained
    std::map<std::pair<Node*, std::string>, Value> _baseValues;
    std::map<std::pair<Node*, std::string>, Ref*> _objects;  // retained
    std::string _documentControllerName;
    ValueVector _documentCallbackNames;
    Vector<Node*> _documentCallbackNodes;
    ValueVector _documentCallbackControlEvents;
    ValueVector _documentOutletNames;
    Vector<Node*> _documentOutletNodes;
};

} // namespace tavikbuilder
