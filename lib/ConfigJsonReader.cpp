// Reading "config.json": the "init_cfg" launch settings and the "simulator_screen_size" list.
#include "lib/ConfigJsonReader.h"

#include "engine/base/JsonText.h"
#include "engine/base/Log.h"
#include "lib/FileAccess.h"

#include <cstdint>

namespace {

// Null until the first getInstance and again after destroyInstance, so the next getInstance builds
// a new reader and reads the file afresh.
ConfigJsonReader* instance = nullptr;

// Members of another JSON type than the file format says are skipped, never read as if they
// were right.
void logWrongType(const std::string& path, const char* member, const char* expected) {
    // Only logs: the caller leaves the setting at the value it had, and reading goes on with the
    // next member.
    tavik2d::log("read json file %s: \"%s\" is not %s, ignored", path.c_str(), member, expected);
}

} // namespace

ConfigJsonReader* ConfigJsonReader::getInstance() {
    if (!instance) {
        instance = new ConfigJsonReader();
        // The empty path makes read look up "config.json" through the file search.
        instance->read("");
    }
    return instance;
}

void ConfigJsonReader::destroyInstance() {
    // Pointers handed out by getInstance dangle from here on. Calling this twice is harmless,
    // since deleting null does nothing.
    delete instance;
    instance = nullptr;
}

ConfigJsonReader::ConfigJsonReader() = default;

ScreenSizeEntry ConfigJsonReader::getScreenSize(int index) const {
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index. An
    // index outside the list gives a default entry.
    if (index < 0 || index >= getScreenSizeCount()) return {};
    return screenSizes[static_cast<size_t>(index)];
}

void ConfigJsonReader::read(const std::string& givenPath) {
    std::string path = givenPath.empty() ? fileaccess::fullPathForFilename("config.json") : givenPath;
    // Recorded before the content is looked at, so it names the last path tried even when that
    // file was empty or did not parse.
    lastReadPath = path;
    readText(fileaccess::getStringFromFile(path), path);
}

void ConfigJsonReader::readText(const std::string& content, const std::string& path) {
    // Empty content counts as nothing to read: no error is logged and the settings stay as they
    // are.
    if (content.empty()) return;

    tavik2d::parseJson(document, content);
    if (document.HasParseError()) {
        tavik2d::log("read json file %s failed because of %d", path.c_str(), static_cast<int>(document.GetParseError()));
        return;
    }
    // FindMember may only be called on an object, so a root such as an array or a number has to
    // stop here.
    if (!document.IsObject()) {
        logWrongType(path, "(root)", "an object");
        return;
    }

    // The two sections are independent: when this one is absent or of the wrong type, the screen
    // sizes below are still read.
    auto init = document.FindMember("init_cfg");
    if (init != document.MemberEnd()) {
        if (init->value.IsObject())
            readInitConfig(init->value, path);
        else
            logWrongType(path, "init_cfg", "an object");
    }

    auto sizes = document.FindMember("simulator_screen_size");
    if (sizes != document.MemberEnd()) {
        if (sizes->value.IsArray())
            readScreenSizes(sizes->value, path);
        else
            logWrongType(path, "simulator_screen_size", "an array");
    }
}

