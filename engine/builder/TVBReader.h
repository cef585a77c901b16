// The builder reader: node graphs read from builder files, each with its animation manager. The
// files are JSON; "The builder file format" in the README tells what they hold and how they are
// read.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Geometry.h"
#include "engine/base/Value.h"
#include "engine/base/Vector.h"
#include "engine/builder/TVBAnimationManager.h"

#include <string>
#include <vector>

namespace tavikbuilder {

// The engine's names used here come into this namespace with TVBAnimationManager.h.

// The library of node loaders; the stand-in makes its nodes itself, so it only has to exist.
class NodeLoaderLibrary : public Ref {
public:
    static NodeLoaderLibrary* getInstance();
    static void destroyInstance();
};

class TVBMemberVariableAssigner {
public:
    virtual ~TVBMemberVariableAssigner() = default;
    // True when the target took the node under the outlet name.
    virtual bool onAssignTVBMemberVariable(Ref* target, const char* memberVariableName, Node* node) = 0;
};

class TVBSelectorResolver {
public:
    virtual ~TVBSelectorResolver() = default;
};

class NodeLoaderListener {
public:
    virtual ~NodeLoaderListener() = default;
    virtual void onNodeLoaded(Node* node) = 0;
};

class TVBReader : public Ref {
public:
    TVBReader();
    explicit TVBReader(TVBReader* other);
    TVBReader(NodeLoaderLibrary* library, TVBMemberVariableAssigner* assigner = nullptr,
              TVBSelectorResolver* resolver = nullptr, NodeLoaderListener* listener = nullptr);
    ~TVBReader() override;

    // The graph's root, or null (logged) for a file that cannot be read. Every read makes a new
    // animation manager, which becomes the reader's.
    Node* readNodeGraphFromFile(const char* fileName, Ref* owner = nullptr);
    Node* readNodeGraphFromFile(const char* fileName, Ref* owner, const Size& parentSize);

    TVBAnimationManager* getAnimationManager() const { return _animationManager; }
    void setAnimationManager(TVBAnimationManager* manager);
    Vector<TVBAnimationManager*> getAnimationManagersForNodes() const;
    Vector<Node*> getNodesWithAnimationManagers() const;

    static void setResolutionScale(float scale);
    static float getResolutionScale();
    const std::string& getTVBRootPath() const { return _rootPath; }
    void setTVBRootPath(const char* rootPath) { _rootPath = rootPath ? rootPath : ""; }

    void addOwnerOutletName(const std::string& name) { _ownerOutletNames.push_back(Value(name)); }
    void addOwnerOutletNode(Node* node) { if (node) _ownerOutletNodes.pushBack(node); }
    void addOwnerCallbackControlEvents(int eventType) { _ownerCallbackControlEvents.push_back(Value(eventType)); }
    void addDocumentCallbackControlEvents(int eventType);
    ValueVector getOwnerCallbackNames() const { return _ownerCallbackNames; }
    Vector<Node*>& getOwnerCallbackNodes() { return _ownerCallbackNodes; }
    ValueVector getOwnerCallbackControlEvents() const { return _ownerCallbackControlEvents; }
    ValueVector getOwnerOutletNames() const { return _ownerOutletNames; }
    Vector<Node*>& getOwnerOutletNodes() { return _ownerOutletNodes; }

    // A sequence's keyframe channels: true when the sequence has them to read.
    bool readCallbackKeyframesForSeq(TVBSequence* sequence);
    bool readSoundKeyframesForSeq(TVBSequence* sequence);
    // The texts of the file read last, one a call, in the order they stand in it; "" before any
    // file and after the last.
    std::string readUTF8();

private:
    struct Reading;
    Node* readNode(Reading& reading, const void* json, int depth);
    void readAnimations(Reading& reading, Node* node, const void* list, const std::string& where);

    TVBMemberVariableAssigner* _assigner = nullptr;
    TVBSelectorResolver* _resolver = nullptr;
    NodeLoaderListener* _listener = nullptr;
    TVBAnimationManager* _animationManager = nullptr;  // retained
    // Graph roots and their managers, in reading order.
    Vector<Node*> _nodesWithManagers;
    Vector<TVBAnimationManager*> _managersForNodes;
    std::string _rootPath;
    ValueVector _ownerCallbackNames;
    Vector<Node*> _ownerCallbackNodes;
    ValueVector _ownerCallbackControlEvents;
    ValueVector _ownerOutletNames;
    Vector<Node*> _ownerOutletNodes;
    std::vector<std::string> _texts;
    size_t _nextText = 0;
};

} // namespace tavikbuilder
