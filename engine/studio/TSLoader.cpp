// Node trees from scene-editor JSON node files, and timelines through the timeline cache.
#include "engine/studio/TSLoader.h"

#include "engine/2d/Node.h"
#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/timeline/ActionTimeline.h"
#include "engine/ui/Widget.h"

#include <rapidjson/document.h>

#include <new>

namespace tavik2d {

namespace {

TSLoader* sharedLoader = nullptr;

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

float numberOf(const rapidjson::Value& object, const char* name, float otherwise) {
    auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsNumber() ? static_cast<float>(it->value.GetDouble()) : otherwise;
}

Node* build(const rapidjson::Value& entry, const TSLoader::NodeCallback& callback) {
    if (!entry.IsObject()) return nullptr;
    auto className = entry.FindMember("classname");
    const bool widget = className != entry.MemberEnd() && className->value.IsString() &&
                        std::string(className->value.GetString()) == "Widget";
    Node* node = widget ? static_cast<Node*>(ui::Widget::create()) : Node::create();
    if (!node) return nullptr;
    auto name = entry.FindMember("name");
    if (name != entry.MemberEnd() && name->value.IsString()) node->setName(name->value.GetString());
    node->setTag(saturatingCast<int>(numberOf(entry, "tag", Node::INVALID_TAG)));
    node->setPosition(numberOf(entry, "x", 0), numberOf(entry, "y", 0));
    auto children = entry.FindMember("children");
    if (children != entry.MemberEnd() && children->value.IsArray()) {
        for (const auto& child : children->value.GetArray()) {
            if (Node* childNode = build(child, callback)) node->addChild(childNode);
        }
    }
    // Kept across the callback, which may run script code.
    node->retain();
    if (callback) callback(node);
    node->autorelease();
    return node;
}

} // namespace

TSLoader* TSLoader::getInstance() {
    if (!sharedLoader) sharedLoader = new (std::nothrow) TSLoader();
    return sharedLoader;
}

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
    if (content.empty()) {
        log("TSLoader: cannot read %s", filename.c_str());
        return nullptr;
    }
    return loader->loadWithCallback(content, callback);
}

tavikstudio::timeline::ActionTimeline* TSLoader::createTimeline(const std::string& filename) {
    return tavikstudio::timeline::ActionTimelineCache::createAction(filename);
}

Node* TSLoader::loadWithCallback(const std::string& content, const NodeCallback& callback) {
    rapidjson::Document json;
    parseJson(json, content.c_str());
    if (json.HasParseError() || !json.IsObject()) {
        log("TSLoader: not a node file");
        return nullptr;
    }
    return build(json, callback);
}

Node* TSLoader::createNodeFromJson(const std::string& filename) {
    if (_recordJsonPath) _jsonPath = filename.substr(0, filename.find_last_of('/') + 1);
    return createNode(filename);
}

Node* TSLoader::createNodeWithFlatBuffersFile(const std::string& filename) {
    log("TSLoader: binary node files are not read (%s)", filename.c_str());
    return nullptr;
}

Node* TSLoader::createNodeWithFlatBuffersForSimulator(const std::string& filename) {
    return createNodeWithFlatBuffersFile(filename);
}

Node* TSLoader::loadNodeWithFile(const std::string& fileName) {
    const std::string content = FileUtils::getInstance()->getStringFromFile(fileName);
    return content.empty() ? nullptr : loadNodeWithContent(content);
}

Node* TSLoader::loadNodeWithContent(const std::string& content) { return loadWithCallback(content, nullptr); }

bool TSLoader::bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                            Node* handler) {
    (void)handler;
    return sender && !callbackName.empty() && !callbackType.empty();
}

} // namespace tavik2d
