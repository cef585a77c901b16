// Builder files: reading node graphs and running their animation sequences.
#include "engine/builder/BuilderReader.h"

#include "engine/2d/Label.h"
#include "engine/2d/Layer.h"
#include "engine/2d/Particles.h"
#include "engine/2d/Sprite.h"
#include "engine/actions/Menu.h"
#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"

#include <rapidjson/document.h>

#include <functional>

namespace tavikbuilder {

using tavik2d::log;

// ---------------------------------------------------------------------------------------------
// Loader library

namespace {
// Created on the first getInstance call and kept in this static, which holds the reference that
// new gives until destroyInstance releases it.
NodeLoaderLibrary* s_library = nullptr;
// One scale shared by every reader. readNode applies it when it reads a node's "size", so a change
// affects only nodes read afterwards.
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
// Animation manager


TVBAnimationManager::TVBAnimationManager() { init(); }

// Teardown must unschedule before anything is released, because the scheduled lambda holds a bare
// this pointer and would otherwise call into a destroyed manager.
TVBAnimationManager::~TVBAnimationManager() {
    // Only a manager that runs a sequence is scheduled; the others never touch the director.
    if (_running) {
        if (auto* scheduler = tavik2d::Stage::get()->getScheduler()) scheduler->unscheduleAllForTarget(this);
    }
    tavik2d::safeRelease(_running);
    for (auto& entry : _callFuncs) entry.second->release();
    for (auto& entry : _objects) {
        // An entry can hold null, since setObject makes the slot before storing and accepts a null
        // object, so each one is tested before its release.
        if (entry.second) entry.second->release();
    }
}

bool TVBAnimationManager::init() { return true; }

// The size a node is laid out against: its parent's content size. The root, a node without a
// parent and null get the size given for the whole graph instead.
Size TVBAnimationManager::getContainerSize(Node* node) const {
    if (!node || node == _rootNode || !node->getParent()) return _rootContainerSize;
    return node->getParent()->getContentSize();
}

// Names are compared exactly and the first match wins, so a later sequence with a duplicate name
// cannot be reached by name.
TVBSequence* TVBAnimationManager::sequenceNamed(const std::string& name) const {
    for (TVBSequence* sequence : _sequences) {
        if (sequence && sequence->name == name) return sequence;
    }
    return nullptr;
}

TVBSequence* TVBAnimationManager::sequenceWithId(int id) const {
    for (TVBSequence* sequence : _sequences) {
        if (sequence && sequence->sequenceId == id) return sequence;
    }
    return nullptr;
}

// Gives -1 for a null or unknown name. A sequence read from a file without an integer "id" also
// has -1, so that result alone does not prove the name is missing.
int TVBAnimationManager::getSequenceId(const char* sequenceName) const {
    const TVBSequence* sequence = sequenceName ? sequenceNamed(sequenceName) : nullptr;
    return sequence ? sequence->sequenceId : -1;
}

float TVBAnimationManager::getSequenceDuration(const char* sequenceName) const {
    const TVBSequence* sequence = sequenceName ? sequenceNamed(sequenceName) : nullptr;
    return sequence ? sequence->duration : 0.0f;
}

// All the run methods end here. A null sequence is logged and changes nothing, so a sequence
// already running carries on after a request for an unknown one.
void TVBAnimationManager::start(TVBSequence* sequence) {
    if (!sequence) {
        log("TVBAnimationManager: no such sequence");
        return;
    }
    tavik2d::setRetained(_running, sequence);
    // The clock restarts from zero here, so starting the sequence that is already running plays it
    // from its beginning.
    _elapsed = 0;
    if (auto* scheduler = tavik2d::Stage::get()->getScheduler()) {
        // The target and the key text given here must match the unschedule call in update, or the
        // finished sequence's timer would not be found.
        scheduler->schedule([this](float dt) { update(dt); }, this, 0.0f, false, "TVBAnimationManager");
    }
}

void TVBAnimationManager::runAnimationsForSequenceNamed(const char* name) {
    start(name ? sequenceNamed(name) : nullptr);
}

void TVBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float /*tween*/) {
    runAnimationsForSequenceNamed(name);
}

void TVBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float /*tween*/) {
    start(sequenceWithId(sequenceId));
}

// The pointer is into the running sequence's own string, so copy the text if it must last beyond
// that sequence. Null means nothing is running.
const char* TVBAnimationManager::getRunningSequenceName() const {
    return _running ? _running->name.c_str() : nullptr;
}

