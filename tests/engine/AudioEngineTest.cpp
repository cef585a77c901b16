// Both audio engines on a machine without a sound device: the experimental engine's sounds
// through time (lengths read from the files, finish callbacks, loops and profiles), and what
// either engine does with a file that is no sound.
#include "engine/audio/AudioEngine.h"
#include "engine/audio/AudioProfile.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/Log.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

using tavik2d::experimental::AudioEngine;
using tavik2d::experimental::AudioProfile;
using TavikSonara::SimpleAudioEngine;

namespace {

std::string little32(uint32_t n) {
    return std::string{static_cast<char>(n & 0xff), static_cast<char>((n >> 8) & 0xff),
                       static_cast<char>((n >> 16) & 0xff), static_cast<char>(n >> 24)};
}

// A file holding `bytes`; removed with the fixture.
class AudioEngineTest : public nodetest::EngineTest {
protected:
    // Whatever the machine has, the device finds no output (read when the device is first opened).
    static void SetUpTestSuite() { setenv("ALSOFT_DRIVERS", "none", 1); }

    void TearDown() override {
        AudioEngine::end();
        SimpleAudioEngine::end();
        for (const std::string& path : files) std::remove(path.c_str());
        nodetest::EngineTest::TearDown();
    }

    std::string file(const std::string& bytes) {
        // The process id keeps test cases that ctest runs side by side off each other's files.
        std::string path = ::testing::TempDir() + "audio-" + std::to_string(getpid()) + "-" +
                           std::to_string(files.size()) + ".snd";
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

TEST_F(AudioEngineTest, LengthsComeFromTheFile) {
    struct Case { std::string path; float duration; } cases[] = {
        {wave(500, 500), 0.5f},
        {wave(900, 250), 0.25f},  // a data chunk cut short counts what is there
    };
    for (const Case& c : cases) {
        const int id = AudioEngine::play2d(c.path);
        ASSERT_GE(id, 0) << c.path;
        EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), c.duration) << c.path;
    }
}

TEST_F(AudioEngineTest, WithoutADeviceSoundsPlaySilentlyAndTheLogSaysSoOnce) {
    tavik2d::LogCapture log;
    const std::string path = wave(100, 100);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(AudioEngine::play2d(path), 0);
        EXPECT_NE(SimpleAudioEngine::getInstance()->playEffect(path.c_str()), 0u);
    }
    SimpleAudioEngine::getInstance()->playBackgroundMusic(path.c_str());
    EXPECT_TRUE(SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying());
    EXPECT_FALSE(tavik2d::audio::deviceAvailable());
    // Once per process: an earlier test in this process may have said it already.
    EXPECT_LE(log.lines().size(), 1u) << log.text();
    for (const std::string& line : log.lines())
        EXPECT_EQ(line, "audio: no sound device could be opened; sounds play silently");
}

// Neither engine plays a file that is no sound: each says so in the log, once per call.
TEST_F(AudioEngineTest, AFileThatIsNoSoundPlaysNothingAndIsLogged) {
    const std::string cases[] = {
        ::testing::TempDir() + "missing.wav",
        file(""),
        file("not a sound at all"),       // named .snd, a headerless format's name
        file("RIFF"),
        file(std::string("RIFF\x24\0\0\0WAVEfmt ", 16)),  // cut inside its header
        wave(0, 0),                       // a header and no sound
        ::testing::TempDir(),             // a folder
    };
    SimpleAudioEngine* simple = SimpleAudioEngine::getInstance();
    for (const std::string& path : cases) {
        tavik2d::LogCapture log;
        EXPECT_EQ(AudioEngine::play2d(path), AudioEngine::INVALID_AUDIO_ID) << path;
        bool loaded = true;
        AudioEngine::preload(path, [&](bool ok) { loaded = ok; });
        EXPECT_FALSE(loaded) << path;
        EXPECT_EQ(simple->playEffect(path.c_str()), 0u) << path;
        simple->preloadEffect(path.c_str());
        EXPECT_FALSE(simple->isEffectPreloaded(path)) << path;
        simple->playBackgroundMusic(path.c_str(), true);
        EXPECT_FALSE(simple->isBackgroundMusicPlaying()) << path;
        EXPECT_FALSE(simple->willPlayBackgroundMusic()) << path;
        const std::string quoted = "\"" + path + "\": ";
        ASSERT_EQ(log.lines().size(), 5u) << log.text();
        EXPECT_EQ(log.lines()[0].rfind("AudioEngine: cannot play " + quoted, 0), 0u) << log.text();
        EXPECT_EQ(log.lines()[1].rfind("AudioEngine: cannot preload " + quoted, 0), 0u) << log.text();
        EXPECT_EQ(log.lines()[2].rfind("SimpleAudioEngine: cannot play effect " + quoted, 0), 0u) << log.text();
        EXPECT_EQ(log.lines()[3].rfind("SimpleAudioEngine: cannot preload effect " + quoted, 0), 0u) << log.text();
        EXPECT_EQ(log.lines()[4].rfind("SimpleAudioEngine: cannot play music " + quoted, 0), 0u) << log.text();
    }
}

TEST_F(AudioEngineTest, ASoundEndsOnceAfterItsLength) {
    std::vector<std::pair<int, std::string>> ended;
    auto record = [&](int id, const std::string& path) { ended.emplace_back(id, path); };
    const std::string half = wave(500, 500);
    const int a = AudioEngine::play2d(half);
    AudioEngine::setFinishCallback(a, record);
    for (int i = 0; i < 3; ++i) frame(0.125f);
    EXPECT_EQ(ended.size(), 0u) << "0.5 s not reached yet";
    frame(0.125f);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], std::make_pair(a, half));
    EXPECT_EQ(AudioEngine::getState(a), AudioEngine::AudioState::ERROR);
    for (int i = 0; i < 10; ++i) frame(0.1f);
    EXPECT_EQ(ended.size(), 1u);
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
