// Components that scene-editor files attach to nodes: attributes, audio, controller, extension
// data and a render node.
#pragma once

#include "engine/2d/Component.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Value.h"

#include <rapidjson/document.h>

#include <set>
#include <string>

namespace tavik2d {
class Node;
}

namespace tavikstudio {

// Named values of a node, set by scripts or read from a JSON object file.
class ComAttribute : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComAttribute)
    static tavik2d::Ref* createInstance() { return create(); }
    bool init() override;

    void setInt(const std::string& key, int value) { _dict[key] = tavik2d::Value(value); }
    void setFloat(const std::string& key, float value) { _dict[key] = tavik2d::Value(value); }
    void setBool(const std::string& key, bool value) { _dict[key] = tavik2d::Value(value); }
    void setString(const std::string& key, const std::string& value) { _dict[key] = tavik2d::Value(value); }
    int getInt(const std::string& key, int def = 0) const;
    float getFloat(const std::string& key, float def = 0.0f) const;
    bool getBool(const std::string& key, bool def = false) const;
    std::string getString(const std::string& key, const std::string& def = "") const;
    // Takes the top-level pairs of a JSON object file; false when it cannot be read.
    bool parse(const std::string& jsonFile);
    // Takes the pairs of a JSON object: booleans, integers, other numbers and texts.
    void setValues(const rapidjson::Value& object);

private:
    tavik2d::ValueMap _dict;
};

// A node's sounds, played through the simple audio engine: the background track and effects
// with their volumes and loops. The file and loop flag are what the argument-less play forms
// play; a component read from a scene file with "play" starts that sound when its node enters
// the scene, and the effects a component started stop when its node leaves it.
class ComAudio : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComAudio)
    static tavik2d::Ref* createInstance() { return create(); }
    bool init() override;
    void onEnter() override;
    void onExit() override;

    // Ends the audio engine: every sound stops and the engine goes back to its first state.
    void end();
    void preloadBackgroundMusic(const char* filePath);
    void playBackgroundMusic(const char* filePath, bool loop);
    void playBackgroundMusic(const char* filePath);
    void playBackgroundMusic();
    void stopBackgroundMusic(bool releaseData);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool willPlayBackgroundMusic() const;
    bool isBackgroundMusicPlaying() const;
    float getBackgroundMusicVolume() const;
    void setBackgroundMusicVolume(float volume);
    float getEffectsVolume() const;
    void setEffectsVolume(float volume);
    // The id of the effect started (0 for a file that is missing or no sound).
    unsigned int playEffect(const char* filePath, bool loop);
    unsigned int playEffect(const char* filePath);
    unsigned int playEffect();
    void pauseEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeEffect(unsigned int soundId);
    void resumeAllEffects();
    void stopEffect(unsigned int soundId);
    void stopAllEffects();
    void preloadEffect(const char* filePath);
    void unloadEffect(const char* filePath);
    void setFile(const char* filePath) { _filePath = filePath ? filePath : ""; }
    const char* getFile() const { return _filePath.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool isLoop() const { return _loop; }

    // What a scene file asks of the component when its node enters the scene: nothing, the
    // file as background music, or the file as an effect.
    enum class StartKind { NONE, MUSIC, EFFECT };
    void setStartKind(StartKind kind) { _startKind = kind; }

private:
    std::string _filePath;
    bool _loop = false;
    StartKind _startKind = StartKind::NONE;
    std::set<unsigned int> _startedEffects;
};

class ComController : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComController)
    static tavik2d::Ref* createInstance() { return create(); }
    bool init() override;
};

// The action tag and custom text that the scene editor gives a node.
class ComExtensionData : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComExtensionData)
    static tavik2d::Ref* createInstance() { return create(); }
    bool init() override;

    void setCustomProperty(const std::string& property) { _customProperty = property; }
    std::string getCustomProperty() const { return _customProperty; }
    void setActionTag(int actionTag) { _actionTag = actionTag; }
    int getActionTag() const { return _actionTag; }

private:
    std::string _customProperty;
    int _actionTag = 0;
};

// A component that carries a node to draw: the node is a child of the component's owner while the
// component is attached.
class ComRender : public tavik2d::Component {
public:
    TV_CREATE_FUNC(ComRender)
    static ComRender* create(tavik2d::Node* node, const char* comName);
    static tavik2d::Ref* createInstance() { return create(); }
    ComRender() = default;
    ~ComRender() override;
    bool init() override;

    void setNode(tavik2d::Node* node);
    tavik2d::Node* getNode() const { return _render; }
    void onAdd() override;
    void onRemove() override;

private:
    tavik2d::Node* _render = nullptr;  // retained
};

} // namespace tavikstudio
