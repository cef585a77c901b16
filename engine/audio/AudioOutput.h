// Sound output on the machine's audio device (OpenAL Soft): whole decoded sounds for short
// effects, sounds streamed from their files for long ones, and the voices that play them. Both
// audio engines play through here.
//
// The device is opened on first use. Where none can be opened the engines play silently: that is
// logged once, and deviceAvailable() stays false for the rest of the process.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace tavik2d {
namespace audio {

class SoundFile;
struct Stream;

// Opens the device on the first call; false where there is none.
bool deviceAvailable();

// A whole sound decoded into one buffer of the device, shared by the voices that play it.
class SoundBuffer {
public:
    // Decodes what is left of the file (up to twice the longest sound decoded whole); null (the
    // reason in *why) when nothing decodes or the device refuses it.
    static std::shared_ptr<SoundBuffer> decode(SoundFile& file, std::string* why);
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    double duration() const { return _duration; }

private:
    friend class Voice;
    SoundBuffer() = default;
    unsigned int _id = 0;
    int _sampleRate = 1;
    int64_t _frames = 0;
    double _duration = 0.0;
};

// What a sound file is to an engine that plays it: its length, and the whole decoded sound when
// it is short and the device is there; longer sounds are streamed from the file each time.
struct LoadedSound {
    std::string fullPath;
    double duration = -1.0;  // seconds; negative when the file does not say
    std::shared_ptr<SoundBuffer> buffer;
};

// Sounds longer than this (or of unknown length) are streamed rather than decoded whole.
constexpr double kLongestDecodedSound = 10.0;

// The sounds an engine has read, by full path.
class SoundCache {
public:
    // The sound a script names (resolved through the file utilities' search paths), read on the
    // first call; null for anything that is no playable sound, logged as
    // `<who>: cannot <doing> "<filePath>": <reason>`.
    const LoadedSound* get(const std::string& filePath, const char* who, const char* doing);
    void forget(const std::string& filePath);
    void clear() { _sounds.clear(); }

private:
    std::map<std::string, LoadedSound> _sounds;
};

struct VoiceSettings {
    bool loop = false;
    float gain = 1.0f;   // 0 is silent; NaN or a negative gain counts as 0
    float pitch = 1.0f;  // a playback speed factor; anything but a positive finite number is 1
    float pan = 0.0f;    // -1 left to 1 right; clamped, NaN is the centre
};

// One sound playing on the device. A voice plays from its creation until it reaches the end of
// its sound (unless it loops) or is destroyed; streamed voices are fed from a thread of the
// output's own, which starts with the first of them and is joined when the last one goes.
class Voice {
public:
    // Null (the reason in *why) when the device has no voice left or is not there.
    static std::unique_ptr<Voice> play(const std::shared_ptr<SoundBuffer>& buffer, const VoiceSettings& settings,
                                       std::string* why);
    static std::unique_ptr<Voice> stream(std::unique_ptr<SoundFile> file, const VoiceSettings& settings,
                                         std::string* why);
    // The sound a LoadedSound describes: its buffer, or a stream of its file.
    static std::unique_ptr<Voice> play(const LoadedSound& sound, const VoiceSettings& settings, std::string* why);
    ~Voice();
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    void pause();
    // Continues a paused voice; a voice that has ended stays ended.
    void resume();
    // Seconds from the start; false outside the sound.
    bool seek(double seconds);
    void setLoop(bool loop);
    void setGain(float gain);
    // Seconds played of the sound, read from the device's playback position.
    double position() const;
    // True once the sound has played to its end (never while it loops).
    bool ended() const;

private:
    Voice() = default;
    bool start(const VoiceSettings& settings, std::string* why);

    unsigned int _source = 0;
    std::shared_ptr<SoundBuffer> _buffer;
    std::unique_ptr<Stream> _stream;
    bool _paused = false;
};

} // namespace audio
} // namespace tavik2d
