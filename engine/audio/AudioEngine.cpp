// The experimental audio engine's sounds, profiles and their course through time.
#include "engine/audio/AudioEngine.h"

#include "engine/audio/AudioOutput.h"
#include "engine/audio/AudioProfile.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/base/Stage.h"

#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace tavik2d {
namespace experimental {

// Keeps a table of sounds by id, each paired with a device voice or, where there is no device,
// with a clock of its own. Starting a sound checks the limits, reads the file through the cache,
// opens the voice and only then enters the sound in the table. The other calls look the id up and
// do nothing, or return a neutral value, once it is gone. A scheduler hook runs update, which
// advances the silent sounds, removes those that have ended and then calls their finish callbacks.
// All of this state is shared and has no lock here.
int AudioEngine::_maxInstances = 24;

namespace {

// The loop, volume and paused values are kept here as well as in the voice, so the getters and the
// silent path work without a device. The time field moves only for silent sounds; with a voice,
// the position is asked of the device.
struct Sound {
    std::string filePath;
    bool loop = false;
    float volume = 1.0f;
    float time = 0.0f;
    float duration = AudioEngine::TIME_UNKNOWN;
    bool paused = false;
    std::string profile;  // the name of its profile; "" for none
    std::function<void(int, const std::string&)> finished;
    std::unique_ptr<audio::Voice> voice;  // null without a sound device: the sound runs silently
};

struct State {
    bool running = false;
    int nextId = 0;
    double clock = 0.0;  // seconds the engine has run
    std::map<int, Sound> sounds;
    audio::SoundCache loaded;  // what preload and play2d read
    std::map<std::string, double> lastStart;  // by profile name
};

// The address of this one object, together with kUpdateKey, identifies the frame hook in the
// scheduler, so scheduling, checking and unscheduling must all pass the same pair.
State& state() {
    static State s;
    return s;
}

// Profiles live as long as the process: scripts may hold any of them, and none ever dangles.
AudioProfile& defaultProfile() {
    static AudioProfile* profile = [] {
        auto* p = new AudioProfile();
        p->name = "default";
        return p;
    }();
    return *profile;
}

std::map<std::string, AudioProfile>& profiles() {
    static auto* map = new std::map<std::string, AudioProfile>();
    return *map;
}

const char* const kUpdateKey = "experimental.AudioEngine";

// The pointer holds until that sound is erased; adding or removing other sounds does not move a
// map entry.
Sound* find(int audioID) {
    auto& sounds = state().sounds;
    auto it = sounds.find(audioID);
    return it == sounds.end() ? nullptr : &it->second;
}

// Paused sounds count too, since they stay in the table until they end or are stopped.
unsigned int soundsOfProfile(const std::string& name) {
    unsigned int count = 0;
    for (const auto& entry : state().sounds) count += entry.second.profile == name ? 1 : 0;
    return count;
}

// The negated comparison also catches NaN, which becomes 0 like a negative volume; 1.5 becomes 1.
float clampVolume(float volume) {
    if (!(volume >= 0.0f)) return 0.0f;
    return std::min(volume, 1.0f);
}

} // namespace

bool AudioEngine::lazyInit() {
    State& s = state();
    Scheduler* scheduler = Stage::get()->getScheduler();
    if (!scheduler) return false;
    // Asked every time: a new director comes with a new scheduler that knows nothing of us.
    if (!scheduler->isScheduled(kUpdateKey, &s)) {
        scheduler->schedule([](float dt) { AudioEngine::update(dt); }, &s, 0.0f, false, kUpdateKey);
    }
    s.running = true;
    return true;
}

// The id counter and the clock carry on, so an id held from before does not soon name a new sound.
// Clearing the start times lets each profile play again without waiting for its delay.
void AudioEngine::end() {
    State& s = state();
    s.sounds.clear();
    s.loaded.clear();
    s.lastStart.clear();
    if (s.running) {
        if (Scheduler* scheduler = Stage::get()->getScheduler()) scheduler->unschedule(kUpdateKey, &s);
        s.running = false;
    }
}

// Every refusal comes before the profile and start time are stored and an id is taken, so a failed
// play neither uses up an id nor delays the next attempt.
int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile) {
    if (!lazyInit()) return INVALID_AUDIO_ID;
    State& s = state();
    if (static_cast<int>(s.sounds.size()) >= _maxInstances) return INVALID_AUDIO_ID;
    std::string profileName;
    // A profile without a name sets no limits and is not stored, because counts and start times
    // are kept by name.
    if (profile && !profile->name.empty()) {
        profileName = profile->name;
        if (profile->maxInstances > 0 && soundsOfProfile(profileName) >= profile->maxInstances)
            return INVALID_AUDIO_ID;
        auto last = s.lastStart.find(profileName);
        // With a minDelay of 0.5 and a last start at clock 2.0, a play at 2.25 is refused and one
        // at 2.5 goes through. The clock moves only in update, so two plays between updates are 0
        // seconds apart.
        if (last != s.lastStart.end() && s.clock - last->second < profile->minDelay) return INVALID_AUDIO_ID;
    }
    const audio::LoadedSound* loaded = s.loaded.get(filePath, "AudioEngine", "play");
    if (!loaded) return INVALID_AUDIO_ID;
    Sound sound{filePath, loop, clampVolume(volume), 0.0f, static_cast<float>(loaded->duration), false, profileName,
                nullptr, nullptr};
    if (audio::deviceAvailable()) {
        audio::VoiceSettings settings;
        settings.loop = loop;
        settings.gain = sound.volume;
        std::string why;
        sound.voice = audio::Voice::play(*loaded, settings, &why);
        if (!sound.voice) {
            log("AudioEngine: cannot play \"%s\": %s", filePath.c_str(), why.c_str());
            return INVALID_AUDIO_ID;
        }
    }
    if (!profileName.empty()) {
        // Playing again under the same name overwrites the stored copy in place, so pointers
        // handed out by getProfile stay valid and show the new values.
        profiles()[profileName] = *profile;
        s.lastStart[profileName] = s.clock;
    }
    const int id = s.nextId++;
    if (s.nextId < 0) s.nextId = 0;  // ids stay non-negative when the counter wraps
    s.sounds[id] = std::move(sound);
    return id;
}

