// The application delegate's hooks.
#include "shell/AppDelegate.h"
#include "shell/SimulatorWin.h"

#include "bridge/LuaEngine.h"
#include "bridge/cipher/ChunkCipherSettings.h"
#include "engine/app/Director.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/platform/GLView.h"
#include "lib/runtime/RuntimeEngine.h"
#include "bridge/ModuleSetUps.h"

using tavik2d::Director;

void setSimulatorGLContextAttributes() {
    tavik2d::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    tavik2d::GLView::setGLContextAttrs(attrs);
}

int register_extra_packages() { return 0; }

AppDelegate::~AppDelegate() {
    TavikSonara::SimpleAudioEngine::end();
    tavik2d::experimental::AudioEngine::end();
    RuntimeEngine::getInstance()->shutdown();
}

bool AppDelegate::onLaunchFinished() {
    Director::getInstance()->setAnimationInterval(1.0f / 60);

    tavik2d::LuaEngine* engine = tavik2d::LuaEngine::getInstance();
    tavik2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);

    lua_State* L = engine->getStack()->getState();
    setUpScriptModules(L);
    register_extra_packages();

    // The values are the game build's secrets: they are handed on, never logged.
    const tavik2d::ChunkCipherSettings cipher = tavik2d::ChunkCipherSettings::load();
    engine->getStack()->setChunkCipher(reinterpret_cast<const unsigned char*>(cipher.key.data()),
                                       static_cast<int>(cipher.key.size()),
                                       reinterpret_cast<const unsigned char*>(cipher.sign.data()),
                                       static_cast<int>(cipher.sign.size()));

    // Without its folder a project has no script: the shell has said so.
    if (!SimulatorWin::getInstance()->hasProjectFolder()) return true;
    if (startSceneFileEntry()) return true;
    return engine->runScriptFile("src/main.luac") == 0;
}

bool AppDelegate::startSceneFileEntry() {
    RuntimeEngine* runtime = RuntimeEngine::getInstance();
    const std::string entry = runtime->getProjectConfig().getEntry();
    if (entry.find(".tsd") == std::string::npos && entry.find(".tsb") == std::string::npos) return false;
    // The runtime's own choice decides: "x.lua.tsd" is a script's name.
    runtime->selectRuntimeForEntry();
    RuntimeProtocol* sceneFiles = runtime->getCurrentRuntime();
    if (runtime->getRuntimeName() != "tvs" || !sceneFiles) return false;
    // The design resolution stays the frame's, as for a script.
    sceneFiles->startScript("");
    return true;
}

void AppDelegate::onEnterBackground() {
    Director::getInstance()->stopAnimation();
    // Only what plays now is paused here, and so resumed on the way back: a sound the game paused
    // itself stays paused.
    TavikSonara::SimpleAudioEngine* audio = TavikSonara::SimpleAudioEngine::getInstance();
    _musicPausedForBackground = _musicPausedForBackground || audio->isBackgroundMusicPlaying();
    audio->pauseBackgroundMusic();
    for (unsigned int id : audio->pausePlayingEffects()) _effectsPausedForBackground.push_back(id);
    for (int id : tavik2d::experimental::AudioEngine::pausePlaying()) _soundsPausedForBackground.push_back(id);
}

void AppDelegate::onEnterForeground() {
    Director::getInstance()->startAnimation();
    TavikSonara::SimpleAudioEngine* audio = TavikSonara::SimpleAudioEngine::getInstance();
    if (_musicPausedForBackground) audio->resumeBackgroundMusic();
    _musicPausedForBackground = false;
    // Ids are never reused: one stopped meanwhile is simply gone.
    for (unsigned int id : _effectsPausedForBackground) audio->resumeEffect(id);
    _effectsPausedForBackground.clear();
    for (int id : _soundsPausedForBackground) tavik2d::experimental::AudioEngine::resume(id);
    _soundsPausedForBackground.clear();
}

void AppDelegate::setupGLContextAttributes() { setSimulatorGLContextAttributes(); }
