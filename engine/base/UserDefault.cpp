// The persistent key-value store and its XML file.
#include "engine/base/UserDefault.h"

#include "engine/base/Log.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tavik2d {

namespace {

// A function-local static is built on first call, so the path can be used during the start-up of
// other files. Empty means that no path was set and getXMLFilePath falls back to the environment.
std::string& explicitPath() {
    static std::string path;
    return path;
}

// Control bytes other than tab, line feed and carriage return (a zero byte among them) are
// written as character references, so a stored string keeps every byte it has.
bool isWrittenAsReference(char c) {
    // Where char is signed, the bytes of UTF-8 text from 0x80 up are negative and would pass the <
    // 0x20 test without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// Works byte by byte and never looks at its own output, so the & of an entity it wrote is not
// escaped again. load relies on the result holding no bare <, > or quote.
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default:
            if (isWrittenAsReference(c)) out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
            else out += c;
        }
    }
    return out;
}

// The byte of a reference "&#N;" (N decimal, below 32) at text[i], and the reference's length;
// 0 for none.
size_t controlReference(const std::string& text, size_t i, char* byte) {
    if (text.compare(i, 2, "&#") != 0) return 0;
    size_t at = i + 2;
    unsigned value = 0;
    while (at < text.size() && at < i + 4 && text[at] >= '0' && text[at] <= '9')
        value = value * 10 + static_cast<unsigned>(text[at++] - '0');
    // At most two digits are read, so "&#27;" gives byte 27 and length 5, while "&#100;" has a 0
    // where the semicolon must be and is no reference. The unescape loop then copies it as plain
    // text.
    if (at == i + 2 || at >= text.size() || text[at] != ';' || value >= 0x20) return 0;
    *byte = static_cast<char>(value);
    return at + 1 - i;
}

// The inverse of escape, in a single pass: replaced text is not scanned again, so "&amp;lt;"
// becomes "&lt;" and not "<".
std::string unescape(const std::string& text) {
    static const std::pair<const char*, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            char byte = 0;
            if (size_t n = controlReference(text, i, &byte)) {
                out += byte;
                i += n;
                continue;
            }
            for (const auto& [entity, c] : entities) {
                size_t n = std::char_traits<char>::length(entity);
                if (text.compare(i, n, entity) == 0) {
                    out += c;
                    i += n;
                    replaced = true;
                    break;
                }
            }
        }
        // An & that starts no known entity or reference is kept as it stands.
        if (!replaced) out += text[i++];
    }
    return out;
}

// The value of attribute name in an element's opening tag, unescaped; false when absent.
bool attribute(const std::string& tag, const char* name, std::string& value) {
    // The leading space makes the name match as a whole, so "key" is not found inside a longer
    // name that ends in it. The value ends at the next quote, which works because escape writes
    // quotes inside values as entities.
    std::string key = std::string(" ") + name + "=\"";
    size_t at = tag.find(key);
    if (at == std::string::npos) return false;
    at += key.size();
    size_t end = tag.find('"', at);
    if (end == std::string::npos) return false;
    value = unescape(tag.substr(at, end - at));
    return true;
}

// 17 significant digits bring any finite double back exactly, and a float too, since widening it
// loses nothing: 0.1f is stored as 0.10000000149011612 and strtof returns the same float.
std::string formatNumber(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

} // namespace

UserDefault* UserDefault::getInstance() {
    // Never deleted: callers may keep the pointer past destroyInstance.
    static UserDefault* instance = new UserDefault();
    return instance;
}

void UserDefault::destroyInstance() {
    UserDefault* store = getInstance();
    // A store that was never loaded has no changes to save, and flush would read the file just to
    // write it back.
    if (store->_loaded) store->flush();
    store->_entries.clear();
    store->_loaded = false;
}

// Worked out anew on each call, so a change of the environment moves the store unless a path was
// set. A variable that is set but empty counts as unset.
std::string UserDefault::getXMLFilePath() {
    if (!explicitPath().empty()) return explicitPath();
    std::string base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        base = ".";
    }
    return base + "/tavik-simulator/UserDefault.xml";
}

bool UserDefault::isXMLFileExist() {
    // With an error code the query reports a failure as false instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(getXMLFilePath(), error);
}

void UserDefault::setXMLFilePath(const std::string& path) {
    UserDefault* store = getInstance();
    // Must come before the path changes: flush asks getXMLFilePath for its target, so the old
    // entries go to the old file. Clearing _loaded then makes the next access read the new one.
    if (store->_loaded) store->flush();
    store->_entries.clear();
    store->_loaded = false;
    explicitPath() = path;
}

