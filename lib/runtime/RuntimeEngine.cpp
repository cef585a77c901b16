// The runtime engine: the hub of the remote-debug runtime, holding the project configuration and
// the registered runtimes, choosing one for the entry file and starting it.
#include "lib/runtime/RuntimeEngine.h"

#include "engine/2d/Scene.h"
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "lib/ConfigJsonReader.h"
#include "lib/DeviceInfo.h"
#include "lib/network/HTTPRequest.h"
#include "lib/runtime/ConnectWaitLayer.h"
#include "lib/runtime/ConsoleCommand.h"
#include "lib/runtime/FileServer.h"
#include "lib/runtime/RuntimeSupport.h"
#include "lib/runtime/RuntimeTVSImpl.h"
#include "lib/runtime/ShellServices.h"

#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <utility>

using tavik2d::Director;
using tavik2d::FileUtils;

namespace {

std::string& runtimeProjectPath() {
    static std::string path;
    return path;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The directory part of a path ("" when it has no "/").
std::string directoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

} // namespace

const std::string& getRuntimeProjectPath() { return runtimeProjectPath(); }

std::string usageClientId(const std::string& userId) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(XXH32(userId.data(), userId.size(), 0)));
    return text;
}

namespace {

RuntimeEngine* sharedEngine = nullptr;

} // namespace

RuntimeEngine* RuntimeEngine::getInstance() {
    if (!sharedEngine) sharedEngine = new RuntimeEngine();
    return sharedEngine;
}

void RuntimeEngine::destroyInstance() {
    if (!sharedEngine) return;
    sharedEngine->shutdown();
    delete sharedEngine;
    sharedEngine = nullptr;
}

RuntimeEngine::RuntimeEngine() { registerRuntime(RuntimeTVSImpl::create(), kRuntimeTypeTvs); }

bool RuntimeEngine::registerRuntime(RuntimeProtocol* runtime, int type) {
    const auto found = runtimes.find(type);
    if (found != runtimes.end() && found->second) {
        tavik2d::log("RuntimeEngine already has Runtime type %d.", type);
        return false;
    }
    runtimes[type] = runtime;
    return true;
}

void RuntimeEngine::applyProjectConfig(const ProjectConfig& config) {
    projectConfig = config;
    setProjectPath(projectConfig.getWorkdir());
}

void RuntimeEngine::setProjectPath(const std::string& path) {
    FileUtils* fileUtils = FileUtils::getInstance();
    std::vector<std::string> searchPaths = fileUtils->getSearchPaths();
    std::string projectPath = path;
    if (projectPath.empty()) {
        projectPath = getExecutableDirFullPath() + "/../../";
        replaceEachOccurrence(projectPath, "\\", "/");
    }
    runtimeProjectPath() = projectPath;
    // The two go first; where the list held them already (the project folder is the resource
    // root), they are not searched a second time.
    auto folder = [](std::string path) {
        if (!path.empty() && path.back() != '/') path += '/';
        return path;
    };
    std::vector<std::string> ordered = {FileServer::getInstance()->getWritePath(), projectPath};
    for (const std::string& path : searchPaths) {
        if (std::none_of(ordered.begin(), ordered.end(), [&](const std::string& kept) { return folder(kept) == folder(path); }))
            ordered.push_back(path);
    }
    fileUtils->setSearchPaths(ordered);
}

void RuntimeEngine::selectRuntimeForEntry() {
    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    std::string entry = projectConfig.getResolvedEntryPath();
    const std::string workdir = projectConfig.getWorkdir();
    if (entry.find(workdir) != std::string::npos) entry = entry.substr(workdir.size());
    replaceEachOccurrence(entry, "\\", "/");
    reader->setEntry(entry);
    useListenAddress();

    entry = reader->getEntry();
    int type = 0;
    if (contains(entry, ".lua") || contains(entry, ".luac")) {
        runtimeName = "lua";
        type = kRuntimeTypeLua;
    } else if (contains(entry, ".js") || contains(entry, ".jsc")) {
        runtimeName = "js";
        type = kRuntimeTypeJs;
    } else if (contains(entry, ".tsb") || contains(entry, ".tsd")) {
        runtimeName = "tvs";
        type = kRuntimeTypeTvs;
    }
    if (type != 0) currentRuntime = runtimes[type];
}

