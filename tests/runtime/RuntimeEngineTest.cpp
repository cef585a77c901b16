// Runtime engine: the singleton the shell uses, search paths from the configuration, runtime
// choice by entry name, start with and without a debugger, usage reports and shutdown.
#include "lib/runtime/RuntimeEngine.h"

#include "engine/2d/Scene.h"
#include "engine/app/Director.h"
#include "engine/base/Console.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/platform/GLViewImpl.h"
#include "lib/ConfigJsonReader.h"
#include "lib/DeviceInfo.h"
#include "lib/network/HTTPRequest.h"
#include "lib/runtime/ConnectWaitLayer.h"
#include "lib/runtime/FileServer.h"
#include "lib/runtime/RuntimeSupport.h"
#include "lib/runtime/ShellServices.h"
#include "tests/lib/TempFolder.h"
#include "tests/network/LoopbackSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using tavik2d::Director;
using tavik2d::FileUtils;

namespace {

// A runtime that records what it is asked to do.
struct RecordingRuntime : RuntimeProtocol {
    std::vector<std::string> calls;
    bool* destroyed = nullptr;
    ~RecordingRuntime() override {
        if (destroyed) *destroyed = true;
    }
    void startScript(const std::string& args) override { calls.push_back("startScript(" + args + ")"); }
    void onShutdown() override { calls.push_back("onShutdown"); }
};

// A stand-in for the Lua runtime, registered as type 1 with the test's runtime engine (each
// test has one of its own), which owns it.
RecordingRuntime* luaStandIn() {
    auto* made = new RecordingRuntime();
    // The engine refuses a type that is already taken, so this can succeed only once per engine.
    // EXPECT is used because an ASSERT can't stand in a function that returns a value.
    EXPECT_TRUE(RuntimeEngine::getInstance()->registerRuntime(made, kRuntimeTypeLua));
    return made;
}

// The configuration has to be applied before the choice, since the choice reads the entry from it.
// The directory need not exist; it only serves as a prefix that can be cut off an entry.
void selectFor(const std::string& entry) {
    ProjectConfig config;
    config.setWorkdir("/projects/game/");
    config.setEntry(entry);
    RuntimeEngine::getInstance()->applyProjectConfig(config);
    RuntimeEngine::getInstance()->selectRuntimeForEntry();
}

// A free port on 127.0.0.1 (bound and let go).
int freePort() {
    loopback::TinyHttpServer probe;
    return std::stoi(probe.url().substr(17));
}

void useView(float width, float height) {
    auto* view = tavik2d::GLViewImpl::createWithRect("test", tavik2d::Rect(0, 0, width, height));
    Director::getInstance()->setOpenGLView(view);
}

} // namespace

// Before any entry is selected the name is "empty" and there is no current runtime, although the
// scene file runtime is already registered.
TEST(RuntimeEngine, GetInstanceGivesOneEngineWithTheSceneFileRuntimeRegistered) {
    RuntimeEngine* engine = RuntimeEngine::getInstance();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine, RuntimeEngine::getInstance());
    EXPECT_EQ(engine->getRuntimeName(), "empty");
    EXPECT_EQ(engine->getCurrentRuntime(), nullptr);
    EXPECT_FALSE(engine->isTrackingEnabled());

    // The second runtime lives on the stack, so the test relies on a refused registration leaving
    // ownership with the caller. The refusal is logged with the type's number, and nothing else is
    // logged.
    RecordingRuntime second;
    tavik2d::LogCapture log;
    EXPECT_FALSE(engine->registerRuntime(&second, kRuntimeTypeTvs));
    EXPECT_EQ(log.lines(), std::vector<std::string>{"RuntimeEngine already has Runtime type 4."});
}

TEST(RuntimeEngine, ApplyProjectConfigPutsTheWriteDirectoryAndTheProjectFirstInTheSearchPaths) {
    TempFolder temp;
    // The writable path is set before the configuration is applied, because the folder for pushed
    // files is placed below it. Pushed files come first in the search, so they are found before
    // the project's own files of the same name.
    FileUtils::getInstance()->setWritablePath(temp.folder("writable"));
    FileUtils::getInstance()->setSearchPaths({temp.folder("earlier")});
    ProjectConfig config;
    config.setWorkdir(temp.folder("project"));
    RuntimeEngine::getInstance()->applyProjectConfig(config);

    const std::vector<std::string>& paths = FileUtils::getInstance()->getSearchPaths();
    ASSERT_GE(paths.size(), 3u);
    EXPECT_EQ(paths[0], FileServer::getInstance()->getWritePath());
    EXPECT_EQ(paths[0], temp.path("writable") + "/" +
                            pushFolderOfProject(FileUtils::getInstance()->getDefaultResourceRootPath()));
    // The folders are passed without a trailing slash, and the search paths have one.
    EXPECT_EQ(paths[1], temp.path("project") + "/");
    EXPECT_EQ(paths[2], temp.path("earlier") + "/");
    EXPECT_EQ(getRuntimeProjectPath(), temp.path("project") + "/");
    EXPECT_EQ(RuntimeEngine::getInstance()->getProjectConfig().getWorkdir(), temp.path("project") + "/");
}

