// The launch hook: script engine, module set-ups in their order, chunk cipher, entry script.
#include "shell/AppDelegate.h"
#include "bridge/ModuleSetUps.h"

#include "bridge/LuaEngine.h"
#include "bridge/cipher/ChunkCipher.h"
#include "bridge/cipher/ChunkCipherSettings.h"
#include "engine/app/Director.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLViewImpl.h"
#include "tests/lib/TempFolder.h"
#include "tests/shell/ShellFixture.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The set-ups seen, each with whether the core module was already there.
std::vector<std::pair<std::string, bool>>& seen() {
    // Built on the first call and kept for the life of the program, so entries carry over from one
    // test to the next until the fixture clears them.
    static std::vector<std::pair<std::string, bool>> list;
    return list;
}

// Looks the global up without assuming it exists: a missing one is pushed as nil, lua_istable then
// gives false, and the test reports the set-up as run too early. The entry is added before
// returning, so the list keeps the order of the calls.
int record(lua_State* L, const char* name) {
    lua_getglobal(L, "tv");  // [-1] tv
    seen().emplace_back(name, lua_istable(L, -1));
    // Takes the looked-up value off again, so each set-up leaves the Lua stack at the height it
    // found.
    lua_pop(L, 1);
    return 1;
}

} // namespace

// This test program defines every set-up, so the player's weak references find them.
int lua_tavik_taviksonara_setup(lua_State* L) { return record(L, "lua_tavik_taviksonara_setup"); }
int lua_tavik_network_setup(lua_State* L) { return record(L, "lua_tavik_network_setup"); }
int lua_tavik_tavikbuilder_setup(lua_State* L) { return record(L, "lua_tavik_tavikbuilder_setup"); }
int lua_tavik_studio_setup(lua_State* L) { return record(L, "lua_tavik_studio_setup"); }
int lua_tavik_ui_setup(lua_State* L) { return record(L, "lua_tavik_ui_setup"); }
int lua_tavik_extension_setup(lua_State* L) { return record(L, "lua_tavik_extension_setup"); }
int lua_tavik_spine_setup(lua_State* L) { return record(L, "lua_tavik_spine_setup"); }
int lua_tavik_3d_setup(lua_State* L) { return record(L, "lua_tavik_3d_setup"); }
int lua_tavik_audioengine_setup(lua_State* L) { return record(L, "lua_tavik_audioengine_setup"); }
int lua_tavik_physics3d_setup(lua_State* L) { return record(L, "lua_tavik_physics3d_setup"); }
int lua_tavik_navmesh_setup(lua_State* L) { return record(L, "lua_tavik_navmesh_setup"); }

namespace {

// Gives each test a fresh project folder, delegate and call record. The file utilities and the
// script engine are process-wide singletons, so what one test leaves in them can reach the next.
class LaunchHook : public testing::Test {
protected:
    // The members are constructed before this body runs, so the project folder can already be used
    // here although it is declared further down.
    LaunchHook() {
        seen().clear();
        tavik2d::FileUtils::getInstance()->addSearchPath(project.folder("game"), true);
    }
    // The folder goes away with the fixture while the file utilities live on, so paths remembered
    // for it are dropped here.
    ~LaunchHook() override { tavik2d::FileUtils::getInstance()->purgeCachedEntries(); }

    void writeScript(const std::string& name, const std::string& content) { project.write("game/" + name, content); }

    // The result is computed before the pool is destroyed, so objects autoreleased during the
    // launch stay alive until the hook has returned. A test may call this repeatedly; each call
    // uses the same delegate.
    bool launch() {
        tavik2d::AutoreleasePool pool;
        return delegate.onLaunchFinished();
    }

    lua_State* state() { return tavik2d::LuaEngine::getInstance()->getStack()->getState(); }

