// The reader of scene-editor scene files: one instance, not reference counted.
#pragma once

#include "engine/base/Ref.h"

#include <functional>
#include <string>

namespace tavik2d {
class Node;
}

namespace tavikstudio {

class SceneReader {
public:
    // What stands for a game object: an empty node that shows its render components as children,
    // or the node of its first render component (the others attach to it).
    enum class AttachComponentType { EMPTY_NODE = 0, RENDER_NODE = 1, DEFAULT = EMPTY_NODE };

    static SceneReader* getInstance();
    // Forgets the scene read last; scripts keep plain pointers to the reader, so it is never freed.
    static void destroyInstance();
    static const char* sceneReaderVersion() { return "1.2.0.0"; }
    virtual ~SceneReader() = default;

    // The node tree of a scene file (game objects with their components and children, see the
    // README); null when it cannot be read.
    tavik2d::Node* createNodeWithSceneFile(const std::string& fileName,
                                           AttachComponentType attachComponent = AttachComponentType::EMPTY_NODE);
    // The node of the tag in the scene read last; null when there is none.
    tavik2d::Node* getNodeByTag(int tag);
    AttachComponentType getAttachComponentType() const { return _attachComponent; }
    // Called with each node made (children before their parents; the second value is null).
    void setTarget(const std::function<void(tavik2d::Ref*, void*)>& selector) { _selector = selector; }

private:
    SceneReader() = default;

    tavik2d::Node* _node = nullptr;  // retained: the scene read last
    AttachComponentType _attachComponent = AttachComponentType::EMPTY_NODE;
    std::function<void(tavik2d::Ref*, void*)> _selector;
};

} // namespace tavikstudio