// The path is built as text and keeps its "/../../" unresolved, so it is compared as such. The
// place of the executable itself is checked only when the environment names the build directory.
TEST(RuntimeEngine, AnEmptyProjectDirectoryStandsForTwoLevelsAboveTheExecutable) {
    RuntimeEngine::getInstance()->applyProjectConfig(ProjectConfig());
    const std::string executableDir = getExecutableDirFullPath();
    if (const char* build = std::getenv("SIM_BINARY_DIR")) {
        EXPECT_EQ(executableDir, build + std::string("/tests"));
    }
    EXPECT_EQ(getRuntimeProjectPath(), executableDir + "/../../");
}

TEST(RuntimeEngine, TheEntryNameChoosesTheRuntime) {
    RecordingRuntime* lua = luaStandIn();
    RuntimeProtocol* tvs = nullptr;
    // The engine made the scene file runtime itself, so the test has no pointer to it. It selects
    // a scene first and takes the current runtime as the value expected below.
    selectFor("scene.tsd");
    tvs = RuntimeEngine::getInstance()->getCurrentRuntime();
    ASSERT_NE(tvs, nullptr);

    const struct Case {
        const char* entry;
        const char* name;
        RuntimeProtocol* runtime;
    } cases[] = {
        {"src/main.lua", "lua", lua},
        {"$(PROJDIR)/src/main.luac", "lua", lua},
        {"tools.luac.bak", "lua", lua},   // ".lua" anywhere counts
        {"x.jsc.lua", "lua", lua},        // the Lua test comes first
        {"scene.tsd", "tvs", tvs},
        {"layer.tsb", "tvs", tvs},
        {"game.js", "js", nullptr},       // type 2 has no runtime
    };
    for (const Case& c : cases) {
        selectFor(c.entry);
        // The name and the runtime are separate results. "game.js" is recognized and named "js"
        // even though no runtime is registered for it, and the current runtime becomes null
        // instead of staying the earlier one.
        EXPECT_EQ(RuntimeEngine::getInstance()->getRuntimeName(), c.name) << c.entry;
        EXPECT_EQ(RuntimeEngine::getInstance()->getCurrentRuntime(), c.runtime) << c.entry;
    }
    selectFor("src/main.lua");
    EXPECT_EQ(ConfigJsonReader::getInstance()->getEntry(), "src/main.lua");
    // The project directory is "/projects/game/", so "/projects/game/src/app.lua" becomes
    // "src/app.lua". An entry that is already relative stays as it is, as the line above shows.
    selectFor("/projects/game/src/app.lua");  // the project directory is cut off
    EXPECT_EQ(ConfigJsonReader::getInstance()->getEntry(), "src/app.lua");

    selectFor("readme.txt");  // no match keeps the runtime chosen before
    EXPECT_EQ(RuntimeEngine::getInstance()->getRuntimeName(), "lua");
    EXPECT_EQ(RuntimeEngine::getInstance()->getCurrentRuntime(), lua);
}

