// The simple audio engine's state: track, volumes and effects, kept without a sound device.
#include "engine/audio/SimpleAudioEngine.h"

#include <algorithm>

namespace TavikSonara {

namespace {

SimpleAudioEngine* s_instance = nullptr;

float clampVolume(float volume) {
    // NaN compares false both ways and would survive std::clamp: silence it.
    if (!(volume >= 0.0f)) return 0.0f;
    return std::min(volume, 1.0f);
}

std::string textOf(const char* text) { return text ? text : ""; }

} // namespace

SimpleAudioEngine* SimpleAudioEngine::getInstance() {
    if (!s_instance) s_instance = new SimpleAudioEngine();
    return s_instance;
}

void SimpleAudioEngine::end() {
    if (s_instance) *s_instance = SimpleAudioEngine();
}

SimpleAudioEngine::~SimpleAudioEngine() = default;

void SimpleAudioEngine::preloadBackgroundMusic(const char* filePath) {
    const std::string path = textOf(filePath);
    if (path.empty()) return;
    if (path != _musicPath) _musicPlaying = false;
    _musicPath = path;
    _musicLoaded = true;
}

void SimpleAudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    const std::string path = textOf(filePath);
    if (path.empty()) return;
    _musicPath = path;
    _musicLoaded = true;
    _musicPlaying = true;
    _musicLoop = loop;
}

void SimpleAudioEngine::stopBackgroundMusic(bool releaseData) {
    _musicPlaying = false;
    if (releaseData) {
        _musicLoaded = false;
        _musicPath.clear();
    }
}

void SimpleAudioEngine::pauseBackgroundMusic() { _musicPlaying = false; }

void SimpleAudioEngine::resumeBackgroundMusic() {
    if (_musicLoaded) _musicPlaying = true;
}

void SimpleAudioEngine::rewindBackgroundMusic() {
    if (_musicLoaded) _musicPlaying = true;
}

bool SimpleAudioEngine::willPlayBackgroundMusic() { return _musicLoaded; }
bool SimpleAudioEngine::isBackgroundMusicPlaying() { return _musicPlaying; }
float SimpleAudioEngine::getBackgroundMusicVolume() { return _musicVolume; }
void SimpleAudioEngine::setBackgroundMusicVolume(float volume) { _musicVolume = clampVolume(volume); }
float SimpleAudioEngine::getEffectsVolume() { return _effectsVolume; }
void SimpleAudioEngine::setEffectsVolume(float volume) { _effectsVolume = clampVolume(volume); }

unsigned int SimpleAudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    const std::string path = textOf(filePath);
    if (path.empty()) return 0;
    if (++_lastEffectId == 0) ++_lastEffectId;
    _effects[_lastEffectId] = Effect{path, loop, pitch, pan, gain, false};
    return _lastEffectId;
}

void SimpleAudioEngine::pauseEffect(unsigned int soundId) {
    auto it = _effects.find(soundId);
    if (it != _effects.end()) it->second.paused = true;
}

void SimpleAudioEngine::pauseAllEffects() {
    for (auto& entry : _effects) entry.second.paused = true;
}

void SimpleAudioEngine::resumeEffect(unsigned int soundId) {
    auto it = _effects.find(soundId);
    if (it != _effects.end()) it->second.paused = false;
}

void SimpleAudioEngine::resumeAllEffects() {
    for (auto& entry : _effects) entry.second.paused = false;
}

void SimpleAudioEngine::stopEffect(unsigned int soundId) { _effects.erase(soundId); }
void SimpleAudioEngine::stopAllEffects() { _effects.clear(); }

void SimpleAudioEngine::preloadEffect(const char* filePath) {
    const std::string path = textOf(filePath);
    if (!path.empty()) _preloaded.insert(path);
}

void SimpleAudioEngine::unloadEffect(const char* filePath) {
    const std::string path = textOf(filePath);
    _preloaded.erase(path);
    // An unloaded file's effects have nothing left to play.
    for (auto it = _effects.begin(); it != _effects.end();) {
        it = it->second.filePath == path ? _effects.erase(it) : std::next(it);
    }
}

const SimpleAudioEngine::Effect* SimpleAudioEngine::effect(unsigned int soundId) const {
    auto it = _effects.find(soundId);
    return it == _effects.end() ? nullptr : &it->second;
}

} // namespace TavikSonara
