// The simple audio engine: one background music track and any number of sound effects.
//
// Music is streamed from its file; effects are decoded whole (long ones streamed) and kept until
// unloaded. Both play on the audio device (see AudioOutput.h). Without a device nothing is heard,
// and the engine keeps every state a script can read back (the track and whether it plays,
// volumes, effect ids and their states) as a playing engine would. A file that is no sound the
// decoder reads is never played (and logged).
#pragma once

#include "engine/audio/AudioOutput.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace TavikSonara {

class SimpleAudioEngine {
public:
    // The singleton, made on first use.
    static SimpleAudioEngine* getInstance();
    // Ends the engine: the next getInstance gives an engine in its first state. The object itself
    // stays, so a pointer a script still holds never dangles.
    static void end();

    virtual ~SimpleAudioEngine();

    // Opens the track ahead of playBackgroundMusic with the same path.
    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop = false);
    virtual void stopBackgroundMusic(bool releaseData = false);
    virtual void pauseBackgroundMusic();
    // Continues paused music; stopped music stays stopped.
    virtual void resumeBackgroundMusic();
    // Plays the track from its start.
    virtual void rewindBackgroundMusic();
    // True once a track was preloaded or played and until its data is released.
    virtual bool willPlayBackgroundMusic();
    // False once a track that does not loop has played to its end.
    virtual bool isBackgroundMusicPlaying();
    // Volumes lie in [0, 1]; a value outside is clamped.
    virtual float getBackgroundMusicVolume();
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    virtual void setEffectsVolume(float volume);

    // A new effect id (never 0); 0 for a file that is missing or no sound. The effect is heard at
    // gain times the effects volume.
    virtual unsigned int playEffect(const char* filePath, bool loop = false, float pitch = 1.0f,
                                    float pan = 0.0f, float gain = 1.0f);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    // Pauses the effects that play (not those already paused) and gives their ids, for resuming
    // just those later.
    std::vector<unsigned int> pausePlayingEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    // Decodes the file ahead of playEffect.
    virtual void preloadEffect(const char* filePath);
    // Forgets the decoded file and stops its effects.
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
    // The effect of an id that plays or is paused; null once stopped or played to its end.
    const Effect* effect(unsigned int soundId) const;
    const std::string& backgroundMusic() const { return _musicPath; }
    bool isBackgroundMusicLooping() const { return _musicLoop; }
    bool isEffectPreloaded(const std::string& filePath) const { return _preloaded.count(filePath) != 0; }

protected:
    SimpleAudioEngine();

private:
    struct Playing {
        Effect effect;
        std::unique_ptr<tavik2d::audio::Voice> voice;  // null without a sound device
    };

    void reset();
    // Opens the file of the track `path` names for the voice that will play it; false (logged)
    // when it is no playable sound.
    bool openMusic(const std::string& path);
    // Plays the loaded track from its start.
    void startMusic();
    // Lets effects that have played to their end go.
    void sweepEffects();
    Playing* playing(unsigned int soundId);
    void setPaused(Playing& effect, bool paused);

    std::string _musicPath;
    bool _musicLoaded = false;
    bool _musicPlaying = false;
    bool _musicPaused = false;
    bool _musicLoop = false;
    float _musicVolume = 1.0f;
    float _effectsVolume = 1.0f;
    unsigned int _lastEffectId = 0;
    std::unique_ptr<tavik2d::audio::SoundFile> _musicFile;  // opened, not yet playing
    std::unique_ptr<tavik2d::audio::Voice> _music;
    std::map<unsigned int, Playing> _effects;
    tavik2d::audio::SoundCache _effectSounds;
    std::set<std::string> _preloaded;
};

} // namespace TavikSonara
