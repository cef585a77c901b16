// A sound file read as 16-bit frames of one or two channels, whatever its own format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tavik2d {
namespace audio {

class SoundFile {
public:
    // The file at a full path, ready to read from its first frame; null, with the reason in *why,
    // for a path that is not a readable regular file, a format the decoder does not know, or a
    // file that holds no sound.
    static std::unique_ptr<SoundFile> open(const std::string& fullPath, std::string* why);

    ~SoundFile();
    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    // 1 or 2: a file of more channels is mixed down to two.
    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    // Frames as the file's header gives them; negative when the header does not know.
    int64_t frames() const { return _frames; }
    // Seconds; negative when unknown.
    double duration() const;

    // Reads up to `count` frames (channels() samples each) into `out`; 0 at the end of the sound
    // or on a decoding error.
    size_t read(int16_t* out, size_t count);
    // Reads what is left of the sound, up to maxFrames, chunk after chunk (the header's frame
    // count is not trusted with an allocation).
    std::vector<int16_t> readAll(size_t maxFrames);
    bool seek(int64_t frame);

private:
    explicit SoundFile(void* handle) : _handle(handle) {}

    void* _handle;  // the decoder's SNDFILE
    int _fileChannels = 0;
    int _channels = 0;
    int _sampleRate = 0;
    int64_t _frames = -1;
    std::vector<int16_t> _scratch;  // whole frames of a file with more than two channels
};

} // namespace audio
} // namespace tavik2d