void ConfigJsonReader::readInitConfig(const rapidjson::Value& init, const std::string& path) {
    auto width = init.FindMember("width");
    auto height = init.FindMember("height");
    // Width and height count only as a pair. One without the other is skipped without a log line,
    // and the view size stays.
    if (width != init.MemberEnd() && height != init.MemberEnd()) {
        // IsUint refuses negative numbers, fractions and quoted digits, so GetUint below is called
        // only on a value it can return.
        if (!width->value.IsUint()) {
            logWrongType(path, "init_cfg.width", "an unsigned integer");
        } else if (!height->value.IsUint()) {
            logWrongType(path, "init_cfg.height", "an unsigned integer");
        } else {
            // For example, width 640 and height 960 give a view size of 960 x 640, while 960 x 640
            // and equal sides stay as given.
            float w = static_cast<float>(width->value.GetUint());
            float h = static_cast<float>(height->value.GetUint());
            // The view size keeps the larger side as its width; the orientation is a flag of its own.
            viewSize = h > w ? FrameSize(h, w) : FrameSize(w, h);
        }
    }

    // The three helpers share one pattern: an absent member silently keeps the current value, and
    // a wrong type keeps it too but is logged under the dotted label. This one passes the string
    // to a callback, so a caller can check it or use a setter before storing.
    auto text = [&](const char* member, const char* label, auto assign) {
        auto it = init.FindMember(member);
        if (it == init.MemberEnd()) return;
        if (it->value.IsString())
            assign(std::string(it->value.GetString(), it->value.GetStringLength()));
        else
            logWrongType(path, label, "a string");
    };
    // Only JSON true and false are taken; 1 or "true" is logged and ignored.
    auto flag = [&](const char* member, const char* label, bool& field) {
        auto it = init.FindMember(member);
        if (it == init.MemberEnd()) return;
        if (it->value.IsBool())
            field = it->value.GetBool();
        else
            logWrongType(path, label, "a boolean");
    };
    auto port = [&](const char* member, const char* label, int& field) {
        auto it = init.FindMember(member);
        if (it == init.MemberEnd()) return;
        if (!it->value.IsUint()) {
            logWrongType(path, label, "an unsigned integer");
            return;
        }
        // Taken when positive as a signed 32-bit number: 0 and values past its range are not ports.
        int32_t value = static_cast<int32_t>(it->value.GetUint());
        // 4294967295 becomes -1 in the cast and 0 stays 0, so both leave the field unchanged,
        // without a log line.
        if (value > 0) field = value;
    };

    text("name", "init_cfg.name", [this](std::string v) { name = std::move(v); });
    flag("isLandscape", "init_cfg.isLandscape", landscape);
    // Goes through setEntry instead of writing a member directly, so entries from the file take
    // the same way as those set in code.
    text("entry", "init_cfg.entry", [this](std::string v) { setEntry(v); });
    port("consolePort", "init_cfg.consolePort", consolePort);
    port("debugPort", "init_cfg.debugPort", debugPort);
    port("uploadPort", "init_cfg.uploadPort", uploadPort);
    flag("isWindowTop", "init_cfg.isWindowTop", windowTop);
    text("usageEndpoint", "init_cfg.usageEndpoint", [&](std::string v) {
        // Reports go to the web only, never to a file or another service a URL could name.
        if (v.empty() || v.rfind("http://", 0) == 0 || v.rfind("https://", 0) == 0) usageEndpoint = std::move(v);
        else tavik2d::log("read json file %s: \"init_cfg.usageEndpoint\" is no http or https URL, ignored", path.c_str());
    });
    text("usageTrackingId", "init_cfg.usageTrackingId", [this](std::string v) { usageTrackingId = std::move(v); });
}

void ConfigJsonReader::readScreenSizes(const rapidjson::Value& list, const std::string& path) {
    // Each item is judged on its own, so a bad one is skipped and the rest are kept in file order.
    // They are appended to whatever the list already holds, so indices given out earlier stay
    // valid.
    for (auto& item : list.GetArray()) {
        if (!item.IsObject()) {
            logWrongType(path, "simulator_screen_size[]", "an object");
            continue;
        }
        auto title = item.FindMember("title");
        auto width = item.FindMember("width");
        auto height = item.FindMember("height");
        // An item lacking one of the three members is passed over without a log line, unlike one
        // whose member has the wrong type.
        if (title == item.MemberEnd() || width == item.MemberEnd() || height == item.MemberEnd()) continue;
        if (!title->value.IsString()) {
            logWrongType(path, "simulator_screen_size[].title", "a string");
        } else if (!width->value.IsUint() || !height->value.IsUint()) {
            logWrongType(path, "simulator_screen_size[].width/height", "an unsigned integer");
        } else {
            // The sides are stored as written, without the swap that the view size gets: 640 x 960
            // stays 640 x 960.
            screenSizes.emplace_back(std::string(title->value.GetString(), title->value.GetStringLength()),
                                     static_cast<int>(width->value.GetUint()), static_cast<int>(height->value.GetUint()));
        }
    }
}
