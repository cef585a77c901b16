// The audio device, decoded sounds, and voices with the thread that feeds the streamed ones.
#include "engine/audio/AudioOutput.h"

#include "engine/audio/SoundFile.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace tavik2d {
namespace audio {

namespace {

// A streamed voice keeps this many buffers of this many frames queued on its source: about
// three quarters of a second at 44.1 kHz, refilled every kFeedPeriod.
constexpr int kStreamBuffers = 4;
constexpr size_t kStreamFrames = 8192;
constexpr std::chrono::milliseconds kFeedPeriod{20};

struct Device {
    bool tried = false;
    bool closed = false;  // the process is exiting: nothing touches the device any more
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;

    // Guards the streams, their queues and the feeding thread.
    std::mutex mutex;
    std::condition_variable wake;
    std::vector<Stream*> streams;
    std::thread feeder;
    unsigned generation = 0;  // a feeder runs while the generation it started in lasts
};

// Never destroyed: voices that static objects hold may outlive every other static.
Device& device() {
    static Device* d = new Device();
    return *d;
}

ALenum formatOf(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

// At exit the feeding thread is joined and the device closed before static objects (and the
// voices they may hold) are destroyed.
void closeAtExit() {
    Device& d = device();
    std::thread feeder;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.closed = true;
        ++d.generation;
        feeder = std::move(d.feeder);
    }
    d.wake.notify_all();
    if (feeder.joinable()) feeder.join();
    alcMakeContextCurrent(nullptr);
    if (d.context) alcDestroyContext(d.context);
    if (d.device) alcCloseDevice(d.device);
    d.context = nullptr;
    d.device = nullptr;
}

bool deviceOpen() {
    Device& d = device();
    return !d.closed && d.context != nullptr;
}

float finiteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

float safeGain(float gain) { return gain > 0.0f && std::isfinite(gain) ? gain : 0.0f; }

} // namespace

// A voice's file and the buffers it cycles through its source.
struct Stream {
    std::unique_ptr<SoundFile> file;
    ALuint source = 0;
    ALuint buffers[kStreamBuffers] = {};
    struct Queued {
        ALuint buffer;
        int64_t start;  // the file frame it starts at
        int64_t frames;
    };
    std::deque<Queued> queued;  // in the source's queue order
    std::vector<ALuint> spare;
    std::vector<int16_t> pcm;
    int64_t next = 0;        // the file frame the next read starts at
    bool exhausted = false;  // read to the end and not (yet) looped
    bool loop = false;
    bool playing = false;    // started and not paused
};

namespace {

// Takes back what the source has played, queues what the file has next, and starts the source
// (first, or again where it ran dry). Called with the device's mutex held.
void refill(Stream& s) {
    ALint processed = 0;
    alGetSourcei(s.source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !s.queued.empty(); --processed) {
        ALuint buffer = s.queued.front().buffer;
        alSourceUnqueueBuffers(s.source, 1, &buffer);
        s.queued.pop_front();
        s.spare.push_back(buffer);
    }
    const int channels = s.file->channels();
    while (!s.spare.empty()) {
        if (s.exhausted) {
            if (!s.loop || !s.file->seek(0)) break;
            s.exhausted = false;
            s.next = 0;
        }
        const size_t got = s.file->read(s.pcm.data(), kStreamFrames);
        if (got == 0) {
            s.exhausted = true;
            if (s.next == 0) break;  // nothing to read even from the start: a loop would spin
            continue;
        }
        const ALuint buffer = s.spare.back();
        s.spare.pop_back();
        alBufferData(buffer, formatOf(channels), s.pcm.data(), static_cast<ALsizei>(got * channels * sizeof(int16_t)),
                     s.file->sampleRate());
        alSourceQueueBuffers(s.source, 1, &buffer);
        s.queued.push_back({buffer, s.next, static_cast<int64_t>(got)});
        s.next += static_cast<int64_t>(got);
    }
    if (s.playing && !s.queued.empty()) {
        ALint state = AL_STOPPED;
        alGetSourcei(s.source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED || state == AL_INITIAL) alSourcePlay(s.source);
    }
}

void feed(unsigned generation) {
    Device& d = device();
    std::unique_lock<std::mutex> lock(d.mutex);
    while (d.generation == generation) {
        for (Stream* s : d.streams) refill(*s);
        d.wake.wait_for(lock, kFeedPeriod);
    }
}

void startFeeding(Stream* stream) {
    Device& d = device();
    std::lock_guard<std::mutex> lock(d.mutex);
    d.streams.push_back(stream);
    if (!d.feeder.joinable()) d.feeder = std::thread(feed, d.generation);
}

// The last stream to go ends the feeding thread.
void stopFeeding(Stream* stream) {
    Device& d = device();
    std::thread feeder;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.streams.erase(std::remove(d.streams.begin(), d.streams.end(), stream), d.streams.end());
        if (d.streams.empty() && d.feeder.joinable()) {
            ++d.generation;
            feeder = std::move(d.feeder);
        }
    }
    if (feeder.joinable()) {
        d.wake.notify_all();
        feeder.join();
    }
}

} // namespace

