// The audio component: a node's background track and sound effects.
#pragma once

#include "engine/2d/Component.h"
#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

#include <set>
#include <string>

namespace tavikstudio {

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

} // namespace tavikstudio