void RuntimeEngine::start() {
    FileUtils* fileUtils = FileUtils::getInstance();
    std::string entry = fileUtils->fullPathForFilename(projectConfig.getResolvedEntryPath());
    replaceEachOccurrence(entry, "\\", "/");
    if (contains(entry, "/")) fileUtils->addSearchPath(directoryOf(entry), false);
    fileUtils->addSearchPath(projectConfig.getWorkdir(), false);
    for (const std::string& path : projectConfig.getSearchPathList()) fileUtils->addSearchPath(path, false);

    const ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    if (!reader->getUsageEndpoint().empty()) {
        setUsageReportSettings(reader->getUsageEndpoint(), reader->getUsageTrackingId());
        trackingEnabled = true;
    }

    if (projectConfig.getDebuggerKind() != kDebuggerNone) {
        // The ports bind the listen address given now, and getIP names it from then on.
        useListenAddress();
        ConsoleCommand::getInstance()->init();
        tavik2d::Scene* scene = tavik2d::Scene::create();
        auto* layer = new ConnectWaitLayer();
        layer->autorelease();
        scene->addChild(layer);
        // Started over a game that already runs (or is about to), the waiting screen takes its
        // place; with none, it is the first scene.
        Director::getInstance()->replaceScene(scene);
    } else {
        selectRuntimeForEntry();
        startScript("");
    }
}

void RuntimeEngine::useListenAddress() {
    // A host may have given the reader one already: only an address the command line names
    // replaces it, so that the address the ports bound stays the one reported.
    const std::string& listen = projectConfig.getListenAddress();
    if (!listen.empty()) ConfigJsonReader::getInstance()->setListenAddress(listen);
}

bool RuntimeEngine::isLandscape() const {
    if (projectConfig.isLandscape() || projectConfig.isPortrait()) return projectConfig.isLandscape();
    return ConfigJsonReader::getInstance()->isLandscape();
}

void RuntimeEngine::applyDesignResolution() {
    // The view size may come turned already (the shell gives it the frame's size, which follows
    // the orientation): the design takes the longer side across in landscape and the shorter
    // one in portrait, so a portrait project is never turned twice.
    FrameSize size = ConfigJsonReader::getInstance()->getViewSize();
    if ((size.width < size.height) == isLandscape()) std::swap(size.width, size.height);
    if (tavik2d::GLView* view = Director::getInstance()->getOpenGLView())
        view->setDesignResolutionSize(static_cast<float>(size.width), static_cast<float>(size.height),
                                      tavik2d::ResolutionPolicy::EXACT_FIT);
}

bool RuntimeEngine::canStartEntry() const {
    const std::string entry = ConfigJsonReader::getInstance()->getEntry();
    if (!currentRuntime) {
        tavik2d::log("RuntimeEngine: nothing is started: no runtime runs the entry %s (a script's name ends in .lua "
                     "or .luac, a scene file's in .tsd or .tsb)",
                     entry.c_str());
        return false;
    }
    if (!currentRuntime->findsEntry()) {
        tavik2d::log("RuntimeEngine: nothing is started: no file of the entry %s is on the search paths", entry.c_str());
        return false;
    }
    return true;
}

void RuntimeEngine::startScript(const std::string& args) {
    // When nothing would run, the screen shown (the waiting screen, say) keeps its design.
    if (canStartEntry()) {
        applyDesignResolution();
        currentRuntime->startScript(args);
    }
    sendUsageEvent(runtimeName);
}

void RuntimeEngine::setUsageReportSettings(const std::string& endpointUrl, const std::string& trackingId) {
    usageEndpoint = endpointUrl;
    usageTrackingId = trackingId;
}

void RuntimeEngine::sendUsageEvent(const std::string& action) {
    if (!trackingEnabled || usageEndpoint.empty()) return;
    using tavik2d::extra::HTTPRequest;
    HTTPRequest* request = HTTPRequest::create(nullptr, usageEndpoint.c_str(), HTTPRequest::kMethodPost);
    request->addPOSTValue("v", "1");
    request->addPOSTValue("tid", usageTrackingId.c_str());
    request->addPOSTValue("cid", usageClientId(DeviceInfo::getInstance()->getUserId()).c_str());
    request->addPOSTValue("t", "event");
    request->addPOSTValue("an", "simulator");
    request->addPOSTValue("av", engineVersionText().c_str());
    request->addPOSTValue("ec", "win");
    request->addPOSTValue("ea", action.c_str());
    request->start();
}

void RuntimeEngine::shutdown() {
    if (currentRuntime) currentRuntime->onShutdown();
    currentRuntime = nullptr;
    for (auto& entry : runtimes) {
        delete entry.second;
        entry.second = nullptr;
    }
    ConsoleCommand::destroyInstance();
    FileServer::getInstance()->stop();
    ConfigJsonReader::destroyInstance();
}
