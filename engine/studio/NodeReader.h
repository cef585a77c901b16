// The node entries of the scene editor's files: one entry makes one node of its class with its
// properties, components and children. Node files, UI files and scene files share it; the README
// ("The scene-editor file formats") says what an entry holds.
#pragma once

#include "engine/base/Ref.h"

#include <rapidjson/document.h>

#include <functional>
#include <string>
#include <vector>

namespace tavik2d {
class Node;
namespace ui {
class Widget;
}
} // namespace tavik2d

namespace tavikstudio {

// Binds a widget's callback: the function of the name on the handler (a node made by a
// script-defined class, which that class's reader finds) hears the widget's events of the kind
// ("Touch", "Click" or "Event"). False, logged, when the kind is unknown or no reader finds such
// a function.
bool bindWidgetCallback(const std::string& callbackName, const std::string& callbackType, tavik2d::ui::Widget* sender,
                        tavik2d::Node* handler);

// One reading of a file and the node files it nests.
class NodeReader {
public:
    using NodeCallback = std::function<void(tavik2d::Ref*)>;

    // The callback hears every node made, children before their parents.
    explicit NodeReader(NodeCallback callback = nullptr);
    ~NodeReader();
    NodeReader(const NodeReader&) = delete;
    NodeReader& operator=(const NodeReader&) = delete;

    // A scene file's game objects: the first render component's node stands for its object.
    void setRenderNodesStandForObjects(bool stand) { _renderNodeIsObject = stand; }

    // The node of a node file (its root entry, after its sprite sheets are loaded), its widgets'
    // callbacks bound; null when the file cannot be read (logged).
    tavik2d::Node* readNodeFile(const std::string& path);
    tavik2d::Node* readNodeContent(const std::string& content, const std::string& path);
    // The node of an entry with its components and children, its widgets' callbacks bound; null
    // for an entry that makes no node.
    tavik2d::Node* readEntry(const rapidjson::Value& entry);

    // Loads the sprite sheets that a file's "spriteSheets" list names.
    static void loadSpriteSheets(const rapidjson::Value& file);
    // The properties of an entry: its "options" object when it has one, else the entry itself.
    static const rapidjson::Value& propertiesOf(const rapidjson::Value& entry);
    // The widget under the node (itself included) whose action tag is the tag; null without one.
    static tavik2d::ui::Widget* widgetByActionTag(tavik2d::Node* root, int actionTag);

private:
    struct PendingCallback {
        tavik2d::ui::Widget* widget;  // retained
        tavik2d::Node* handler;       // retained
    };

    tavik2d::Node* build(const rapidjson::Value& entry, tavik2d::Node* handler, int depth);
    tavik2d::Node* make(const std::string& className, const rapidjson::Value& props, int depth, bool& scripted,
                       bool& takesSize);
    tavik2d::Node* makeNested(const rapidjson::Value& props, int depth);
    void addComponents(tavik2d::Node*& node, const rapidjson::Value& entry, int depth);
    void bindPending();

    NodeCallback _callback;
    std::vector<std::string> _files;  // the files being read, outermost first
    std::vector<PendingCallback> _pending;
    int _nodes = 0;
    int _nestedReads = 0;
    bool _renderNodeIsObject = false;
    bool _tooMany = false;
};

} // namespace tavikstudio