// Advances the clock, fires the callbacks whose time was passed in this step, then ends the
// sequence once its duration is reached. A callback can change _running, so it is compared with
// the local sequence after each call.
void TVBAnimationManager::update(float dt) {
    if (!_running) return;
    // A callback may start another sequence or drop this manager's last reference.
    retain();
    TVBSequence* sequence = _running;
    sequence->retain();
    const float from = _elapsed;
    _elapsed += dt;
    for (const auto& callback : sequence->callbacks) {
        // The window includes its start and excludes its end, and each step starts where the last
        // one stopped, so a callback is neither skipped nor repeated between steps. With steps of
        // 0.1, the first covers 0 up to 0.1 and fires a callback at 0; one at exactly 0.1 waits
        // for the second step.
        if (!(callback.first >= from && callback.first < _elapsed)) continue;
        auto it = _callFuncs.find(callback.second);
        if (it != _callFuncs.end()) it->second->execute();
        // Once a callback has started another sequence, _elapsed belongs to that one, so the
        // remaining callbacks here can no longer be measured against it.
        if (_running != sequence) break;
    }
    if (_running == sequence && _elapsed >= sequence->duration) {
        // The name is copied before _running is released. The timer goes too, which keeps the
        // destructor's rule that a manager without a running sequence is not scheduled.
        _lastCompletedSequenceName = sequence->name;
        tavik2d::safeRelease(_running);
        if (auto* scheduler = tavik2d::Stage::get()->getScheduler())
            scheduler->unschedule("TVBAnimationManager", this);
    }
    sequence->release();
    // This must stay the last statement: it may drop the final reference and destroy the manager,
    // so no member may be touched after it.
    release();
}

// Holds one reference per name. A new call-func replaces the one stored under the same name, and
// null just removes it.
void TVBAnimationManager::setCallFunc(tavik2d::CallFunc* callFunc, const std::string& callbackNamed) {
    auto it = _callFuncs.find(callbackNamed);
    if (it != _callFuncs.end()) {
        it->second->release();
        _callFuncs.erase(it);
    }
    if (!callFunc) return;
    callFunc->retain();
    _callFuncs[callbackNamed] = callFunc;
}

tavik2d::Sequence* TVBAnimationManager::actionForCallbackChannel(TVBSequenceProperty* channel) {
    if (!channel) return nullptr;
    Vector<tavik2d::FiniteTimeAction*> actions;
    for (auto& entry : _callFuncs) actions.pushBack(entry.second);
    return actions.empty() ? nullptr : tavik2d::Sequence::create(actions);
}

tavik2d::Sequence* TVBAnimationManager::actionForSoundChannel(TVBSequenceProperty* /*channel*/) {
    return nullptr;  // nothing is heard
}

void TVBAnimationManager::moveAnimationsFromNode(Node* fromNode, Node* toNode) {
    if (!fromNode || !toNode) return;
    // Entries are taken out into a separate map first and put back afterwards, so the loop never
    // meets what it has just added. This also keeps the values when both nodes are the same. Where
    // toNode already has a value for a property, the moved one overwrites it.
    std::map<std::pair<Node*, std::string>, Value> moved;
    for (auto it = _baseValues.begin(); it != _baseValues.end();) {
        if (it->first.first == fromNode) {
            moved[{toNode, it->first.second}] = it->second;
            it = _baseValues.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& entry : moved) _baseValues[entry.first] = entry.second;
}

void TVBAnimationManager::setBaseValue(const Value& value, Node* node, const std::string& propertyName) {
    if (node) _baseValues[{node, propertyName}] = value;
}

void TVBAnimationManager::setObject(Ref* object, Node* node, const std::string& propertyName) {
    if (!node) return;
    Ref*& slot = _objects[{node, propertyName}];
    tavik2d::setRetained(slot, object);
}

void TVBAnimationManager::debug() {
    log("TVBAnimationManager: %zd sequences, running \"%s\"", _sequences.size(),
        _running ? _running->name.c_str() : "");
}

ValueVector TVBAnimationManager::getKeyframeCallbacks() const {
    ValueVector callbacks;
    for (TVBSequence* sequence : _sequences) {
        if (!sequence) continue;
        // Each entry joins the sequence and callback names with a colon: a callback "done" in the
        // sequence "intro" gives "intro:done".
        for (const auto& callback : sequence->callbacks) callbacks.push_back(Value(sequence->name + ":" + callback.second));
    }
    return callbacks;
}

// ---------------------------------------------------------------------------------------------
// Reader

TVBReader::TVBReader() : _animationManager(new TVBAnimationManager()) {}

// Copies the other reader's collaborators and root path but not its manager or collected lists.
// The delegated constructor runs first, so this reader has a manager of its own even when other is
// null.
TVBReader::TVBReader(TVBReader* other) : TVBReader() {
    if (!other) return;
    _assigner = other->_assigner;
    _resolver = other->_resolver;
    _listener = other->_listener;
    _rootPath = other->_rootPath;
}

// The library argument is not used: makeNode picks the node class from its own fixed table.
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

// What stays the same through the recursion over one file. A null owner sends outlets and
// callbacks to the manager's document lists; otherwise they concern the owner. Both pointers are
// borrowed for the length of the read.
struct TVBReader::Reading {
    Ref* owner;
    TVBAnimationManager* manager;
};

namespace {

using Json = rapidjson::Value;

// Maps a builder class name to a newly created node. The table is built on the first call and
// matched exactly, so an unlisted or differently spelled class gives null.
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

// A missing key and a value that is not a string both give an empty string, so callers treat
// "absent" and "empty" alike.
std::string text(const Json& object, const char* key) {
    return object.HasMember(key) && object[key].IsString() ? object[key].GetString() : std::string();
}

} // namespace

// Builds one node and, by recursion, its subtree. The source must point to a rapidjson value. Null
// means this node could not be made, and its children are then not read either.
Node* TVBReader::readNode(Reading& reading, const void* source) {
    const Json& json = *static_cast<const Json*>(source);
    if (!json.IsObject()) return nullptr;
    // A missing "class" means a plain Node, but a "class" that is not a string becomes an empty
    // name, which no maker matches, so that node is refused.
    const std::string kind = json.HasMember("class") ? text(json, "class") : "Node";
    Node* node = makeNode(kind);
    if (!node) {
        log("TVBReader: no loader for the class \"%s\"", kind.c_str());
        return nullptr;
    }
    node->setName(text(json, "name"));
    // Anything but an array of exactly two numbers leaves the created node's own size. With a
    // resolution scale of 2, [100, 50] becomes 200 by 100.
    if (json.HasMember("size") && json["size"].IsArray() && json["size"].Size() == 2 && json["size"][0].IsNumber() &&
        json["size"][1].IsNumber()) {
        node->setContentSize(Size(json["size"][0].GetFloat() * s_resolutionScale,
                                  json["size"][1].GetFloat() * s_resolutionScale));
    }
    const std::string outlet = text(json, "outlet");
    if (!outlet.empty()) {
        // The owner's assigner is asked first. Only an outlet it declines, or one with no assigner
        // to ask, goes to the owner lists; without an owner, the outlet is recorded on the
        // manager.
        const bool assigned = reading.owner && _assigner &&
                              _assigner->onAssignTVBMemberVariable(reading.owner, outlet.c_str(), node);
        if (reading.owner && !assigned) {
            // Name and node are added as a pair, so the two lists must keep growing together for
            // an entry in one to match the other.
            addOwnerOutletName(outlet);
            addOwnerOutletNode(node);
        } else if (!reading.owner) {
            reading.manager->addDocumentOutletName(outlet);
            reading.manager->addDocumentOutletNode(node);
        }
    }
    const std::string callback = text(json, "callback");
    if (!callback.empty()) {
        // Missing or non-integer control events become 0, and that 0 is still recorded, so every
        // callback adds a name, a node and an events value.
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
            // A child that cannot be read is left out with its whole subtree, while its siblings
            // are still read and added in file order.
            if (Node* made = readNode(reading, &child)) node->addChild(made);
        }
    }
    // The listener hears of a node after its children are attached, so deeper nodes are reported
    // before their parents and the root comes last.
    if (_listener) _listener->onNodeLoaded(node);
    return node;
}