bool deviceAvailable() {
    Device& d = device();
    if (d.closed) return false;
    if (d.tried) return d.context != nullptr;
    d.tried = true;
    d.device = alcOpenDevice(nullptr);
    if (d.device) d.context = alcCreateContext(d.device, nullptr);
    if (!d.context || !alcMakeContextCurrent(d.context)) {
        if (d.context) alcDestroyContext(d.context);
        if (d.device) alcCloseDevice(d.device);
        d.context = nullptr;
        d.device = nullptr;
        log("audio: no sound device could be opened; sounds play silently");
        return false;
    }
    // Sources carry no distance: their position only pans them.
    alDistanceModel(AL_NONE);
    std::atexit(closeAtExit);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Decoded sounds

std::shared_ptr<SoundBuffer> SoundBuffer::decode(SoundFile& file, std::string* why) {
    if (!deviceOpen()) {
        *why = "no sound device";
        return nullptr;
    }
    // A header that understates the sound must not make it a long one held whole.
    const size_t frameBytes = static_cast<size_t>(file.channels()) * sizeof(int16_t);
    const size_t mostFrames = std::min(static_cast<size_t>(INT_MAX) / frameBytes,
                                       static_cast<size_t>(2 * kLongestDecodedSound * file.sampleRate()));
    const std::vector<int16_t> samples = file.readAll(mostFrames);
    if (samples.empty()) {
        *why = "no sound could be decoded from it";
        return nullptr;
    }
    std::shared_ptr<SoundBuffer> buffer(new SoundBuffer());
    alGetError();
    alGenBuffers(1, &buffer->_id);
    if (alGetError() != AL_NO_ERROR) {
        buffer->_id = 0;
        *why = "the sound device has no room for it";
        return nullptr;
    }
    alBufferData(buffer->_id, formatOf(file.channels()), samples.data(),
                 static_cast<ALsizei>(samples.size() * sizeof(int16_t)), file.sampleRate());
    if (alGetError() != AL_NO_ERROR) {
        *why = "the sound device refused it";
        return nullptr;
    }
    buffer->_sampleRate = file.sampleRate();
    buffer->_frames = static_cast<int64_t>(samples.size()) / file.channels();
    buffer->_duration = static_cast<double>(buffer->_frames) / file.sampleRate();
    return buffer;
}

SoundBuffer::~SoundBuffer() {
    if (_id != 0 && deviceOpen()) alDeleteBuffers(1, &_id);
}

namespace {

// Reads the file's length, and decodes it whole when it is short and the device is there.
bool readSound(LoadedSound* sound, std::string* why) {
    std::unique_ptr<SoundFile> file = SoundFile::open(sound->fullPath, why);
    if (!file) return false;
    sound->duration = file->duration();
    const bool isShort = sound->duration >= 0.0 && sound->duration <= kLongestDecodedSound;
    if (!isShort || !deviceAvailable()) return true;
    sound->buffer = SoundBuffer::decode(*file, why);
    if (!sound->buffer) return false;
    sound->duration = sound->buffer->duration();
    return true;
}

} // namespace

const LoadedSound* SoundCache::get(const std::string& filePath, const char* who, const char* doing) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filePath);
    auto it = _sounds.find(fullPath);
    if (it != _sounds.end()) return &it->second;
    LoadedSound sound;
    sound.fullPath = fullPath;
    std::string why;
    if (!readSound(&sound, &why)) {
        log("%s: cannot %s \"%s\": %s", who, doing, filePath.c_str(), why.c_str());
        return nullptr;
    }
    return &_sounds.emplace(fullPath, std::move(sound)).first->second;
}

