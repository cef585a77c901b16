// The user's UI language and a per-machine user id, determined once per process.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The locale variables that name the message language, in the order they are consulted.
struct LocaleVariables {
    std::string language;   // LANGUAGE (a ':' list; its first name counts)
    std::string lcAll;      // LC_ALL
    std::string lcMessages; // LC_MESSAGES
    std::string lang;       // LANG

    static LocaleVariables fromEnvironment();
};

// The UI language as the language table names it: the first set variable with its code set and
// modifier dropped and '_' turned into '-' ("zh_CN.UTF-8" gives "zh-CN"); "C", "POSIX" or none
// gives "en".
std::string uiLanguageFromLocale(const LocaleVariables& locale);

// One network interface as the system lists it.
struct NetworkInterface {
    std::string name;
    int index = 0;                 // interface index; the listing is in this order
    int type = 0;                  // hardware type (1: Ethernet, 772: loopback)
    bool wireless = false;
    std::vector<uint8_t> address;  // hardware address
};

// The interfaces under a /sys/class/net-like folder, ordered by interface index; interfaces whose
// records cannot be read are left out.
std::vector<NetworkInterface> listNetworkInterfaces(const std::string& folder = "/sys/class/net");

// The id given when no interface qualifies; the same on every machine.
extern const char* const kFallbackDeviceId;

// "%02X-%02X-%02X-%02X-%02X-%02X" of the first wired Ethernet interface with a 6-byte, non-zero
// hardware address, else kFallbackDeviceId.
std::string deviceIdFromInterfaces(const std::vector<NetworkInterface>& interfaces);

class DeviceInfo {
public:
    // Created on first use; the language is determined first, then the user id.
    static DeviceInfo* getInstance();

    std::string getLanguage() const { return language; }
    std::string getUserId() const { return userId; }

private:
    DeviceInfo();
    std::string language = "en";
    std::string userId;
};