Node* TVBReader::readNodeGraphFromFile(const char* fileName, Ref* owner) {
    // Without a given parent size, the window's size becomes the root container size.
    return readNodeGraphFromFile(fileName, owner, tavik2d::Stage::get()->getWinSize());
}

Node* TVBReader::readNodeGraphFromFile(const char* fileName, Ref* owner, const Size& parentSize) {
    if (!fileName || !*fileName) return nullptr;
    tavik2d::FileUtils* files = tavik2d::FileUtils::getInstance();
    // The root path is put in front as plain text with no separator added, so it has to end in one
    // itself: "ui/" and "menu.json" give "ui/menu.json".
    const std::string path = files->fullPathForFilename(_rootPath + fileName);
    const std::string source = path.empty() ? std::string() : files->getStringFromFile(path);
    rapidjson::Document json;
    // The order of these tests matters: the text must parse, and the result must be an object,
    // before HasMember may be asked about it.
    if (source.empty() || tavik2d::parseJson(json, source.c_str()).HasParseError() || !json.IsObject() || !json.HasMember("root")) {
        log("TVBReader: cannot read the builder file \"%s\"", fileName);
        return nullptr;
    }
    auto* manager = new TVBAnimationManager();
    manager->autorelease();
    // Each file gets a fresh manager, which replaces the reader's current one, so the sequences of
    // two files do not mix. It is set before the nodes are read because their document outlets and
    // callbacks go to it.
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
                    // A callback without a numeric time is dropped, while one without a name is
                    // kept with an empty name.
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
    // The root and its manager are added together, and only after the root was made, so the same
    // index in both lists refers to the same file.
    _nodesWithManagers.pushBack(root);
    _managersForNodes.pushBack(manager);
    // Auto-play comes last because the id is looked up among the sequences read above. A negative
    // id plays nothing, and an id no sequence has is only logged.
    if (json.HasMember("autoPlaySequenceId") && json["autoPlaySequenceId"].IsInt()) {
        manager->setAutoPlaySequenceId(json["autoPlaySequenceId"].GetInt());
        if (manager->getAutoPlaySequenceId() >= 0)
            manager->runAnimationsForSequenceIdTweenDuration(manager->getAutoPlaySequenceId(), 0);
    }
    return root;
}

} // namespace tavikbuilder
