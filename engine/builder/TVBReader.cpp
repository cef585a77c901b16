// The builder reader: node graphs read from builder files, with their outlets, callbacks and
// animation managers.
#include "engine/builder/TVBReader.h"

#include "engine/2d/Label.h"
#include "engine/2d/Layer.h"
#include "engine/2d/Particles.h"
#include "engine/2d/Sprite.h"
#include "engine/actions/Menu.h"
#include "engine/actions/MenuItem.h"
#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"

#include <rapidjson/document.h>

#include <functional>

namespace tavikbuilder {

using tavik2d::log;

// ---------------------------------------------------------------------------------------------
// Loader library

namespace {
NodeLoaderLibrary* s_library = nullptr;
float s_resolutionScale = 1.0f;
} // namespace

NodeLoaderLibrary* NodeLoaderLibrary::getInstance() {
    if (!s_library) s_library = new NodeLoaderLibrary();
    return s_library;
}

void NodeLoaderLibrary::destroyInstance() {
    tavik2d::safeRelease(s_library);
}

// ---------------------------------------------------------------------------------------------
// Reader

TVBReader::TVBReader() : _animationManager(new TVBAnimationManager()) {}

TVBReader::TVBReader(TVBReader* other) : TVBReader() {
    if (!other) return;
    _assigner = other->_assigner;
    _resolver = other->_resolver;
    _listener = other->_listener;
    _rootPath = other->_rootPath;
}

TVBReader::TVBReader(NodeLoaderLibrary* /*library*/, TVBMemberVariableAssigner* assigner,
                     TVBSelectorResolver* resolver, NodeLoaderListener* listener)
    : TVBReader() {
    _assigner = assigner;
    _resolver = resolver;
    _listener = listener;
}

TVBReader::~TVBReader() {
    tavik2d::safeRelease(_animationManager);
}

void TVBReader::setAnimationManager(TVBAnimationManager* manager) {
    tavik2d::setRetained(_animationManager, manager);
}

Vector<TVBAnimationManager*> TVBReader::getAnimationManagersForNodes() const { return _managersForNodes; }
Vector<Node*> TVBReader::getNodesWithAnimationManagers() const { return _nodesWithManagers; }

void TVBReader::setResolutionScale(float scale) { s_resolutionScale = scale; }
float TVBReader::getResolutionScale() { return s_resolutionScale; }

void TVBReader::addDocumentCallbackControlEvents(int eventType) {
    if (_animationManager) _animationManager->addDocumentCallbackControlEvents(eventType);
}

bool TVBReader::readCallbackKeyframesForSeq(TVBSequence* sequence) { return sequence && !sequence->callbacks.empty(); }
bool TVBReader::readSoundKeyframesForSeq(TVBSequence* /*sequence*/) { return false; }
std::string TVBReader::readUTF8() { return std::string(); }

struct TVBReader::Reading {
    Ref* owner;
    TVBAnimationManager* manager;
};

namespace {

using Json = rapidjson::Value;

Node* makeNode(const std::string& kind) {
    static const std::map<std::string, std::function<Node*()>> makers = {
        {"Node", [] { return static_cast<Node*>(Node::create()); }},
        {"Layer", [] { return static_cast<Node*>(tavik2d::Layer::create()); }},
        {"LayerColor", [] { return static_cast<Node*>(tavik2d::LayerColor::create()); }},
        {"LayerGradient", [] { return static_cast<Node*>(tavik2d::LayerGradient::create()); }},
        {"Sprite", [] { return static_cast<Node*>(tavik2d::Sprite::create()); }},
        {"Label", [] { return static_cast<Node*>(tavik2d::Label::create()); }},
        {"Menu", [] { return static_cast<Node*>(tavik2d::Menu::create()); }},
        {"MenuItem", [] { return static_cast<Node*>(tavik2d::MenuItem::create()); }},
        {"MenuItemImage", [] { return static_cast<Node*>(tavik2d::MenuItemImage::create()); }},
        {"MenuItemFont", [] { return static_cast<Node*>(tavik2d::MenuItemFont::create()); }},
        {"MenuItemLabel", [] { return static_cast<Node*>(tavik2d::MenuItemLabel::create()); }},
        {"MenuItemSprite", [] { return static_cast<Node*>(tavik2d::MenuItemSprite::create()); }},
        {"MenuItemToggle", [] { return static_cast<Node*>(tavik2d::MenuItemToggle::create()); }},
        {"MenuItemAtlasFont", [] { return static_cast<Node*>(tavik2d::MenuItemAtlasFont::create()); }},
        {"ParticleSystemQuad", [] { return static_cast<Node*>(tavik2d::ParticleSystemQuad::create()); }},
    };
    auto it = makers.find(kind);
    return it == makers.end() ? nullptr : it->second();
}

std::string text(const Json& object, const char* key) {
    return object.HasMember(key) && object[key].IsString() ? object[key].GetString() : std::string();
}

} // namespace

Node* TVBReader::readNode(Reading& reading, const void* source) {
    const Json& json = *static_cast<const Json*>(source);
    if (!json.IsObject()) return nullptr;
    const std::string kind = json.HasMember("class") ? text(json, "class") : "Node";
    Node* node = makeNode(kind);
    if (!node) {
        log("TVBReader: no loader for the class \"%s\"", kind.c_str());
        return nullptr;
    }
    node->setName(text(json, "name"));
    if (json.HasMember("size") && json["size"].IsArray() && json["size"].Size() == 2 && json["size"][0].IsNumber() &&
        json["size"][1].IsNumber()) {
        node->setContentSize(Size(json["size"][0].GetFloat() * s_resolutionScale,
                                  json["size"][1].GetFloat() * s_resolutionScale));
    }
    const std::string outlet = text(json, "outlet");
    if (!outlet.empty()) {
        const bool assigned = reading.owner && _assigner &&
                              _assigner->onAssignTVBMemberVariable(reading.owner, outlet.c_str(), node);
        if (reading.owner && !assigned) {
            addOwnerOutletName(outlet);
            addOwnerOutletNode(node);
        } else if (!reading.owner) {
            reading.manager->addDocumentOutletName(outlet);
            reading.manager->addDocumentOutletNode(node);
        }
    }
    const std::string callback = text(json, "callback");
    if (!callback.empty()) {
        const int events = json.HasMember("controlEvents") && json["controlEvents"].IsInt() ? json["controlEvents"].GetInt() : 0;
        if (reading.owner) {
            _ownerCallbackNames.push_back(Value(callback));
            _ownerCallbackNodes.pushBack(node);
            addOwnerCallbackControlEvents(events);
        } else {
            reading.manager->addDocumentCallbackName(callback);
            reading.manager->addDocumentCallbackNode(node);
            reading.manager->addDocumentCallbackControlEvents(events);
        }
    }
    if (json.HasMember("children") && json["children"].IsArray()) {
        for (const Json& child : json["children"].GetArray()) {
            if (Node* made = readNode(reading, &child)) node->addChild(made);
        }
    }
    if (_listener) _listener->onNodeLoaded(node);
    return node;
}

Node* TVBReader::readNodeGraphFromFile(const char* fileName, Ref* owner) {
    return readNodeGraphFromFile(fileName, owner, tavik2d::Stage::get()->getWinSize());
}

Node* TVBReader::readNodeGraphFromFile(const char* fileName, Ref* owner, const Size& parentSize) {
    if (!fileName || !*fileName) return nullptr;
    tavik2d::FileUtils* files = tavik2d::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(_rootPath + fileName);
    const std::string source = path.empty() ? std::string() : files->getStringFromFile(path);
    rapidjson::Document json;
    if (source.empty() || tavik2d::parseJson(json, source.c_str()).HasParseError() || !json.IsObject() || !json.HasMember("root")) {
        log("TVBReader: cannot read the builder file \"%s\"", fileName);
        return nullptr;
    }
    auto* manager = new TVBAnimationManager();
    manager->autorelease();
    setAnimationManager(manager);
    manager->setRootContainerSize(parentSize);
    manager->setDocumentControllerName(text(json, "documentControllerName"));
    if (json.HasMember("sequences") && json["sequences"].IsArray()) {
        for (const Json& s : json["sequences"].GetArray()) {
            if (!s.IsObject()) continue;
            auto* sequence = new TVBSequence();
            sequence->autorelease();
            sequence->name = text(s, "name");
            sequence->sequenceId = s.HasMember("id") && s["id"].IsInt() ? s["id"].GetInt() : -1;
            sequence->duration = s.HasMember("duration") && s["duration"].IsNumber() ? s["duration"].GetFloat() : 0.0f;
            if (s.HasMember("callbacks") && s["callbacks"].IsArray()) {
                for (const Json& c : s["callbacks"].GetArray()) {
                    if (c.IsObject() && c.HasMember("time") && c["time"].IsNumber())
                        sequence->callbacks.emplace_back(c["time"].GetFloat(), text(c, "name"));
                }
            }
            manager->getSequences().pushBack(sequence);
        }
    }
    Reading reading{owner, manager};
    Node* root = readNode(reading, &json["root"]);
    if (!root) return nullptr;
    manager->setRootNode(root);
    _nodesWithManagers.pushBack(root);
    _managersForNodes.pushBack(manager);
    if (json.HasMember("autoPlaySequenceId") && json["autoPlaySequenceId"].IsInt()) {
        manager->setAutoPlaySequenceId(json["autoPlaySequenceId"].GetInt());
        if (manager->getAutoPlaySequenceId() >= 0)
            manager->runAnimationsForSequenceIdTweenDuration(manager->getAutoPlaySequenceId(), 0);
    }
    return root;
}

} // namespace tavikbuilder