void SoundCache::forget(const std::string& filePath) {
    _sounds.erase(FileUtils::getInstance()->fullPathForFilename(filePath));
}

// ---------------------------------------------------------------------------------------------
// Voices

bool Voice::start(const VoiceSettings& settings, std::string* why) {
    if (!deviceAvailable()) {
        *why = "no sound device";
        return false;
    }
    alGetError();
    alGenSources(1, &_source);
    if (alGetError() != AL_NO_ERROR) {
        _source = 0;
        *why = "the sound device has no voice left";
        return false;
    }
    const float pan = std::clamp(finiteOr(settings.pan, 0.0f), -1.0f, 1.0f);
    const float pitch = settings.pitch > 0.0f && std::isfinite(settings.pitch) ? settings.pitch : 1.0f;
    // Relative to the listener, one unit away: the pan moves the sound round the front half.
    alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(_source, AL_POSITION, pan, 0.0f, -std::sqrt(1.0f - pan * pan));
    alSourcef(_source, AL_PITCH, pitch);
    alSourcef(_source, AL_GAIN, safeGain(settings.gain));
    return true;
}

std::unique_ptr<Voice> Voice::play(const std::shared_ptr<SoundBuffer>& buffer, const VoiceSettings& settings,
                                   std::string* why) {
    std::unique_ptr<Voice> voice(new Voice());
    if (!buffer) {
        *why = "no decoded sound";
        return nullptr;
    }
    if (!voice->start(settings, why)) return nullptr;
    voice->_buffer = buffer;
    alSourcei(voice->_source, AL_BUFFER, static_cast<ALint>(buffer->_id));
    alSourcei(voice->_source, AL_LOOPING, settings.loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(voice->_source);
    return voice;
}

std::unique_ptr<Voice> Voice::stream(std::unique_ptr<SoundFile> file, const VoiceSettings& settings,
                                     std::string* why) {
    std::unique_ptr<Voice> voice(new Voice());
    if (!file || !voice->start(settings, why)) return nullptr;
    auto stream = std::make_unique<Stream>();
    alGetError();
    alGenBuffers(kStreamBuffers, stream->buffers);
    if (alGetError() != AL_NO_ERROR) {
        *why = "the sound device has no room for it";
        return nullptr;
    }
    stream->file = std::move(file);
    stream->source = voice->_source;
    stream->spare.assign(stream->buffers, stream->buffers + kStreamBuffers);
    stream->pcm.resize(kStreamFrames * static_cast<size_t>(stream->file->channels()));
    stream->loop = settings.loop;
    stream->playing = true;
    voice->_stream = std::move(stream);
    {
        std::lock_guard<std::mutex> lock(device().mutex);
        refill(*voice->_stream);
    }
    startFeeding(voice->_stream.get());
    return voice;
}

std::unique_ptr<Voice> Voice::play(const LoadedSound& sound, const VoiceSettings& settings, std::string* why) {
    if (sound.buffer) return play(sound.buffer, settings, why);
    std::unique_ptr<SoundFile> file = SoundFile::open(sound.fullPath, why);
    return file ? stream(std::move(file), settings, why) : nullptr;
}

Voice::~Voice() {
    if (_stream) stopFeeding(_stream.get());
    if (!deviceOpen()) return;
    if (_source != 0) {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
    }
    if (_stream) alDeleteBuffers(kStreamBuffers, _stream->buffers);
}

void Voice::pause() {
    if (_paused) return;
    _paused = true;
    std::unique_lock<std::mutex> lock(device().mutex, std::defer_lock);
    if (_stream) {
        lock.lock();
        _stream->playing = false;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePause(_source);
}

void Voice::resume() {
    if (!_paused) return;
    _paused = false;
    std::unique_lock<std::mutex> lock(device().mutex, std::defer_lock);
    if (_stream) {
        lock.lock();
        _stream->playing = true;
    }
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    // A stopped source has ended (or a stream ran dry, which its next refill mends).
    if (state == AL_PAUSED || state == AL_INITIAL) alSourcePlay(_source);
}

bool Voice::seek(double seconds) {
    if (!(seconds >= 0.0)) return false;
    if (_buffer) {
        const double frame = std::floor(seconds * _buffer->_sampleRate);
        if (frame > _buffer->_frames) return false;
        // The very end is its last frame: an offset past the data is refused.
        alSourcei(_source, AL_SAMPLE_OFFSET, static_cast<ALint>(std::min<double>(frame, _buffer->_frames - 1)));
        return true;
    }
    std::lock_guard<std::mutex> lock(device().mutex);
    Stream& s = *_stream;
    const double frame = std::floor(seconds * s.file->sampleRate());
    if ((s.file->frames() >= 0 && frame > s.file->frames()) || !s.file->seek(static_cast<int64_t>(frame)))
        return false;
    // Drop what was queued and start over from the new place; a rewound source is in its initial
    // state, where none of the new buffers counts as played.
    alSourceStop(_source);
    alSourcei(_source, AL_BUFFER, 0);
    alSourceRewind(_source);
    for (const Stream::Queued& q : s.queued) s.spare.push_back(q.buffer);
    s.queued.clear();
    s.next = static_cast<int64_t>(frame);
    s.exhausted = false;
    refill(s);
    return true;
}

void Voice::setLoop(bool loop) {
    if (_stream) {
        std::lock_guard<std::mutex> lock(device().mutex);
        _stream->loop = loop;
    } else {
        alSourcei(_source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
}

void Voice::setGain(float gain) { alSourcef(_source, AL_GAIN, safeGain(gain)); }

double Voice::position() const {
    if (_buffer) {
        ALint state = AL_STOPPED;
        alGetSourcei(_source, AL_SOURCE_STATE, &state);
        if (state == AL_STOPPED) return _buffer->_duration;
        ALint offset = 0;
        alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
        return static_cast<double>(offset) / _buffer->_sampleRate;
    }
    std::lock_guard<std::mutex> lock(device().mutex);
    const Stream& s = *_stream;
    const double rate = s.file->sampleRate();
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    if (state == AL_STOPPED && s.exhausted) return static_cast<double>(s.next) / rate;
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    int64_t left = offset;
    for (const Stream::Queued& q : s.queued) {
        if (left < q.frames) return static_cast<double>(q.start + left) / rate;
        left -= q.frames;
    }
    return static_cast<double>(s.next) / rate;
}

bool Voice::ended() const {
    if (_paused) return false;
    std::unique_lock<std::mutex> lock(device().mutex, std::defer_lock);
    if (_stream) lock.lock();
    ALint state = AL_STOPPED;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    if (!_stream) return state == AL_STOPPED;
    const Stream& s = *_stream;
    // A stream sought to its very end has nothing to queue: its source never starts.
    return s.exhausted && !s.loop && (state == AL_STOPPED || (state == AL_INITIAL && s.queued.empty()));
}

} // namespace audio
} // namespace tavik2d
