// Audio components: sounds played through the simple audio engine as their node comes and goes.
#include "engine/studio/ComAudio.h"

#include "engine/audio/SimpleAudioEngine.h"

namespace tavikstudio {

namespace {
// Forwards a node's sounds to the shared simple audio engine. The shorter play forms lead into
// those taking a path and a loop flag, and the argument-less ones supply _filePath and _loop. Ids
// of started effects gather in _startedEffects, from which onExit stops them; background music is
// not recorded, so onExit leaves it alone. Volumes and the pause-all, resume-all and stop-all
// calls act on the engine itself, so they also reach sounds that other components started.
TavikSonara::SimpleAudioEngine* audio() { return TavikSonara::SimpleAudioEngine::getInstance(); }
} // namespace

bool ComAudio::init() {
    setName("ComAudio");
    return true;
}

void ComAudio::onEnter() {
    if (_startKind == StartKind::MUSIC) playBackgroundMusic();
    if (_startKind == StartKind::EFFECT) playEffect();
}

void ComAudio::onExit() {
    const std::set<unsigned int> started = std::move(_startedEffects);
    // A moved-from set has unspecified contents, so it is emptied explicitly before the node can
    // enter again.
    _startedEffects.clear();
    for (unsigned int id : started) audio()->stopEffect(id);
}

void ComAudio::end() {
    // The ids are dropped before the engine ends, so a later onExit sends no stops for them.
    _startedEffects.clear();
    TavikSonara::SimpleAudioEngine::end();
}

void ComAudio::preloadBackgroundMusic(const char* filePath) {
    if (filePath) audio()->preloadBackgroundMusic(filePath);
}

void ComAudio::playBackgroundMusic(const char* filePath, bool loop) {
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

unsigned int ComAudio::playEffect(const char* filePath, bool loop) {
    if (!filePath || !*filePath) return 0;
    // Effects that played to their end are forgotten, so the record holds only what plays.
    for (auto it = _startedEffects.begin(); it != _startedEffects.end();) {
        // With 4 and 7 recorded and 4 finished, erase returns the iterator to 7, so the walk goes
        // on without touching the erased entry.
        it = audio()->effect(*it) ? std::next(it) : _startedEffects.erase(it);
    }
    const unsigned int id = audio()->playEffect(filePath, loop);
    // An id of 0 means that nothing started, so it is never recorded.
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
    _startedEffects.erase(soundId);
    audio()->stopEffect(soundId);
}

void ComAudio::stopAllEffects() {
    // Other components keep their ids here; each drops them at its next playEffect or onExit.
    _startedEffects.clear();
    audio()->stopAllEffects();
}

void ComAudio::preloadEffect(const char* filePath) {
    if (filePath) audio()->preloadEffect(filePath);
}

void ComAudio::unloadEffect(const char* filePath) {
    if (filePath) audio()->unloadEffect(filePath);
}

} // namespace tavikstudio
