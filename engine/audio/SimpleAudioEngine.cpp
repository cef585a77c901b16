// The simple audio engine's track, volumes and effects, played on the audio device when there is one.
#include "engine/audio/SimpleAudioEngine.h"

#include "engine/audio/SoundFile.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <algorithm>

namespace TavikSonara {

namespace audio = tavik2d::audio;

namespace {

// Keeps one music track and a map of effects as plain state, with a voice beside each when there
// is a sound device. Music goes from openMusic, which opens the file, to startMusic, which hands
// that file to a streaming voice; effects go from the sound cache to a voice stored under a new
// id. Without a device the voices stay null and the flags and map entries alone answer queries, so
// voices are tested before use. A voice that ends by itself changes no flag: queries ask the
// voice, and playEffect sweeps ended effects out.
SimpleAudioEngine* s_instance = nullptr;

// Brings a volume into [0, 1]: 1.7 becomes 1, -0.2 becomes 0.
float clampVolume(float volume) {
    // NaN compares false both ways and would survive std::clamp: silence it.
    if (!(volume >= 0.0f)) return 0.0f;
    return std::min(volume, 1.0f);
}

// Building a std::string from a null pointer is undefined, so null becomes the empty path, which
// names no sound here.
std::string textOf(const char* text) { return text ? text : ""; }

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (!s_instance) s_instance = new SimpleAudioEngine();
    return s_instance;
}

void SimpleAudioEngine::end() {
    // Resets in place and creates nothing when no engine was ever asked for.
    if (s_instance) s_instance->reset();
}

SimpleAudioEngine::SimpleAudioEngine() = default;
SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::reset() {
    _music.reset();
    _musicFile.reset();
    // The effects' voices go before the cache that holds the sounds they were started from.
    _effects.clear();
    _effectSounds.clear();
    _preloaded.clear();
    _musicPath.clear();
    _musicLoaded = _musicPlaying = _musicPaused = _musicLoop = false;
    _musicVolume = _effectsVolume = 1.0f;
    // Ids begin again at 1, so an id kept from before the reset may later name a different effect.
    _lastEffectId = 0;
}

// ---------------------------------------------------------------------------------------------
// Music

bool SimpleAudioEngine::openMusic(const std::string& path) {
    // Reuses a file that was opened but not yet handed to a voice. _musicPath must still hold the
    // earlier path here, so callers assign the new one only after this call.
    if (_musicFile && path == _musicPath) return true;
    std::string why;
    _musicFile = audio::SoundFile::open(tavik2d::FileUtils::getInstance()->fullPathForFilename(path), &why);
    if (!_musicFile) {
        tavik2d::log("SimpleAudioEngine: cannot play music \"%s\": %s", path.c_str(), why.c_str());
        return false;
    }
    // Without a device the file only had to be a sound.
    if (!audio::deviceAvailable()) _musicFile.reset();
    // True with _musicFile null is a normal result without a device: the path was checked, and
    // startMusic needs no file then.
    return true;
}

void SimpleAudioEngine::startMusic() {
    _music.reset();
    _musicPaused = false;
    if (!audio::deviceAvailable()) {
        _musicPlaying = true;
        return;
    }
    // Cleared first, so that both failure returns below leave the track not playing.
    _musicPlaying = false;
    // An earlier start gave the file away and a stop closes it, so a replay or rewind opens it
    // again by path.
    if (!_musicFile && !openMusic(_musicPath)) return;
    audio::VoiceSettings settings;
    settings.loop = _musicLoop;
    settings.gain = _musicVolume;
    std::string why;
    // The voice takes over the file; the next start needs a newly opened one.
    _music = audio::Voice::stream(std::move(_musicFile), settings, &why);
    if (!_music) {
        tavik2d::log("SimpleAudioEngine: cannot play music \"%s\": %s", _musicPath.c_str(), why.c_str());
        return;
    }
    _musicPlaying = true;
}

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    const std::string path = textOf(filePath);
    if (path.empty()) return;
    // The track that plays stays as it is; another one stops it.
    if (path == _musicPath && _music) return;
    if (path != _musicPath) stopBackgroundMusic(true);
    _musicLoaded = openMusic(path);
    // A failed preload leaves no track behind, whereas playBackgroundMusic keeps the path even
    // when opening fails.
    _musicPath = _musicLoaded ? path : "";
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    const std::string path = textOf(filePath);
    if (path.empty()) return;
    _music.reset();
    // Closes another track's file before the new one is opened. A file preloaded for this same
    // path stays, and openMusic picks it up.
    if (path != _musicPath) _musicFile.reset();
    _musicLoaded = openMusic(path);
    _musicPath = path;
    // Path and loop flag must be set before startMusic, which reads both.
    _musicLoop = loop;
    if (_musicLoaded) {
        startMusic();
    } else {
        _musicPlaying = _musicPaused = false;
    }
}

void SimpleAudioEngine::stopBackgroundMusic(bool releaseData) {
    _music.reset();
    _musicFile.reset();
    _musicPlaying = _musicPaused = false;
    // Without releaseData the path and _musicLoaded survive, so rewindBackgroundMusic can still
    // start the stopped track again.
    if (releaseData) {
        _musicLoaded = false;
        _musicPath.clear();
    }
}

void SimpleAudioEngine::pauseBackgroundMusic() {
    if (!_musicPlaying) return;
    _musicPlaying = false;
    _musicPaused = true;
    if (_music) _music->pause();
}

void SimpleAudioEngine::resumeBackgroundMusic() {
    if (!_musicPaused) return;
    _musicPaused = false;
    _musicPlaying = true;
    if (_music) _music->resume();
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    if (!_musicLoaded) return;
    // An existing voice is moved back and resumed, as it may be paused. With no voice, or when
    // seeking fails, startMusic begins afresh.
    if (_music && _music->seek(0.0)) {
        _music->resume();
        _musicPlaying = true;
        _musicPaused = false;
        return;
    }
    startMusic();
}

