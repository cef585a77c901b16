// Node trees from scene-editor JSON node files, and timelines through the timeline cache.
#include "engine/studio/TSLoader.h"

#include "engine/2d/Node.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/NodeReader.h"
#include "engine/studio/SceneFileXml.h"
#include "engine/studio/timeline/ActionTimeline.h"
#include "engine/studio/timeline/ActionTimelineCache.h"
#include "engine/ui/Widget.h"

#include <new>

namespace tavik2d {

namespace {

// Shared by the static createNode overloads and by callers of getInstance. Once made it stays
// allocated, and destroyInstance only puts its settings back.
TSLoader* sharedLoader = nullptr;

// The length test must come first: for a text shorter than the suffix the subtraction would wrap
// and compare would throw. "a.json" with ".json" compares from index 1. Case counts, so "a.JSON"
// does not match.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

TSLoader* TSLoader::getInstance() {
    if (!sharedLoader) sharedLoader = new (std::nothrow) TSLoader();
    return sharedLoader;
}

// Resets an existing loader but does not make one just to reset it.
void TSLoader::destroyInstance() {
    if (sharedLoader) sharedLoader->init();
}

void TSLoader::init() {
    _jsonPath.clear();
    _recordJsonPath = true;
}

Node* TSLoader::createNode(const std::string& filename) { return createNode(filename, nullptr); }

Node* TSLoader::createNode(const std::string& filename, const NodeCallback& callback) {
    TSLoader* loader = getInstance();
    if (!loader) return nullptr;
    if (!endsWith(filename, ".json")) {
        log("TSLoader: only JSON node files are read (%s)", filename.c_str());
        return nullptr;
    }
    const std::string content = FileUtils::getInstance()->getStringFromFile(filename);
    // Empty text stands for a failed read, so a file that exists but is empty also ends here with
    // null.
    if (content.empty()) {
        log("TSLoader: cannot read %s", filename.c_str());
        return nullptr;
    }
    return loader->loadWithCallback(content, callback, filename);
}

tavikstudio::timeline::ActionTimeline* TSLoader::createTimeline(const std::string& filename) {
    return tavikstudio::timeline::ActionTimelineCache::createAction(filename);
}

// The JSON loads all end here. Each call has its own NodeReader, so no reading state carries over
// from one load to the next.
Node* TSLoader::loadWithCallback(const std::string& content, const NodeCallback& callback, const std::string& path) {
    tavikstudio::NodeReader reader(callback);
    return reader.readNodeContent(content, path);
}

Node* TSLoader::createNodeFromJson(const std::string& filename) {
    // Keeps the directory with its final slash: for "ui/menu.json" the slash is at 2, so the first
    // 3 characters, "ui/", are kept. Without a slash, npos + 1 wraps to 0 and the path becomes
    // empty. It is recorded before the read, so a failed load changes it too.
    if (_recordJsonPath) _jsonPath = filename.substr(0, filename.find_last_of('/') + 1);
    return createNode(filename);
}

Node* TSLoader::createNodeWithFlatBuffersFile(const std::string& filename) {
    log("TSLoader: binary node files are not read (%s)", filename.c_str());
    return nullptr;
}

Node* TSLoader::createNodeWithFlatBuffersForSimulator(const std::string& filename) {
    if (!tavikstudio::isSceneFileXmlName(filename)) return createNodeWithFlatBuffersFile(filename);
    const std::string content = FileUtils::getInstance()->getStringFromFile(filename);
    if (content.empty()) {
        log("TSLoader: cannot read %s", filename.c_str());
        return nullptr;
    }
    const tavikstudio::SceneFileJson scene = tavikstudio::sceneFileToNodeJson(content);
    // An empty nodeFile is the sign of failure, and problem then holds the reason. Otherwise the
    // converted JSON takes the same way as an ordinary node file.
    if (scene.nodeFile.empty()) {
        log("TSLoader: %s is not a scene file (%s)", filename.c_str(), scene.problem.c_str());
        return nullptr;
    }
    return loadWithCallback(scene.nodeFile, nullptr, filename);
}

// Unlike createNode, this accepts any extension and parses the text as JSON, and it returns null
// for empty content without logging here.
Node* TSLoader::loadNodeWithFile(const std::string& fileName) {
    const std::string content = FileUtils::getInstance()->getStringFromFile(fileName);
    return content.empty() ? nullptr : loadWithCallback(content, nullptr, fileName);
}

Node* TSLoader::loadNodeWithContent(const std::string& content) { return loadWithCallback(content, nullptr, ""); }

bool TSLoader::bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                            Node* handler) {
    return tavikstudio::bindWidgetCallback(callbackName, callbackType, sender, handler);
}

} // namespace tavik2d
