// The loader of scene-editor node files: node trees from JSON files or content, timelines
// through the timeline cache.
#pragma once

#include "engine/base/Ref.h"

#include <functional>
#include <string>

namespace tavikstudio {
namespace timeline {
class ActionTimeline;
}
} // namespace tavikstudio

namespace tavik2d {

class Node;
namespace ui {
class Widget;
}

class TSLoader {
public:
    using NodeCallback = std::function<void(Ref*)>;

    // The shared loader. destroyInstance resets it: scripts keep plain pointers to it, so it is
    // never freed.
    static TSLoader* getInstance();
    static void destroyInstance();

    // A node tree from a file by its extension (".json"; binary files are not read); the
    // callback hears every node made. Null when the file cannot be read.
    static Node* createNode(const std::string& filename);
    static Node* createNode(const std::string& filename, const NodeCallback& callback);
    static tavikstudio::timeline::ActionTimeline* createTimeline(const std::string& filename);

    TSLoader() = default;
    virtual ~TSLoader() = default;

    void init();
    // A JSON node file (see the README: a root entry of some class with its properties,
    // components and children, and the file's timeline).
    Node* createNodeFromJson(const std::string& filename);
    Node* createNodeWithFlatBuffersFile(const std::string& filename);
    // A scene file (".tsd" in its name) in the XML form the README describes; any other file
    // is taken for a binary one, which is not read (logged).
    Node* createNodeWithFlatBuffersForSimulator(const std::string& filename);
    Node* loadNodeWithFile(const std::string& fileName);
    Node* loadNodeWithContent(const std::string& content);
    // Hands the widget's events of the kind ("Touch", "Click", "Event") to the function of the
    // name on the handler, a node made by a script-defined class; false (logged) when there is no
    // such function.
    bool bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                      Node* handler);

    void setJsonPath(std::string jsonPath) { _jsonPath = std::move(jsonPath); }
    std::string getJsonPath() const { return _jsonPath; }
    void setRecordJsonPath(bool record) { _recordJsonPath = record; }
    bool isRecordJsonPath() const { return _recordJsonPath; }

private:
    Node* loadWithCallback(const std::string& content, const NodeCallback& callback, const std::string& path);

    std::string _jsonPath;
    bool _recordJsonPath = true;
};

} // namespace tavik2d
