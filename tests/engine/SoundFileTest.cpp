// Sound files as the audio engines read them: each format the decoder knows comes out as the tone
// that was written into it, at its length; more than two channels are mixed down to two.
#include "engine/audio/SoundFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

using tavik2d::audio::SoundFile;

namespace {

// Used both for writing and for measuring, so toneIn is only right for samples at this rate.
constexpr int kRate = 44100;

// Writes `seconds` of a file whose channel c holds a sine of freqs[c] at amplitude 0.5.
std::string writeTones(const std::string& name, int format, const std::vector<double>& freqs, double seconds) {
    const std::string path = ::testing::TempDir() + "sound-" + std::to_string(getpid()) + "-" + name;
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = static_cast<int>(freqs.size());
    info.format = format;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failure is recorded here without ending the test, and the path is returned anyway. The
    // caller then stops at its own check when the file does not open.
    EXPECT_NE(out, nullptr) << name << ": " << sf_strerror(nullptr);
    if (!out) return path;
    const int frames = static_cast<int>(seconds * kRate);
    // Interleaved: sample c of frame i is at i * channels + c. Half a second in stereo is 22050
    // frames and 44100 samples.
    std::vector<float> samples(static_cast<size_t>(frames) * freqs.size());
    for (int i = 0; i < frames; ++i) {
        for (size_t c = 0; c < freqs.size(); ++c)
            samples[i * freqs.size() + c] = static_cast<float>(0.5 * std::sin(2 * M_PI * freqs[c] * i / kRate));
    }
    sf_writef_float(out, samples.data(), frames);
    sf_close(out);
    return path;
}

// The amplitude of the sine at freq in one channel of interleaved 16-bit frames.
double toneIn(const std::vector<int16_t>& samples, int channels, int channel, double freq) {
    // Correlates the channel with a cosine and a sine. Using both makes the result independent of
    // phase, so a delay added by an encoder does not lower it.
    double re = 0, im = 0;
    const size_t frames = samples.size() / channels;
    for (size_t i = 0; i < frames; ++i) {
        const double x = samples[i * channels + channel] / 32768.0;
        re += x * std::cos(2 * M_PI * freq * i / kRate);
        im += x * std::sin(2 * M_PI * freq * i / kRate);
    }
    // A sine of amplitude 0.5 in phase sums to about 0.5 * frames / 2, which this scales back to
    // 0.5. The tests use whole numbers of periods, such as 220 of 440 Hz in half a second, so
    // another tone cancels out.
    return 2 * std::sqrt(re * re + im * im) / frames;
}

TEST(SoundFileTest, EachFormatDecodesToItsToneAndLength) {
    // The tolerance is in seconds. The lossless formats must keep the length exactly; the small
    // constant added in the checks only covers rounding.
    struct Case { const char* name; int format; double lengthTolerance; } cases[] = {
        {"tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 0.0},
        {"tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 0.0},
        {"tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 0.01},
        {"tone.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 0.06},  // the encoder pads its frames
    };
    for (const Case& c : cases) {
        const std::string path = writeTones(c.name, c.format, {440, 660}, 0.5);
        std::string why;
        std::unique_ptr<SoundFile> file = SoundFile::open(path, &why);
        ASSERT_NE(file, nullptr) << c.name << ": " << why;
        EXPECT_EQ(file->channels(), 2) << c.name;
        EXPECT_EQ(file->sampleRate(), kRate) << c.name;
        EXPECT_NEAR(file->duration(), 0.5, c.lengthTolerance + 1e-9) << c.name;
        // The limit is far above the 22050 frames in the file, so the sample count reflects the
        // file and not the limit.
        const std::vector<int16_t> samples = file->readAll(kRate * 10);
        EXPECT_NEAR(samples.size() / 2.0 / kRate, 0.5, c.lengthTolerance + 1e-9) << c.name;
        EXPECT_NEAR(toneIn(samples, 2, 0, 440), 0.5, 0.05) << c.name << " left";
        EXPECT_NEAR(toneIn(samples, 2, 1, 660), 0.5, 0.05) << c.name << " right";
        // Catches channels that were swapped or mixed, which the checks for each side's own tone
        // could miss.
        EXPECT_LT(toneIn(samples, 2, 0, 660), 0.02) << c.name << " left keeps to its tone";
        std::remove(path.c_str());
    }
}

TEST(SoundFileTest, MoreThanTwoChannelsMixDownAndSeeksLandOnTheirFrame) {
    const std::string path = writeTones("quad.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, {440, 660, 440, 660}, 0.25);
    std::string why;
    std::unique_ptr<SoundFile> file = SoundFile::open(path, &why);
    ASSERT_NE(file, nullptr) << why;
    EXPECT_EQ(file->channels(), 2);
    std::vector<int16_t> samples = file->readAll(kRate);
    // Two equal tones of 0.5 come out as 0.5 and not 1.0, so the mix averages the channels of a
    // side and does not add them up.
    EXPECT_NEAR(toneIn(samples, 2, 0, 440), 0.5, 0.02) << "even channels on the left";
    EXPECT_NEAR(toneIn(samples, 2, 1, 660), 0.5, 0.02) << "odd channels on the right";
    // Integer division gives frame 5512. Of the 11025 frames 5513 are left, or 11026 samples in
    // stereo.
    ASSERT_TRUE(file->seek(kRate / 8));
    samples = file->readAll(kRate);
    EXPECT_EQ(samples.size(), static_cast<size_t>(file->frames() - kRate / 8) * 2) << "what is left after the seek";
    std::remove(path.c_str());
}

} // namespace