void AudioEngine::setLoop(int audioID, bool loop) {
    Sound* sound = find(audioID);
    if (!sound) return;
    sound->loop = loop;
    if (sound->voice) sound->voice->setLoop(loop);
}

bool AudioEngine::isLoop(int audioID) {
    const Sound* sound = find(audioID);
    return sound && sound->loop;
}

void AudioEngine::setVolume(int audioID, float volume) {
    Sound* sound = find(audioID);
    if (!sound) return;
    sound->volume = clampVolume(volume);
    if (sound->voice) sound->voice->setGain(sound->volume);
}

float AudioEngine::getVolume(int audioID) {
    const Sound* sound = find(audioID);
    return sound ? sound->volume : 0.0f;
}

namespace {

// The flag alone halts a silent sound, as update skips it; a voice has to be told as well.
void setPaused(Sound& sound, bool paused) {
    sound.paused = paused;
    if (!sound.voice) return;
    if (paused) {
        sound.voice->pause();
    } else {
        sound.voice->resume();
    }
}

} // namespace

void AudioEngine::pause(int audioID) {
    if (Sound* sound = find(audioID)) setPaused(*sound, true);
}

void AudioEngine::pauseAll() {
    for (auto& entry : state().sounds) setPaused(entry.second, true);
}

std::vector<int> AudioEngine::pausePlaying() {
    std::vector<int> paused;
    for (auto& entry : state().sounds) {
        if (entry.second.paused) continue;
        setPaused(entry.second, true);
        paused.push_back(entry.first);
    }
    return paused;
}

void AudioEngine::resume(int audioID) {
    if (Sound* sound = find(audioID)) setPaused(*sound, false);
}

void AudioEngine::resumeAll() {
    for (auto& entry : state().sounds) setPaused(entry.second, false);
}

void AudioEngine::stop(int audioID) { state().sounds.erase(audioID); }
void AudioEngine::stopAll() { state().sounds.clear(); }

bool AudioEngine::setCurrentTime(int audioID, float time) {
    Sound* sound = find(audioID);
    // NaN fails the first comparison and is refused. For a sound of 3 seconds, 3.0 is accepted and
    // 3.1 is not; with an unknown length there is no upper check here, and a voice applies its
    // own.
    if (!sound || !(time >= 0.0f) || (sound->duration >= 0.0f && time > sound->duration)) return false;
    if (sound->voice) return sound->voice->seek(time);
    sound->time = time;
    return true;
}

