// Fuzz target: sound files (wave, Ogg Vorbis, FLAC, MP3 and the decoder's other formats), opened,
// read whole within the bound the audio engines read a short sound with, and read again from the
// middle.
#include "engine/audio/AudioOutput.h"
#include "engine/audio/SoundFile.h"
#include "tests/fuzz/FuzzSupport.h"

#include <algorithm>
#include <climits>

using namespace tavik2d;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::Scratch::get().write("sound", data, size);
    std::string why;
    std::unique_ptr<audio::SoundFile> file = audio::SoundFile::open(path, &why);
    if (!file) return 0;
    file->duration();
    const size_t frameBytes = size_t(file->channels()) * sizeof(int16_t);
    const size_t mostFrames = std::min(size_t(INT_MAX) / frameBytes,
                                       size_t(2 * audio::kLongestDecodedSound * file->sampleRate()));
    const std::vector<int16_t> samples = file->readAll(mostFrames);
    if (file->seek(int64_t(samples.size() / 2 / size_t(file->channels())))) {
        int16_t some[2 * 256];
        file->read(some, 256);
    }
    return 0;
}
