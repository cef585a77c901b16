// The experimental audio engine's sounds through time: lengths read from wave headers, finish
// callbacks, loops and profiles.
#include "engine/audio/AudioEngine.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using tavik2d::experimental::AudioEngine;
using tavik2d::experimental::AudioProfile;

namespace {

std::string little32(uint32_t n) {
    return std::string{static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                       static_cast<char>((n >> 16) & 0xff), static_cast<char>(n >> 24)};
}

// A file holding `bytes`; removed with the fixture.
class AudioEngineTest : public nodetest::EngineTest {
protected:
    void TearDown() override {
        AudioEngine::end();
        for (const std::string& path : files) std::remove(path.c_str());
        nodetest::EngineTest::TearDown();
    }

    std::string file(const std::string& bytes) {
        std::string path = ::testing::TempDir() + "audio" + std::to_string(files.size()) + ".snd";
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        files.push_back(path);
        return path;
    }

    // A wave file at 1000 bytes a second whose data chunk claims `claimed` bytes and holds `held`.
    std::string wave(uint32_t claimed, uint32_t held) {
        return file("RIFF" + little32(36 + held) + "WAVE" + "fmt " + little32(16) + std::string("\1\0\1\0", 4) +
                    little32(1000) + little32(1000) + std::string("\1\0\x08\0", 4) + "data" + little32(claimed) +
                    std::string(held, '\x80'));
    }

    std::vector<std::string> files;
};

TEST_F(AudioEngineTest, LengthsComeFromTheWaveHeaderOrAreUnknown) {
    struct Case { std::string path; float duration; } cases[] = {
        {wave(500, 500), 0.5f},
        {wave(900, 250), 0.25f},  // a data chunk cut short counts what is there
        {file("not a wave at all"), AudioEngine::TIME_UNKNOWN},
        {file("RIFF"), AudioEngine::TIME_UNKNOWN},
    };
    for (const Case& c : cases) {
        const int id = AudioEngine::play2d(c.path);
        ASSERT_GE(id, 0) << c.path;
        EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), c.duration) << c.path;
    }
    EXPECT_EQ(AudioEngine::play2d(::testing::TempDir() + "missing.wav"), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(AudioEngineTest, ASoundEndsOnceAfterItsLengthAndAnUnknownLengthEndsAtTheNextFrame) {
    std::vector<std::pair<int, std::string>> ended;
    auto record = [&](int id, const std::string& path) { ended.emplace_back(id, path); };
    const std::string half = wave(500, 500), unknown = file("noise");
    const int a = AudioEngine::play2d(half);
    const int b = AudioEngine::play2d(unknown);
    AudioEngine::setFinishCallback(a, record);
    AudioEngine::setFinishCallback(b, record);
    frame(0.125f);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], std::make_pair(b, unknown));
    for (int i = 0; i < 2; ++i) frame(0.125f);
    EXPECT_EQ(ended.size(), 1u) << "0.5 s not reached yet";
    frame(0.125f);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1], std::make_pair(a, half));
    EXPECT_EQ(AudioEngine::getState(a), AudioEngine::AudioState::ERROR);
    for (int i = 0; i < 10; ++i) frame(0.1f);
    EXPECT_EQ(ended.size(), 2u);
}

TEST_F(AudioEngineTest, AFinishCallbackMayPlayAndStopSounds) {
    const std::string path = wave(100, 100);
    int next = -1, calls = 0;
    const int first = AudioEngine::play2d(path);
    const int other = AudioEngine::play2d(path);
    AudioEngine::setFinishCallback(first, [&](int, const std::string&) {
        ++calls;
        AudioEngine::stop(other);
        next = AudioEngine::play2d(path, true);
    });
    AudioEngine::setFinishCallback(other, [&](int, const std::string&) { ++calls; });
    frame(0.2f);
    EXPECT_EQ(calls, 2) << "both ended in the same frame, before the callback stopped one";
    EXPECT_EQ(AudioEngine::getState(next), AudioEngine::AudioState::PLAYING);
    frame(0.2f);
    EXPECT_EQ(AudioEngine::getState(next), AudioEngine::AudioState::PLAYING) << "a loop plays on";
}

TEST_F(AudioEngineTest, StoppedAndPausedSoundsDoNotFinish) {
    const std::string path = wave(100, 100);
    int calls = 0;
    const int stopped = AudioEngine::play2d(path), paused = AudioEngine::play2d(path);
    for (int id : {stopped, paused}) AudioEngine::setFinishCallback(id, [&](int, const std::string&) { ++calls; });
    AudioEngine::stop(stopped);
    AudioEngine::pause(paused);
    frame(1.0f);
    EXPECT_EQ(calls, 0);
    AudioEngine::resume(paused);
    frame(1.0f);
    EXPECT_EQ(calls, 1);
}

TEST_F(AudioEngineTest, AProfileLimitsItsSoundsAndTheirSpacing) {
    const std::string path = wave(1000, 1000);
    AudioProfile profile;
    profile.name = "steps";
    profile.maxInstances = 2;
    profile.minDelay = 0.5;
    ASSERT_GE(AudioEngine::play2d(path, false, 1.0f, &profile), 0);
    EXPECT_EQ(AudioEngine::play2d(path, false, 1.0f, &profile), AudioEngine::INVALID_AUDIO_ID) << "too soon";
    frame(0.6f);
    EXPECT_GE(AudioEngine::play2d(path, false, 1.0f, &profile), 0);
    frame(0.6f);  // the first has ended (1 s): one plays
    EXPECT_GE(AudioEngine::play2d(path, false, 1.0f, &profile), 0);
    profile.minDelay = 0;
    EXPECT_EQ(AudioEngine::play2d(path, false, 1.0f, &profile), AudioEngine::INVALID_AUDIO_ID) << "two play";
    ASSERT_NE(AudioEngine::getProfile("steps"), nullptr);
    EXPECT_EQ(AudioEngine::getProfile("steps")->maxInstances, 2u);
}

} // namespace
