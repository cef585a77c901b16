// What a project's "config.json" says: launch settings and screen sizes, read with RapidJSON.
#pragma once

#include "lib/FrameGeometry.h"

#include <rapidjson/document.h>

#include <string>
#include <vector>

struct ScreenSizeEntry {
    std::string title;
    int width = 0;
    int height = 0;

    ScreenSizeEntry() = default;
    ScreenSizeEntry(std::string t, int w, int h) : title(std::move(t)), width(w), height(h) {}
    bool operator==(const ScreenSizeEntry& o) const {
        return title == o.title && width == o.width && height == o.height;
    }
};

class ConfigJsonReader {
public:
    // The process-wide reader; the first call creates it and reads the "config.json" that the
    // file search finds.
    static ConfigJsonReader* getInstance();
    static void destroyInstance();

    // A reader with the defaults that has read nothing (the singleton's starting point).
    ConfigJsonReader();
    ConfigJsonReader(const ConfigJsonReader&) = delete;
    ConfigJsonReader& operator=(const ConfigJsonReader&) = delete;

    // Reads one file and applies what it holds over the current values; an empty path means the
    // "config.json" of the file search. Missing members, a missing file and a malformed file
    // leave the values as they are; screen sizes accumulate over reads.
    void read(const std::string& path);
    // The file the last read looked at (the looked-up one for an empty path; empty when the
    // search found none).
    const std::string& getLastReadPath() const { return lastReadPath; }
    // The same for the content of a file; the path only names it in the log.
    void readText(const std::string& content, const std::string& path);

    FrameSize getViewSize() const { return viewSize; }
    void setViewSize(const FrameSize& size) { viewSize = size; }
    std::string getName() const { return name; }
    std::string getEntry() const { return entry; }
    void setEntry(const std::string& text) { entry = text; }
    bool isLandscape() const { return landscape; }
    bool isWindowTop() const { return windowTop; }

    int getConsolePortNumber() const { return consolePort; }
    void setConsolePortNumber(int port) { if (port > 0) consolePort = port; }
    int getUploadPortNumber() const { return uploadPort; }
    void setUploadPortNumber(int port) { if (port > 0) uploadPort = port; }
    int getDebugPortNumber() const { return debugPort; }
    void setDebugPortNumber(int port) { if (port > 0) debugPort = port; }

    const std::string& getListenAddress() const { return listenAddress; }
    void setListenAddress(const std::string& address) { listenAddress = address; }

    // Where the runtime's usage reports go ("usageEndpoint", an http or https URL) and the
    // account id they carry ("usageTrackingId"); "" when config.json names none.
    const std::string& getUsageEndpoint() const { return usageEndpoint; }
    const std::string& getUsageTrackingId() const { return usageTrackingId; }

    int getScreenSizeCount() const { return static_cast<int>(screenSizes.size()); }
    // The entry at the index; an empty entry for an index outside the list.
    ScreenSizeEntry getScreenSize(int index) const;

    rapidjson::Document& getDocument() { return document; }

private:
    void readInitConfig(const rapidjson::Value& init, const std::string& path);
    void readScreenSizes(const rapidjson::Value& list, const std::string& path);

    std::vector<ScreenSizeEntry> screenSizes;
    FrameSize viewSize{960, 640};
    std::string name = "simulator";
    std::string entry;
    bool landscape = true;
    bool windowTop = false;
    int consolePort = 6010;
    int uploadPort = 6020;
    int debugPort = 1024;
    std::string listenAddress;
    std::string usageEndpoint;
    std::string usageTrackingId;
    std::string lastReadPath;
    rapidjson::Document document;
};
