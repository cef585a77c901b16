// The runtime engine: the hub of the remote-debug runtime, holding the project configuration and
// the registered runtimes, choosing one for the entry file and starting it.
#pragma once

#include "lib/ProjectConfig.h"
#include "lib/runtime/RuntimeProtocol.h"

#include <string>
#include <unordered_map>

// The project path the Lua runtime's search-path overrides put before relative paths.
const std::string& getRuntimeProjectPath();

// Main thread only.
class RuntimeEngine {
public:
    // Created on first use with the scene-file runtime registered as type 4.
    static RuntimeEngine* getInstance();
    // Shuts the engine down and deletes it; the next getInstance starts afresh.
    static void destroyInstance();

    // Takes ownership; false (the runtime stays with the caller) when the type is taken.
    bool registerRuntime(RuntimeProtocol* runtime, int type);

    // Copies the configuration and sets the project path from its project directory; the
    // search paths then begin with the file server's write directory and the project path.
    void applyProjectConfig(const ProjectConfig& config);
    ProjectConfig& getProjectConfig() { return projectConfig; }
    RuntimeProtocol* getCurrentRuntime() const { return currentRuntime; }
    const std::string& getRuntimeName() const { return runtimeName; }
    // The orientation in effect: the configuration's frame shape (the command line's over
    // config.json's); a square frame leaves it to config.json's flag.
    bool isLandscape() const;

    // An empty path stands for the executable's folder followed by "/../../".
    void setProjectPath(const std::string& path);
    // Chooses the current runtime from the extension found in the entry file's name.
    void selectRuntimeForEntry();

    // The single entry point: with a debugger kind configured, opens the console and file ports
    // and shows the waiting screen (in place of a scene that runs); otherwise runs the entry
    // through its runtime.
    void start();
    // Sets the design resolution and runs the current runtime; with no runtime for the entry, or
    // no file of it to run, logs why and changes nothing. Then sends a usage event.
    void startScript(const std::string& args);
    // Whether the current runtime can start the entry: there is one, and it finds the entry's
    // file. When not, logs why nothing is started.
    bool canStartEntry() const;
    // The project's design resolution, the one a game starts in (the waiting screen has its own).
    void applyDesignResolution();

    // Usage reports are off until a host switches them on and names where they go, or the
    // project's config.json names an endpoint ("usageEndpoint", with "usageTrackingId"), which
    // start takes and switches them on with.
    void setTrackingEnabled(bool enabled) { trackingEnabled = enabled; }
    bool isTrackingEnabled() const { return trackingEnabled; }
    // The collection endpoint and the account id it expects; no report is sent without an
    // endpoint. The id is a secret of the host: it is never logged.
    void setUsageReportSettings(const std::string& endpointUrl, const std::string& trackingId);

    // Shuts the current runtime down, deletes every runtime, destroys the console command
    // handler, stops the file server and destroys the configuration reader.
    void shutdown();

private:
    RuntimeEngine();
    // Hands the configuration's listen address, when it names one, to the reader the ports and
    // getIP read.
    void useListenAddress();
    void sendUsageEvent(const std::string& action);

    RuntimeProtocol* currentRuntime = nullptr;
    ProjectConfig projectConfig;
    bool trackingEnabled = false;
    std::string runtimeName = "empty";
    std::unordered_map<int, RuntimeProtocol*> runtimes;
    std::string usageEndpoint;
    std::string usageTrackingId;
};

// The client id of the usage reports: the XXH32 hash (seed 0) of the device's user id, in
// lower-case hexadecimal.
std::string usageClientId(const std::string& userId);