void UserDefault::load() {
    if (_loaded) return;
    // Set before the file is opened, so a missing file counts as an empty store and is not tried
    // again on every access.
    _loaded = true;
    _entries.clear();
    std::ifstream in(getXMLFilePath(), std::ios::binary);
    if (!in) return;
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    size_t at = 0;
    // A plain text scan, not an XML parser: it depends on escape keeping < and > out of keys and
    // values. For <entry key="hp" type="int">5</entry> the tag runs up to the first >, and the
    // text between it and the closing tag is 5. A cut-off entry ends the scan, and those before it
    // are kept.
    while ((at = text.find("<entry ", at)) != std::string::npos) {
        size_t tagEnd = text.find('>', at);
        if (tagEnd == std::string::npos) break;
        std::string tag = text.substr(at, tagEnd - at);
        size_t close = text.find("</entry>", tagEnd);
        if (close == std::string::npos) break;
        // An entry without a key or a type is skipped; when a key occurs twice, the later entry
        // wins.
        std::string key, type;
        if (attribute(tag, "key", key) && attribute(tag, "type", type))
            _entries[key] = Entry{type, unescape(text.substr(tagEnd + 1, close - tagEnd - 1))};
        // 8 is the length of "</entry>".
        at = close + 8;
    }
}

bool UserDefault::flush() {
    // Without this, a flush on a store not read yet would replace the file with an empty one.
    load();
    const std::string path = getXMLFilePath();
    std::error_code error;
    std::filesystem::path file(path);
    // A failure here is not reported by itself; opening the temporary file then fails and is
    // logged.
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);

    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>\n";
    for (const auto& [key, entry] : _entries)
        xml += "<entry key=\"" + escape(key) + "\" type=\"" + entry.type + "\">" + escape(entry.text) + "</entry>\n";
    xml += "</userDefaultRoot>\n";

    // Written next to the file and moved over it, so a crash never leaves half a store.
    const std::string temporary = path + ".tmp";
    {
        // The inner block closes the stream before the rename. The explicit flush in the test
        // below brings out errors of buffered writes, such as a full disk, while the old file is
        // still in place.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !(out << xml) || !out.flush()) {
            log("UserDefault: cannot write \"%s\"", temporary.c_str());
            return false;
        }
    }
    std::filesystem::rename(temporary, path, error);
    if (error) {
        log("UserDefault: cannot replace \"%s\": %s", path.c_str(), error.message().c_str());
        return false;
    }
    return true;
}

// The pointer leads into the map: it holds while other keys are added, but not once its entry is
// deleted or the store is cleared. A null key stands for the empty key, as in set and
// deleteValueForKey.
const UserDefault::Entry* UserDefault::find(const char* key) {
    load();
    auto it = _entries.find(key ? key : "");
    return it == _entries.end() ? nullptr : &it->second;
}

// Replaces both type and text, then rewrites the whole file. When the write fails, the new value
// still stays in memory and goes out with the next flush that succeeds.
void UserDefault::set(const char* key, const char* type, const std::string& text) {
    load();
    _entries[key ? key : ""] = Entry{type, text};
    flush();
}

bool UserDefault::getBoolForKey(const char* key) {
    return getBoolForKey(key, false);
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    const Entry* entry = find(key);
    // The default serves only a missing key. Text other than "true" reads as false, so an integer
    // stored as 1 does too.
    return entry ? entry->text == "true" : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key) {
    return getIntegerForKey(key, 0);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    const Entry* entry = find(key);
    // strtol stops at the first character it cannot use: a stored 3.7 reads as 3, and "true" reads
    // as 0 rather than as the default.
    return entry ? static_cast<int>(std::strtol(entry->text.c_str(), nullptr, 10)) : defaultValue;
}

float UserDefault::getFloatForKey(const char* key) {
    return getFloatForKey(key, 0);
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    const Entry* entry = find(key);
    return entry ? std::strtof(entry->text.c_str(), nullptr) : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key) {
    return getDoubleForKey(key, 0);
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    const Entry* entry = find(key);
    return entry ? std::strtod(entry->text.c_str(), nullptr) : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key) {
    return getStringForKey(key, std::string());
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    const Entry* entry = find(key);
    // Gives the stored text whatever its type, so a boolean reads as "true" or "false".
    return entry ? entry->text : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    set(key, "bool", value ? "true" : "false");
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    set(key, "int", std::to_string(value));
}

void UserDefault::setFloatForKey(const char* key, float value) {
    set(key, "float", formatNumber(value));
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    set(key, "double", formatNumber(value));
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    set(key, "string", value);
}

void UserDefault::deleteValueForKey(const char* key) {
    load();
    // Deleting an absent key leaves the file untouched.
    if (_entries.erase(key ? key : "") > 0) flush();
}

} // namespace tavik2d
