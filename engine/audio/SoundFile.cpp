// Sound files decoded by libsndfile (wave, Ogg Vorbis, FLAC, MP3 and the decoder's other formats).
#include "engine/audio/SoundFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace tavik2d {
namespace audio {

namespace {

SNDFILE* handleOf(void* handle) { return static_cast<SNDFILE*>(handle); }

// Frames read at once where a whole sound is read.
constexpr size_t kChunkFrames = 4096;

} // namespace

std::unique_ptr<SoundFile> SoundFile::open(const std::string& fullPath, std::string* why) {
    // A FIFO or a device would block the read or never end: only regular files are sounds.
    struct stat status;
    if (fullPath.empty() || ::stat(fullPath.c_str(), &status) != 0) {
        *why = "no such file";
        return nullptr;
    }
    if (!S_ISREG(status.st_mode)) {
        *why = "not a regular file";
        return nullptr;
    }
    if (status.st_size == 0) {
        *why = "the file is empty";
        return nullptr;
    }
    SF_INFO info;
    std::memset(&info, 0, sizeof info);
    SNDFILE* handle = sf_open(fullPath.c_str(), SFM_READ, &info);
    if (!handle) {
        *why = sf_strerror(nullptr);
        return nullptr;
    }
    std::unique_ptr<SoundFile> file(new SoundFile(handle));
    // Without a header the decoder guesses from the file name (".snd", ".vox", ".gsm" ...) and
    // would play any bytes at all as noise.
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RAW) {
        *why = "no header says what sound it holds";
        return nullptr;
    }
    if (info.channels <= 0 || info.samplerate <= 0) {
        *why = "no channels or no sample rate";
        return nullptr;
    }
    if (info.frames == 0) {
        *why = "the file holds no sound";
        return nullptr;
    }
    file->_fileChannels = info.channels;
    file->_channels = std::min(info.channels, 2);
    file->_sampleRate = info.samplerate;
    file->_frames = info.frames > 0 && info.frames < std::numeric_limits<sf_count_t>::max() ? info.frames : -1;
    // A header the decoder accepts may still lead to nothing it can decode.
    int16_t probe[2 * 64];
    if (file->read(probe, 64) == 0) {
        *why = "no sound could be decoded from it";
        return nullptr;
    }
    if (!file->seek(0)) {
        *why = "the decoder cannot go back to its start";
        return nullptr;
    }
    return file;
}

SoundFile::~SoundFile() {
    if (_handle) sf_close(handleOf(_handle));
}

double SoundFile::duration() const {
    return _frames < 0 ? -1.0 : static_cast<double>(_frames) / _sampleRate;
}

size_t SoundFile::read(int16_t* out, size_t count) {
    if (count == 0) return 0;
    if (_fileChannels <= 2) {
        const sf_count_t got = sf_readf_short(handleOf(_handle), out, static_cast<sf_count_t>(count));
        return got > 0 ? static_cast<size_t>(got) : 0;
    }
    // More than two channels: even channels go left, odd ones right, each side averaged.
    _scratch.resize(count * static_cast<size_t>(_fileChannels));
    const sf_count_t got = sf_readf_short(handleOf(_handle), _scratch.data(), static_cast<sf_count_t>(count));
    if (got <= 0) return 0;
    for (sf_count_t frame = 0; frame < got; ++frame) {
        const int16_t* in = _scratch.data() + frame * _fileChannels;
        int sums[2] = {0, 0};
        int counts[2] = {0, 0};
        for (int channel = 0; channel < _fileChannels; ++channel) {
            sums[channel & 1] += in[channel];
            ++counts[channel & 1];
        }
        out[frame * 2] = static_cast<int16_t>(sums[0] / counts[0]);
        out[frame * 2 + 1] = static_cast<int16_t>(sums[1] / counts[1]);
    }
    return static_cast<size_t>(got);
}

std::vector<int16_t> SoundFile::readAll(size_t maxFrames) {
    std::vector<int16_t> samples;
    const size_t channels = static_cast<size_t>(_channels);
    for (size_t frames = 0; frames < maxFrames;) {
        const size_t at = samples.size();
        const size_t want = std::min(kChunkFrames, maxFrames - frames);
        samples.resize(at + want * channels);
        const size_t got = read(samples.data() + at, want);
        frames += got;
        samples.resize(at + got * channels);
        if (got == 0) break;
    }
    samples.shrink_to_fit();
    return samples;
}

bool SoundFile::seek(int64_t frame) {
    return sf_seek(handleOf(_handle), static_cast<sf_count_t>(frame), SEEK_SET) == frame;
}

} // namespace audio
} // namespace tavik2d
