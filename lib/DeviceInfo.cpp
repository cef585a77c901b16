// The UI language from the process locale and the user id from a network hardware address.
#include "lib/DeviceInfo.h"

#include "lib/FileAccess.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Derives a UI language from the locale variables and an id from a network hardware address, both
// while the single DeviceInfo is constructed. listNetworkInterfaces turns folder entries into
// sorted records, and deviceIdFromInterfaces takes the first record that qualifies, so the id
// depends on that order. Unusable input ends in a default or a skipped entry: "en" for the
// language, kFallbackDeviceId for the id.
constexpr int kEthernetType = 1; // ARPHRD_ETHER

std::string environmentValue(const char* name) {
    // getenv gives null for an unset variable, and a std::string must not be built from null;
    // unset and empty therefore look the same to callers.
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

bool readInt(const std::string& path, int& out) {
    std::string text = trimmed(fileaccess::getStringFromFile(path));
    // strtol would stop at once on an empty text with *end at the terminator, so a missing file
    // would pass as 0 without this check.
    if (text.empty()) return false;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (*end != '\0') return false;
    out = static_cast<int>(value);
    return true;
}

// "aa:bb:cc:dd:ee:ff" (any length) into bytes; false on anything else.
bool parseHardwareAddress(const std::string& text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (text.empty()) return false;
    size_t i = 0;
    while (true) {
        if (i + 2 > text.size() || !std::isxdigit(static_cast<unsigned char>(text[i])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
        i += 2;
        if (i == text.size()) return true;
        if (text[i] != ':') return false;
        ++i;
    }
}

} // namespace

const char* const kFallbackDeviceId = "00-00-00-00-00-00";

LocaleVariables LocaleVariables::fromEnvironment() {
    return {environmentValue("LANGUAGE"), environmentValue("LC_ALL"), environmentValue("LC_MESSAGES"),
            environmentValue("LANG")};
}

std::string uiLanguageFromLocale(const LocaleVariables& locale) {
    std::string name;
    for (const std::string* value : {&locale.language, &locale.lcAll, &locale.lcMessages, &locale.lang}) {
        if (value->empty()) continue;
        name = value->substr(0, value->find(':'));
        // A value such as ":de" has an empty first name, so the search goes on to the next
        // variable.
        if (!name.empty()) break;
    }
    name = name.substr(0, name.find_first_of(".@"));
    // Tested after the cut, so "C.UTF-8" also gives "en"; "de_AT@euro" has become "de_AT" here and
    // leaves as "de-AT".
    if (name.empty() || name == "C" || name == "POSIX") return "en";
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

std::vector<NetworkInterface> listNetworkInterfaces(const std::string& folder) {
    std::vector<NetworkInterface> list;
    std::error_code ec;
    // With ec passed, a missing folder or a failed step ends the loop instead of throwing, and the
    // entries gathered so far are kept.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        NetworkInterface item;
        std::string dir = it->path().string();
        item.name = it->path().filename().string();
        if (!readInt(dir + "/ifindex", item.index) || !readInt(dir + "/type", item.type)) continue;
        // A missing or empty address keeps the interface in the list with no bytes;
        // deviceIdFromInterfaces passes over it by its size.
        parseHardwareAddress(trimmed(fileaccess::getStringFromFile(dir + "/address")), item.address);
        std::error_code wec;
        item.wireless = fs::exists(dir + "/wireless", wec) || fs::exists(dir + "/phy80211", wec);
        list.push_back(std::move(item));
    }
    // Directory iteration has no specified order, so sorting is what keeps the chosen interface,
    // and with it the id, from varying between runs.
    std::sort(list.begin(), list.end(), [](const NetworkInterface& a, const NetworkInterface& b) {
        return a.index != b.index ? a.index < b.index : a.name < b.name;
    });
    return list;
}

std::string deviceIdFromInterfaces(const std::vector<NetworkInterface>& interfaces) {
    for (const NetworkInterface& item : interfaces) {
        // The size test also guards the reads of a[0] to a[5] below.
        if (item.type != kEthernetType || item.wireless || item.address.size() != 6) continue;
        // An all-zero address names no machine.
        if (std::all_of(item.address.begin(), item.address.end(), [](uint8_t b) { return b == 0; })) continue;
        const auto& a = item.address;
        // Six pairs of digits, five dashes and the terminator: 12 + 5 + 1 = 18.
        char text[18];
        std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
        return text;
    }
    return kFallbackDeviceId;
}

DeviceInfo* DeviceInfo::getInstance() {
    static DeviceInfo* instance = new DeviceInfo();
    return instance;
}

DeviceInfo::DeviceInfo() {
    language = uiLanguageFromLocale(LocaleVariables::fromEnvironment());
    if (userId.empty()) userId = deviceIdFromInterfaces(listNetworkInterfaces());
}
