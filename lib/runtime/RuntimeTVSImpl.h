// The scene-file runtime: shows a scene editor's file (".tsb" binary or ".tsd") directly,
// without scripts.
#pragma once

#include "lib/runtime/RuntimeProtocol.h"

#include <functional>
#include <string>

namespace tavik2d {
class Node;
}

// What the scene editor's loader provides: the studio's TSLoader and timeline cache unless
// another is set (RuntimeTVSImpl::setLoader). Each function returns an autoreleased node, or
// null when the file cannot be loaded.
struct SceneFileLoader {
    // A node from a binary scene file.
    std::function<tavik2d::Node*(const std::string& file)> loadBinary;
    // A node from a scene file, already running its timeline from frame 0 when it has one.
    std::function<tavik2d::Node*(const std::string& file)> loadForSimulator;
    // Lays a node out after its content size changed.
    std::function<void(tavik2d::Node* node)> doLayout;
};

class RuntimeTVSImpl : public RuntimeProtocol {
public:
    static RuntimeTVSImpl* create() { return new RuntimeTVSImpl(); }
    static void setLoader(const SceneFileLoader& loader);

    // Shows the file (the entry of "config.json" for an empty text): ".tsd" anywhere in the name
    // first, then ".tsb"; any other name is ignored.
    void startScript(const std::string& file) override;
    // Whether the file search finds the entry's scene file.
    bool findsEntry() const override;
    void onStartDebuger(const rapidjson::Document&, rapidjson::Document&) override {}
    void onReload(const rapidjson::Document&, rapidjson::Document&) override {}
};

void loadTsbFile(const std::string& file);
void loadTsdFile(const std::string& file);

// Whether a scene file's root is a node or a skeleton to be centred: the first child element of
// the document's root element is "PropertyGroup" and its first attribute is "Type" with the value
// "Skeleton" or "Node".
bool isCenteredSceneRoot(const std::string& xml);