    TempFolder project;
    AppDelegate delegate;
};

TEST_F(LaunchHook, RunsTheElevenSetUpsInOrderOnceAfterTheCoreModule) {
    // An empty entry script returns nothing, so it cannot make the launch fail.
    writeScript("src/main.lua", "");
    ASSERT_TRUE(launch());
    std::vector<std::string> order;
    for (const auto& [name, coreThere] : seen()) {
        order.push_back(name);
        EXPECT_TRUE(coreThere) << name << " ran before the core module was registered";
    }
    std::vector<std::string> expected;
    // The table has no separate length: an entry with a null name ends it.
    for (const ScriptModuleSetUp* entry = scriptModuleSetUps(); entry->name; ++entry) expected.push_back(entry->name);
    // Comparing with the table alone would still pass if an entry were dropped from it, so the
    // count is pinned too. A set-up run twice would give 12 recorded names against 11 and fail the
    // next check.
    EXPECT_EQ(expected.size(), 11u);
    EXPECT_EQ(order, expected);
    EXPECT_EQ(tavik2d::ScriptEngineManager::getInstance()->getScriptEngine(), tavik2d::LuaEngine::getInstance());
    EXPECT_TRUE(tavik2d::LuaEngine::getInstance()->getStack()->isCipherEnabled());
}

// Nil, false, 0 and no return value count as success, while 1 and true count as failure. A script
// that raises an error also leaves the launch successful, because only a returned value can turn
// the result to false.
TEST_F(LaunchHook, SucceedsUnlessTheEntryScriptReturnsANonZeroValue) {
    const struct { const char* script; bool result; } cases[] = {
        {"", true},          {"return nil", true}, {"return false", true}, {"return 0", true},
        {"return 1", false}, {"return true", false}, {"error('boom')", true},
    };
    for (const auto& c : cases) {
        writeScript("src/main.lua", c.script);
        // Every pass rewrites the same path, so remembered file entries are dropped before the
        // next launch looks for the script.
        tavik2d::FileUtils::getInstance()->purgeCachedEntries();
        EXPECT_EQ(launch(), c.result) << "script: " << c.script;
    }
}

TEST_F(LaunchHook, WithoutAnEntryScriptReportsItAndSucceeds) {
    // The capture has to exist before the launch, or the message would be logged with nobody
    // listening. No script is written in this test.
    tavik2d::LogCapture log;
    EXPECT_TRUE(launch());
    EXPECT_TRUE(log.contains("cannot read script file 'src/main'")) << log.text();
}

TEST_F(LaunchHook, RunsAnEntryChunkEncryptedWithTheConfiguredKeyAndSign) {
    // Key and sign come from the settings instead of being repeated here, so the test follows a
    // change of configuration.
    const tavik2d::ChunkCipherSettings cipher = tavik2d::ChunkCipherSettings::load();
    const std::string plain = "launched_encrypted = 'yes'";
    uint32_t length = 0;
    // The encrypted length comes back through the last argument and need not equal the plain
    // length. The returned buffer belongs to the caller and is released below with std::free.
    unsigned char* encrypted = tavik2d::xxteaEncrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                                                     uint32_t(plain.size()),
                                                     reinterpret_cast<const unsigned char*>(cipher.key.data()),
                                                     uint32_t(cipher.key.size()), &length);
    ASSERT_NE(encrypted, nullptr);
    // The sign goes in front unencrypted. The string is built with an explicit length because
    // encrypted bytes may include zeros, which would otherwise cut it short.
    writeScript("src/main.luac", cipher.sign + std::string(reinterpret_cast<char*>(encrypted), length));
    std::free(encrypted);

    ASSERT_TRUE(launch());
    lua_getglobal(state(), "launched_encrypted");  // [-1] the global the chunk set
    // The global exists only if the chunk was decrypted and run. If it was not, lua_tostring gives
    // null, which this comparison reports as a failure without crashing.
    EXPECT_STREQ(lua_tostring(state(), -1), "yes");
    lua_pop(state(), 1);
}

// The window minimized and restored the way the window system does it: the delegate's
// background and foreground hooks reach both audio engines.
TEST(AppDelegateAudio, MinimizingPausesBothAudioEnginesRestoringResumesThemAndTheEndEndsThem) {
    using tavik2d::experimental::AudioEngine;
    shell_test::application();
    TempFolder temp;
    // One second of silence at 1000 bytes a second.
    const std::string sound = temp.write("tone.wav", std::string("RIFF\x0c\x04\0\0WAVEfmt \x10\0\0\0\1\0\1\0", 24) +
                                                         std::string("\xe8\x03\0\0\xe8\x03\0\0\1\0\x08\0data\xe8\x03\0\0", 20) +
                                                         std::string(1000, '\x80'));
    // Created on the heap so that the test can destroy it before its last checks.
    auto* delegate = new AppDelegate();
    tavik2d::GLViewImpl* view = tavik2d::GLViewImpl::createWithRect("background", tavik2d::Rect(0, 0, 160, 120));
    ASSERT_NE(view, nullptr);
    // Holds a reference of the test's own, so the view stays valid through end() until the
    // matching release().
    view->retain();
    QWidget* window = view->getWindow();
    window->show();

    TavikSonara::SimpleAudioEngine* music = TavikSonara::SimpleAudioEngine::getInstance();
    music->playBackgroundMusic(sound.c_str(), true);
    const int id = AudioEngine::play2d(sound, true);
    // Stops here if the sound never started, since a later paused state would then prove nothing.
    ASSERT_EQ(AudioEngine::getState(id), AudioEngine::AudioState::PLAYING);

    // No event loop turn stands between this call and the checks, so the background hook has to
    // have run by the time it returns.
    window->showMinimized();
    EXPECT_FALSE(music->isBackgroundMusicPlaying());
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::AudioState::PAUSED);
    EXPECT_FALSE(tavik2d::Director::getInstance()->isAnimationRunning());

    window->showNormal();
    EXPECT_TRUE(music->isBackgroundMusicPlaying());
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::AudioState::PLAYING);
    EXPECT_TRUE(tavik2d::Director::getInstance()->isAnimationRunning());

    view->end();
    view->release();
    delete delegate;
    EXPECT_EQ(AudioEngine::getState(id), AudioEngine::AudioState::ERROR) << "the engine ended: no such sound";
    // Asks for the instance again, because the earlier pointer may refer to the engine that has
    // ended.
    EXPECT_FALSE(TavikSonara::SimpleAudioEngine::getInstance()->isBackgroundMusicPlaying()) << "a new engine";
}

} // namespace
