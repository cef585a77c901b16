// The simple audio engine: one background music track and any number of sound effects.
//
// Nothing is heard: the machine the simulator runs on may have no sound device, and a game only
// observes what the engine reports. The engine keeps every state a script can read back (the
// track and whether it plays, volumes, effect ids and their states) exactly as a playing engine
// would.
#pragma once

#include <map>
#include <set>
#include <string>

namespace TavikSonara {

class SimpleAudioEngine {
public:
    // The singleton, made on first use.
    static SimpleAudioEngine* getInstance();
    // Ends the engine: the next getInstance gives an engine in its first state. The object itself
    // stays, so a pointer a script still holds never dangles.
    static void end();

    virtual ~SimpleAudioEngine();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    // True once a track was preloaded or played and until its data is released.
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    // Volumes lie in [0, 1]; a value outside is clamped.
    virtual float getBackgroundMusicVolume();
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);

    // A new effect id (never 0) for a named file; 0 for an empty path.
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f,
                                    float pan = 0.0f, float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

    // What the engine holds, for those who inspect it (tools, tests).
    struct Effect {
        std::string filePath;
        bool loop = false;
        float pitch = 1.0f;
        float pan = 0.0f;
        float gain = 1.0f;
        bool paused = false;
    };
    // The effect of an id that plays or is paused; null once stopped.
    const Effect* effect(unsigned int soundId) const;
    const std::string& backgroundMusic() const { return _musicPath; }
    bool isBackgroundMusicLooping() const { return _musicLoop; }
    bool isEffectPreloaded(const std::string& filePath) const { return _preloaded.count(filePath) != 0; }

protected:
    SimpleAudioEngine() = default;
    SimpleAudioEngine& operator=(const SimpleAudioEngine&) = default;

private:
    std::string _musicPath;
    bool _musicLoaded = false;
    bool _musicPlaying = false;
    bool _musicLoop = false;
    float _musicVolume = 1.0f;
    float _effectsVolume = 1.0f;
    unsigned int _lastEffectId = 0;
    std::map<unsigned int, Effect> _effects;
    std::set<std::string> _preloaded;
};

} // namespace TavikSonara