float AudioEngine::getCurrentTime(int audioID) {
    const Sound* sound = find(audioID);
    if (!sound) return 0.0f;
    return sound->voice ? static_cast<float>(sound->voice->position()) : sound->time;
}

float AudioEngine::getDuration(int audioID) {
    const Sound* sound = find(audioID);
    return sound ? sound->duration : TIME_UNKNOWN;
}

AudioEngine::AudioState AudioEngine::getState(int audioID) {
    const Sound* sound = find(audioID);
    // A sound that has ended or been stopped is no longer in the table, so it reports ERROR just
    // like an id that was never given out.
    if (!sound) return AudioState::ERROR;
    return sound->paused ? AudioState::PAUSED : AudioState::PLAYING;
}

void AudioEngine::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback) {
    if (Sound* sound = find(audioID)) sound->finished = callback;
}

int AudioEngine::getMaxAudioInstance() { return _maxInstances; }

// Lowering the limit stops nothing: play2d refuses new sounds until enough of the running ones are
// gone.
bool AudioEngine::setMaxAudioInstance(int maxInstances) {
    if (maxInstances <= 0 || maxInstances > 32) return false;
    _maxInstances = maxInstances;
    return true;
}

void AudioEngine::uncache(const std::string& filePath) {
    State& s = state();
    for (auto it = s.sounds.begin(); it != s.sounds.end();) {
        it = it->second.filePath == filePath ? s.sounds.erase(it) : std::next(it);
    }
    s.loaded.forget(filePath);
}

void AudioEngine::uncacheAll() {
    // Voices share the decoded buffers, so the sounds go first and clearing the cache can then
    // release them.
    stopAll();
    state().loaded.clear();
}

AudioProfile* AudioEngine::getProfile(int audioID) {
    const Sound* sound = find(audioID);
    if (!sound) return nullptr;
    if (sound->profile.empty()) return &defaultProfile();
    return getProfile(sound->profile);
}

AudioProfile* AudioEngine::getProfile(const std::string& profileName) {
    if (profileName == defaultProfile().name) return &defaultProfile();
    auto it = profiles().find(profileName);
    return it == profiles().end() ? nullptr : &it->second;
}

AudioProfile* AudioEngine::getDefaultProfile() { return &defaultProfile(); }

// Compares addresses, not names: a script's own copy of a stored profile is not the engine's.
bool AudioEngine::isEngineProfile(const AudioProfile* profile) {
    if (!profile) return false;
    if (profile == &defaultProfile()) return true;
    for (const auto& entry : profiles())
        if (&entry.second == profile) return true;
    return false;
}

// The file is read within the call, so the callback runs before preload returns.
void AudioEngine::preload(const std::string& filePath, const std::function<void(bool)>& callback) {
    const bool ok = state().loaded.get(filePath, "AudioEngine", "preload") != nullptr;
    if (callback) callback(ok);
}

void AudioEngine::update(float dt) {
    State& s = state();
    s.clock += dt;
    // Sounds that end are taken out before any callback runs: a callback may play or stop sounds.
    std::vector<std::pair<int, Sound>> ended;
    for (auto it = s.sounds.begin(); it != s.sounds.end();) {
        Sound& sound = it->second;
        if (sound.voice) {
            // A paused voice never reports an end, so the paused flag needs no check on this
            // branch.
            if (sound.voice->ended()) {
                ended.emplace_back(it->first, std::move(sound));
                it = s.sounds.erase(it);
                continue;
            }
        } else if (!sound.paused) {
            sound.time += dt;
            // A silent sound of unknown length has nothing to wait for and is over at its first
            // unpaused update.
            const bool over = sound.duration < 0.0f || sound.time >= sound.duration;
            if (over && sound.loop) {
                // Keeps the overshoot so loops do not drift: at 2.5 seconds into a 2 second sound,
                // it continues from 0.5. A zero or unknown length restarts at 0, which also avoids
                // fmod by zero.
                sound.time = sound.duration > 0.0f ? std::fmod(sound.time, sound.duration) : 0.0f;
            } else if (over) {
                ended.emplace_back(it->first, std::move(sound));
                it = s.sounds.erase(it);
                continue;
            }
        }
        ++it;
    }
    // The ended sounds have already freed their places, so a callback can start a new one even if
    // the engine was full. Callbacks run in ascending order of id.
    for (auto& entry : ended) {
        if (entry.second.finished) entry.second.finished(entry.first, entry.second.filePath);
    }
}

} // namespace experimental
} // namespace tavik2d
