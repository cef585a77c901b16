// The experimental audio engine: many sounds at once, each known by an audio id, grouped by
// playback profiles.
//
// Sounds play on the audio device (see AudioOutput.h); their times come from the device's playback
// position, and a sound that has played to its end calls its finish callback from the director's
// next frame. Without a device the sounds run their course silently: they advance with the
// director's scheduler, loop, and end after their length, so a game sees the timing it would see
// with sound. A file that is no sound the decoder reads is never played (and logged).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tavik2d {
namespace experimental {

class AudioProfile;

class AudioEngine {
public:
    enum class AudioState { ERROR = -1, INITIALIZING, PLAYING, PAUSED };

    static constexpr int INVALID_AUDIO_ID = -1;
    static constexpr float TIME_UNKNOWN = -1.0f;

    // Starts the engine's frame hook; true. Every other operation starts it as needed.
    static bool lazyInit();
    // Stops every sound without calling finish callbacks and ends the frame hook. Profiles that
    // scripts hold stay valid.
    static void end();

    // The new sound's id, or INVALID_AUDIO_ID for a file that is missing or no sound, a full
    // engine or a refusing profile. A named profile is copied into the engine and found again by
    // getProfile.
    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);

    static void setLoop(int audioID, bool loop);
    static bool isLoop(int audioID);
    // Clamped to [0, 1].
    static void setVolume(int audioID, float volume);
    static float getVolume(int audioID);
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    // Pauses the sounds that play (not those already paused) and gives their ids, for resuming
    // just those later.
    static std::vector<int> pausePlaying();
    // Ends the sound without calling its finish callback.
    static void stop(int audioID);
    static void stopAll();
    // False for an unknown sound or a time outside its length.
    static bool setCurrentTime(int audioID, float time);
    static float getCurrentTime(int audioID);
    // TIME_UNKNOWN for an unknown sound or a file whose length its header does not give.
    static float getDuration(int audioID);
    static AudioState getState(int audioID);
    // Called once, with the id and the file path, when the sound ends by itself.
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);

    static int getMaxAudioInstance();
    // False for a count outside 1 to 32.
    static bool setMaxAudioInstance(int maxInstances);

    // Stops the file's sounds and forgets what was read of it (its decoded sound too).
    static void uncache(const std::string& filePath);
    static void uncacheAll();

    // The profile of a playing sound, or one by name; null when there is none.
    static AudioProfile* getProfile(int audioID);
    static AudioProfile* getProfile(const std::string& profileName);
    static AudioProfile* getDefaultProfile();
    // Whether the profile is one of the engine's own (the default one or one play2d stored),
    // which lives as long as the process.
    static bool isEngineProfile(const AudioProfile* profile);

    // Reads the file ahead (a short sound is decoded whole); the callback, if any, learns whether
    // that worked.
    static void preload(const std::string& filePath) { preload(filePath, nullptr); }
    static void preload(const std::string& filePath, const std::function<void(bool)>& callback);

    // Ends the sounds that have played to their end, calling their finish callbacks (silent
    // sounds advance by dt seconds first); the director's scheduler calls it each frame.
    static void update(float dt);

    static int _maxInstances;
};

} // namespace experimental
} // namespace tavik2d