// The view size may come turned for the orientation already (the shell gives it the frame's
// size) or not: the design is turned once, the longer side across in landscape. The orientation
// is the configuration's (the command line's over config.json's, which says the other one here);
// only a square frame leaves it to config.json.
TEST(RuntimeEngine, StartScriptSetsTheDesignResolutionForTheConfiguredOrientation) {
    RecordingRuntime* lua = luaStandIn();
    // In the first two rows the configuration is portrait, 640 by 960. The first view is turned to
    // match, the second already matches and is left alone, and config.json's landscape is ignored.
    // The last two rows have a square 800 by 800 frame, so config.json decides: portrait turns 960
    // by 640 into 640 by 960, and landscape does the opposite.
    const struct {
        FrameSize view, configured;
        bool configJsonLandscape;
        float width, height;
    } cases[] = {{{960, 640}, {640, 960}, true, 640, 960},   {{640, 960}, {640, 960}, true, 640, 960},
                 {{960, 640}, {960, 640}, false, 960, 640},  {{640, 960}, {960, 640}, false, 960, 640},
                 {{960, 640}, {800, 800}, false, 640, 960},  {{640, 960}, {800, 800}, true, 960, 640}};
    for (const auto& c : cases) {
        const std::string where = std::to_string(int(c.view.width)) + "x" + std::to_string(int(c.view.height)) +
                                  " view, configured " + std::to_string(int(c.configured.width)) + "x" +
                                  std::to_string(int(c.configured.height));
        useView(c.view.width, c.view.height);
        // The temporary folder lives until the end of this statement, so the file is still there
        // while read uses it and is gone afterwards.
        ConfigJsonReader::getInstance()->read(TempFolder().write(
            "config.json", std::string(R"({"init_cfg":{"isLandscape":)") + (c.configJsonLandscape ? "true" : "false") + "}}"));
        ConfigJsonReader::getInstance()->setViewSize(c.view);
        ProjectConfig config;
        config.setEntry("src/main.lua");
        config.setResolution(c.configured);
        RuntimeEngine::getInstance()->applyProjectConfig(config);
        RuntimeEngine::getInstance()->selectRuntimeForEntry();
        // One recording runtime serves every row, so its calls are cleared right before the start
        // that is checked.
        lua->calls.clear();
        RuntimeEngine::getInstance()->startScript("print(1)");
        const tavik2d::Size design = Director::getInstance()->getOpenGLView()->getDesignResolutionSize();
        EXPECT_EQ(design, tavik2d::Size(c.width, c.height)) << where;
        EXPECT_EQ(Director::getInstance()->getOpenGLView()->getResolutionPolicy(), tavik2d::ResolutionPolicy::EXACT_FIT);
        EXPECT_EQ(lua->calls, std::vector<std::string>{"startScript(print(1))"});
        // The next row gets a new reader, so the orientation and view size of this one can't carry
        // over. The engine and its Lua runtime stay.
        ConfigJsonReader::destroyInstance();
    }
}

// No runtime is selected by the test; start does that itself from the entry and then runs it with
// empty arguments.
TEST(RuntimeEngine, StartWithoutADebuggerRunsTheEntryAndAddsItsFoldersToTheSearchPaths) {
    TempFolder temp;
    temp.write("project/src/main.lua", "");
    RecordingRuntime* lua = luaStandIn();
    ProjectConfig config;
    config.setWorkdir(temp.path("project"));
    config.setEntry(temp.path("project/src/main.lua"));
    config.setSearchPathList({temp.folder("extra")});
    RuntimeEngine::getInstance()->applyProjectConfig(config);
    lua->calls.clear();

    RuntimeEngine::getInstance()->start();
    EXPECT_EQ(lua->calls, std::vector<std::string>{"startScript()"});
    EXPECT_EQ(RuntimeEngine::getInstance()->getRuntimeName(), "lua");
    const std::vector<std::string>& paths = FileUtils::getInstance()->getSearchPaths();
    // The entry's folder, the project and the extra folder must all be in the search paths. Their
    // order is not checked here.
    for (const std::string folder : {"project/src/", "project/", "extra/"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), temp.path(folder)), paths.end()) << folder;
}

TEST(RuntimeEngine, StartWithADebuggerOpensBothPortsAndShowsTheWaitingScreen) {
    TempFolder temp;
    FileUtils::getInstance()->setWritablePath(temp.folder("writable"));
    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    reader->setListenAddress("127.0.0.1");
    // The ports are chosen beforehand and put into the reader, since start takes them from there
    // and the test connects to them below.
    reader->setConsolePortNumber(freePort());
    reader->setUploadPortNumber(freePort());
    ProjectConfig config;
    config.setDebuggerKind(kDebuggerCodeIde);
    config.setListenAddress("127.0.0.1");
    RuntimeEngine::getInstance()->applyProjectConfig(config);
    RecordingRuntime* lua = luaStandIn();
    lua->calls.clear();

    RuntimeEngine::getInstance()->start();
    // The waiting scene becomes the running one only when a frame is stepped.
    Director::getInstance()->stepFrame(1.0f / 60);
    EXPECT_TRUE(lua->calls.empty());  // the entry waits for the IDE or the play button
    tavik2d::Scene* scene = Director::getInstance()->getRunningScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getChildrenCount(), 1);
    EXPECT_NE(dynamic_cast<ConnectWaitLayer*>(scene->getChildren().at(0)), nullptr);

    const int console = loopback::connectTo(reader->getConsolePortNumber());
    const int upload = loopback::connectTo(reader->getUploadPortNumber());
    // A successful connection shows that start really opened the port, for the console as well as
    // for uploads.
    EXPECT_GE(console, 0);
    EXPECT_GE(upload, 0);
    ::close(console);
    ::close(upload);
    // The start left both services listening, so the test closes them itself.
    Director::getInstance()->getConsole()->stop();
    FileServer::getInstance()->stop();
}

