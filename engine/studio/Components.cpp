// The scene-editor components and the scene reader that attaches them.
#include "engine/studio/Components.h"

#include "engine/2d/Node.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "engine/base/NumberCast.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/NodeReader.h"
#include "engine/studio/SceneReader.h"

#include <rapidjson/document.h>

#include <iterator>
#include <new>

namespace tavikstudio {

// ---------------------------------------------------------------------------------------------
// Attributes

bool ComAttribute::init() {
    setName("ComAttribute");
    return true;
}

int ComAttribute::getInt(const std::string& key, int def) const {
    auto it = _dict.find(key);
    // A stored value is returned even when it was set as another kind, converted by asInt; the
    // default covers only an absent key.
    return it == _dict.end() ? def : it->second.asInt();
}

float ComAttribute::getFloat(const std::string& key, float def) const {
    auto it = _dict.find(key);
    return it == _dict.end() ? def : it->second.asFloat();
}

bool ComAttribute::getBool(const std::string& key, bool def) const {
    auto it = _dict.find(key);
    return it == _dict.end() ? def : it->second.asBool();
}

std::string ComAttribute::getString(const std::string& key, const std::string& def) const {
    auto it = _dict.find(key);
    return it == _dict.end() ? def : it->second.asString();
}

// Returns false before touching the map when the text is empty, malformed or not an object, so
// earlier values survive a failed load. On success the pairs are merged in, and keys absent from
// the file keep their values.
bool ComAttribute::parse(const std::string& jsonFile) {
    const std::string content = tavik2d::FileUtils::getInstance()->getStringFromFile(jsonFile);
    rapidjson::Document json;
    tavik2d::parseJson(json, content.c_str());
    if (content.empty() || json.HasParseError() || !json.IsObject()) {
        tavik2d::log("ComAttribute: cannot read %s", jsonFile.c_str());
        return false;
    }
    setValues(json);
    return true;
}

void ComAttribute::setValues(const rapidjson::Value& object) {
    // Callers may pass any JSON value; one that is not an object leaves the map as it was.
    if (!object.IsObject()) return;
    for (const auto& member : object.GetObject()) {
        const std::string key = member.name.GetString();
        const auto& value = member.value;
        // The order matters, since IsNumber is also true for integers: 3 is stored as an int, 3.5
        // as a float, and 3000000000, too large for a 32-bit int, as a float. Nulls, arrays and
        // nested objects match no branch and are skipped.
        if (value.IsBool()) {
            setBool(key, value.GetBool());
        } else if (value.IsInt()) {
            setInt(key, value.GetInt());
        } else if (value.IsNumber()) {
            setFloat(key, static_cast<float>(value.GetDouble()));
        } else if (value.IsString()) {
            setString(key, value.GetString());
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Audio

namespace {
TavikSonara::SimpleAudioEngine* audio() { return TavikSonara::SimpleAudioEngine::getInstance(); }
} // namespace

bool ComAudio::init() {
    setName("ComAudio");
    return true;
}

// The start kind is not reset, so the sound starts again each time the node enters.
void ComAudio::onEnter() {
    if (_startKind == StartKind::MUSIC) playBackgroundMusic();
    if (_startKind == StartKind::EFFECT) playEffect();
}

void ComAudio::onExit() {
    // The ids move to a local set first, so the record is already empty while the engine stops
    // them. Background music is not among them and is not stopped here.
    const std::set<unsigned int> started = std::move(_startedEffects);
    _startedEffects.clear();
    for (unsigned int id : started) audio()->stopEffect(id);
}

void ComAudio::end() {
    // Ids from the ended engine mean nothing to the next one, so they must not wait for onExit.
    _startedEffects.clear();
    TavikSonara::SimpleAudioEngine::end();
}

void ComAudio::preloadBackgroundMusic(const char* filePath) {
    if (filePath) audio()->preloadBackgroundMusic(filePath);
}

void ComAudio::playBackgroundMusic(const char* filePath, bool loop) {
    // The argument-less form passes _filePath, which is empty until a file is set, so an empty
    // path has to be as harmless as null.
    if (!filePath || !*filePath) return;
    audio()->playBackgroundMusic(filePath, loop);
}

void ComAudio::playBackgroundMusic(const char* filePath) { playBackgroundMusic(filePath, false); }

void ComAudio::playBackgroundMusic() { playBackgroundMusic(_filePath.c_str(), _loop); }

void ComAudio::stopBackgroundMusic(bool releaseData) { audio()->stopBackgroundMusic(releaseData); }

void ComAudio::stopBackgroundMusic() { stopBackgroundMusic(false); }

void ComAudio::pauseBackgroundMusic() { audio()->pauseBackgroundMusic(); }

void ComAudio::resumeBackgroundMusic() { audio()->resumeBackgroundMusic(); }

void ComAudio::rewindBackgroundMusic() { audio()->rewindBackgroundMusic(); }

bool ComAudio::willPlayBackgroundMusic() const { return audio()->willPlayBackgroundMusic(); }

bool ComAudio::isBackgroundMusicPlaying() const { return audio()->isBackgroundMusicPlaying(); }

float ComAudio::getBackgroundMusicVolume() const { return audio()->getBackgroundMusicVolume(); }

void ComAudio::setBackgroundMusicVolume(float volume) { audio()->setBackgroundMusicVolume(volume); }

float ComAudio::getEffectsVolume() const { return audio()->getEffectsVolume(); }

void ComAudio::setEffectsVolume(float volume) { audio()->setEffectsVolume(volume); }

// Returns the engine's id for the new effect, or 0 when the path is null or empty. The record is
// pruned only here, so between calls it may still hold ids of effects that have ended.
unsigned int ComAudio::playEffect(const char* filePath, bool loop) {
    if (!filePath || !*filePath) return 0;
    // Effects that played to their end are forgotten, so the record holds only what plays.
    for (auto it = _startedEffects.begin(); it != _startedEffects.end();) {
        it = audio()->effect(*it) ? std::next(it) : _startedEffects.erase(it);
    }
    const unsigned int id = audio()->playEffect(filePath, loop);
    if (id) _startedEffects.insert(id);
    return id;
}

unsigned int ComAudio::playEffect(const char* filePath) { return playEffect(filePath, false); }

unsigned int ComAudio::playEffect() { return playEffect(_filePath.c_str(), _loop); }

void ComAudio::pauseEffect(unsigned int soundId) { audio()->pauseEffect(soundId); }

void ComAudio::pauseAllEffects() { audio()->pauseAllEffects(); }

void ComAudio::resumeEffect(unsigned int soundId) { audio()->resumeEffect(soundId); }

void ComAudio::resumeAllEffects() { audio()->resumeAllEffects(); }

void ComAudio::stopEffect(unsigned int soundId) {
    // Erasing an id that this component did not start changes nothing, and the engine is still
    // asked to stop it.
    _startedEffects.erase(soundId);
    audio()->stopEffect(soundId);
}

void ComAudio::stopAllEffects() {
    // The engine stops the effects of other components too, but only this component's record is
    // cleared; the others prune theirs when they next play.
    _startedEffects.clear();
    audio()->stopAllEffects();
}

void ComAudio::preloadEffect(const char* filePath) {
    if (filePath) audio()->preloadEffect(filePath);
}

void ComAudio::unloadEffect(const char* filePath) {
    if (filePath) audio()->unloadEffect(filePath);
}

// ---------------------------------------------------------------------------------------------
// Controller, extension data, render

bool ComController::init() {
    setName("ComController");
    return true;
}

bool ComExtensionData::init() {
    setName("ComExtensionData");
    return true;
}

ComRender* ComRender::create(tavik2d::Node* node, const char* comName) {
    return tavik2d::createWith<ComRender>([&](ComRender* render) {
        render->setName(comName ? comName : "");
        // Without an owner yet, setNode only retains the node; onAdd attaches it later.
        render->setNode(node);
        return true;
    });
}

// Gives up the reference taken by setNode; passing null releases the old node and stores nothing.
ComRender::~ComRender() { tavik2d::setRetained(_render, static_cast<tavik2d::Node*>(nullptr)); }

bool ComRender::init() {
    setName("ComRender");
    return true;
}

// Swaps the shown node: the old one leaves the owner while _render still points to it, then the
// reference changes hands, then onAdd attaches the new one. Null just clears the slot, as onAdd
// returns early without a node.
void ComRender::setNode(tavik2d::Node* node) {
    if (node == _render) return;
    if (_owner && _render && _render->getParent() == _owner) _owner->removeChild(_render, true);
    tavik2d::setRetained(_render, node);
    onAdd();
}

void ComRender::onAdd() {
    // A node that already has a parent stays where it is, which also makes repeated calls add it
    // only once.
    if (!_owner || !_render || _render == _owner || _render->getParent()) return;
    // A node cannot show itself or an ancestor of its owner.
    for (tavik2d::Node* up = _owner; up; up = up->getParent()) {
        // Adding an ancestor below its own descendant would close a loop in the tree. With owner A
        // under B and B as the render node, the walk goes from A to B, matches and adds nothing.
        if (up == _render) return;
    }
    _owner->addChild(_render);
}

void ComRender::onRemove() {
    // The parent check spares a node that has since moved elsewhere. The reference stays, so
    // attaching the component again shows the same node.
    if (_owner && _render && _render->getParent() == _owner) _owner->removeChild(_render, true);
}

// ---------------------------------------------------------------------------------------------
// Scene reader

namespace {

SceneReader* sharedSceneReader = nullptr;

// Searches depth first, testing a node before its children, so with duplicate tags the first match
// in that order wins. A null start, as before a scene is loaded, finds nothing.
tavik2d::Node* findByTag(tavik2d::Node* node, int tag) {
    if (!node) return nullptr;
    if (node->getTag() == tag) return node;
    for (tavik2d::Node* child : node->getChildren()) {
        if (tavik2d::Node* found = findByTag(child, tag)) return found;
    }
    return nullptr;
}

} // namespace

SceneReader* SceneReader::getInstance() {
    // A failed allocation leaves the pointer null, so the caller gets null and the next call tries
    // again.
    if (!sharedSceneReader) sharedSceneReader = new (std::nothrow) SceneReader();
    return sharedSceneReader;
}

// Resets the reader without deleting it: the scene is released and the selector and attach type
// return to empty values. Pointers from getInstance therefore stay valid, and the next getInstance
// returns this same object with no selector set.
void SceneReader::destroyInstance() {
    if (!sharedSceneReader) return;
    tavik2d::setRetained(sharedSceneReader->_node, static_cast<tavik2d::Node*>(nullptr));
    sharedSceneReader->_selector = nullptr;
    sharedSceneReader->_attachComponent = AttachComponentType::EMPTY_NODE;
}

// Reads a scene file and keeps its root for getNodeByTag. The callback may capture this because
// the reader that holds it lives only for this call.
tavik2d::Node* SceneReader::createNodeWithSceneFile(const std::string& fileName, AttachComponentType attachComponent) {
    _attachComponent = attachComponent;
    // The selector may be replaced while it runs: each call goes through a copy.
    NodeReader reader([this](tavik2d::Ref* object) {
        std::function<void(tavik2d::Ref*, void*)> selector = _selector;
        if (selector) selector(object, nullptr);
    });
    reader.setRenderNodesStandForObjects(attachComponent == AttachComponentType::RENDER_NODE);
    tavik2d::Node* root = reader.readNodeFile(fileName);
    // On failure the previous scene stays retained, so getNodeByTag goes on searching it, although
    // the attach type has already changed.
    if (!root) {
        tavik2d::log("SceneReader: cannot read %s", fileName.c_str());
        return nullptr;
    }
    // The reader holds its own reference until another scene loads or destroyInstance runs, so tag
    // lookups work on a live tree even if the caller drops the root.
    tavik2d::setRetained(_node, root);
    return root;
}

tavik2d::Node* SceneReader::getNodeByTag(int tag) { return findByTag(_node, tag); }

} // namespace tavikstudio