bool SimpleAudioEngine::willPlayBackgroundMusic() { return _musicLoaded; }

// _musicPlaying stays true when a track runs out, so the voice has the last word. Without a device
// a track counts as playing until it is paused or stopped, looping or not.
bool SimpleAudioEngine::isBackgroundMusicPlaying() { return _musicPlaying && !(_music && _music->ended()); }

float SimpleAudioEngine::getBackgroundMusicVolume() { return _musicVolume; }

void SimpleAudioEngine::setBackgroundMusicVolume(float volume) {
    // The stored value also serves voices made later, through startMusic.
    _musicVolume = clampVolume(volume);
    if (_music) _music->setGain(_musicVolume);
}

// ---------------------------------------------------------------------------------------------
// Effects

float SimpleAudioEngine::getEffectsVolume() { return _effectsVolume; }

void SimpleAudioEngine::setEffectsVolume(float volume) {
    _effectsVolume = clampVolume(volume);
    for (auto& entry : _effects) {
        // Computed from the effect's own gain, not from what is heard now, so repeated changes
        // don't add up: gain 0.5 is heard at 0.2 under volume 0.4, and at 0.5 again under volume
        // 1.
        if (entry.second.voice) entry.second.voice->setGain(entry.second.effect.gain * _effectsVolume);
    }
}

void SimpleAudioEngine::sweepEffects() {
    for (auto it = _effects.begin(); it != _effects.end();) {
        // An entry without a voice never counts as ended; it stays until it is stopped, unloaded
        // or reset.
        const bool ended = it->second.voice && it->second.voice->ended();
        it = ended ? _effects.erase(it) : std::next(it);
    }
}

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    const std::string path = textOf(filePath);
    if (path.empty()) return 0;
    sweepEffects();
    const audio::LoadedSound* sound = _effectSounds.get(path, "SimpleAudioEngine", "play effect");
    if (!sound) return 0;
    // Keeps the gain as passed, without the effects volume, because setEffectsVolume multiplies it
    // anew.
    Playing effect{Effect{path, loop, pitch, pan, gain, false}, nullptr};
    if (audio::deviceAvailable()) {
        audio::VoiceSettings settings;
        settings.loop = loop;
        settings.pitch = pitch;
        settings.pan = pan;
        settings.gain = gain * _effectsVolume;
        std::string why;
        effect.voice = audio::Voice::play(*sound, settings, &why);
        if (!effect.voice) {
            tavik2d::log("SimpleAudioEngine: cannot play effect \"%s\": %s", path.c_str(), why.c_str());
            // Leaves before an id is drawn, so a failed start uses none up.
            return 0;
        }
    }
    // 0 means failure to callers. When the counter wraps from its largest value to 0, the second
    // increment makes the id 1.
    if (++_lastEffectId == 0) ++_lastEffectId;
    _effects[_lastEffectId] = std::move(effect);
    return _lastEffectId;
}

// The pointer leads into the map and holds only until that entry is erased.
SimpleAudioEngine::Playing* SimpleAudioEngine::playing(unsigned int soundId) {
    auto it = _effects.find(soundId);
    return it == _effects.end() ? nullptr : &it->second;
}

void SimpleAudioEngine::setPaused(Playing& effect, bool paused) {
    // Recorded even without a voice, so the state reads back the same with no device.
    effect.effect.paused = paused;
    if (!effect.voice) return;
    if (paused) {
        effect.voice->pause();
    } else {
        effect.voice->resume();
    }
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    if (Playing* effect = playing(soundId)) setPaused(*effect, true);
}

void SimpleAudioEngine::pauseAllEffects() {
    for (auto& entry : _effects) setPaused(entry.second, true);
}

std::vector<unsigned int> SimpleAudioEngine::pausePlayingEffects() {
    std::vector<unsigned int> paused;
    for (auto& entry : _effects) {
        if (entry.second.effect.paused) continue;
        setPaused(entry.second, true);
        paused.push_back(entry.first);
    }
    return paused;
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    if (Playing* effect = playing(soundId)) setPaused(*effect, false);
}

// Also resumes effects that were paused one by one; use the ids from pausePlayingEffects to spare
// those.
void SimpleAudioEngine::resumeAllEffects() {
    for (auto& entry : _effects) setPaused(entry.second, false);
}

// Erasing the entry destroys its voice; an unknown or old id is ignored.
void SimpleAudioEngine::stopEffect(unsigned int soundId) { _effects.erase(soundId); }
void SimpleAudioEngine::stopAllEffects() { _effects.clear(); }

void SimpleAudioEngine::preloadEffect(const char* filePath) {
    const std::string path = textOf(filePath);
    if (!path.empty() && _effectSounds.get(path, "SimpleAudioEngine", "preload effect")) _preloaded.insert(path);
}

void SimpleAudioEngine::unloadEffect(const char* filePath) {
    const std::string path = textOf(filePath);
    // An empty path matches no effect below, since playEffect refuses it.
    _preloaded.erase(path);
    _effectSounds.forget(path);
    // An unloaded file's effects have nothing left to play.
    for (auto it = _effects.begin(); it != _effects.end();) {
        it = it->second.effect.filePath == path ? _effects.erase(it) : std::next(it);
    }
}

const SimpleAudioEngine::Effect* SimpleAudioEngine::effect(unsigned int soundId) const {
    auto it = _effects.find(soundId);
    // An ended effect may still await the sweep, so it is hidden here rather than erased.
    if (it == _effects.end() || (it->second.voice && it->second.voice->ended())) return nullptr;
    return &it->second.effect;
}

} // namespace TavikSonara