TEST(UsageReports, AStartPostsTheEventWithTheEightFieldsWhenSwitchedOn) {
    loopback::TinyHttpServer collector;
    RuntimeEngine* engine = RuntimeEngine::getInstance();
    // The address and the account id have to be set before the start, which sends the report only
    // while tracking is switched on.
    engine->setUsageReportSettings(collector.url("/collect"), "TID-123");
    engine->setTrackingEnabled(true);
    luaStandIn();
    selectFor("src/main.lua");
    tavik2d::LogCapture log;
    engine->startScript("");

    loopback::HttpRequestSeen seen;
    ASSERT_TRUE(collector.waitForRequest(1, seen));
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/collect");
    // The expected id is computed the same way as the engine's, because the user id differs from
    // machine to machine.
    const std::string clientId = usageClientId(DeviceInfo::getInstance()->getUserId());
    // The eight fields come in alphabetical order of their keys, and each ends with "&", the last
    // one included. The runtime's name, "lua", appears as ea.
    EXPECT_EQ(seen.body, "an=simulator&av=Tavik2d-1.0&cid=" + clientId +
                             "&ea=lua&ec=win&t=event&tid=TID-123&v=1&");
    EXPECT_FALSE(log.contains("TID-123"));  // the account id is never logged
    engine->setTrackingEnabled(false);
    // The request lets itself go, in a frame after its worker has finished.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Nothing but a stepped frame lets the finished request go, so the loop keeps stepping. The
    // deadline keeps a request that hangs from blocking the test, and the check after the loop
    // then reports it.
    while (tavik2d::extra::HTTPRequest::getActiveCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        Director::getInstance()->stepFrame(1.0f / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(tavik2d::extra::HTTPRequest::getActiveCount(), 0);
}

TEST(UsageReports, TheClientIdIsTheHashOfTheUserIdInPlainHexadecimal) {
    // The first value has seven digits and the second eight, so the two show that a short value is
    // not padded to a fixed width.
    EXPECT_EQ(usageClientId(""), "2cc5d05");  // no leading zeros
    EXPECT_EQ(usageClientId("abc"), "32d153ff");
}

TEST(RuntimeEngine, ShutdownTellsTheRuntimeDeletesEveryRuntimeAndClosesThePorts) {
    // Shutdown deletes the runtime together with its list of calls. The destructor therefore
    // copies the list to a vector of the test's own, where the base class's member is still valid
    // to read.
    struct Watching : RecordingRuntime {
        std::vector<std::string>* last;
        ~Watching() override { *last = calls; }
    };
    std::vector<std::string> lastCalls;
    auto* runtime = new Watching();
    // The pointer has no default and the destructor writes through it, so it must be set before
    // anything can delete the runtime.
    runtime->last = &lastCalls;
    RuntimeEngine* engine = RuntimeEngine::getInstance();
    ASSERT_TRUE(engine->registerRuntime(runtime, kRuntimeTypeJs));
    selectFor("game.js");
    ASSERT_EQ(engine->getCurrentRuntime(), runtime);

    TempFolder temp;
    FileUtils::getInstance()->setWritablePath(temp.folder("writable"));
    tavik2d::Console* console = Director::getInstance()->getConsole();
    console->setBindAddress("127.0.0.1");
    ASSERT_TRUE(console->listenOnTCP(0));
    ConfigJsonReader::getInstance()->setListenAddress("127.0.0.1");
    ASSERT_TRUE(FileServer::getInstance()->listenOnPort(0));
    // Both port numbers are read before the shutdown, since afterwards the test needs them to try
    // to connect.
    const int uploadPort = FileServer::getInstance()->getListenPort();
    const int consolePort = console->getPort();

    engine->shutdown();
    // The copy is made only in the destructor, so a filled list proves both that onShutdown was
    // called and that the runtime was deleted after it.
    EXPECT_EQ(lastCalls, std::vector<std::string>{"onShutdown"});  // told, then deleted
    EXPECT_EQ(engine->getCurrentRuntime(), nullptr);
    EXPECT_FALSE(console->isListening());
    EXPECT_LT(loopback::connectTo(consolePort), 0);
    EXPECT_LT(loopback::connectTo(uploadPort), 0);
    // The address set above is gone, which shows that the shutdown destroyed the reader that held
    // it.
    EXPECT_EQ(ConfigJsonReader::getInstance()->getListenAddress(), "");  // a new reader
}
