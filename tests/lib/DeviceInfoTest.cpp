// DeviceInfo: the UI language from the locale and the device id from the network interfaces.
#include "lib/DeviceInfo.h"

#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>


// Checks the two values that DeviceInfo offers, first through the functions that compute them and
// then through the singleton. The language is derived from four locale variables passed in as a
// record, and the id from a list of network interfaces. That list is read from a folder tree,
// which the test builds itself, so these results do not depend on the machine. Only the last test
// uses the real environment, and it checks agreement and format, not fixed values.
TEST(DeviceInfo, UiLanguageFromLocale) {
    struct Case {
        LocaleVariables locale;
        const char* language;
    };
    // Each row fills language, lcAll, lcMessages and lang, and the first usable one in that order
    // wins. A language list counts by its first element, so "pt_BR:pt:en" gives pt-BR, while ":"
    // has none and falls through to lang. A "C" in lcAll does not fall through: it yields "en"
    // although lang names Chinese.
    const Case cases[] = {
        {{"", "", "", ""}, "en"},
        {{"", "", "", "C"}, "en"},
        {{"", "", "", "POSIX"}, "en"},
        {{"", "", "", "C.UTF-8"}, "en"},
        {{"", "", "", "zh_CN.UTF-8"}, "zh-CN"},
        {{"", "", "", "de_DE@euro"}, "de-DE"},
        {{"", "", "", "sr_RS.UTF-8@latin"}, "sr-RS"},
        {{"", "", "", "fr"}, "fr"},
        {{"", "", "ja_JP.UTF-8", "zh_CN.UTF-8"}, "ja-JP"},
        {{"", "ko_KR.UTF-8", "ja_JP.UTF-8", "zh_CN.UTF-8"}, "ko-KR"},
        {{"pt_BR:pt:en", "ko_KR.UTF-8", "", ""}, "pt-BR"},
        {{":", "", "", "it_IT"}, "it-IT"},
        {{"", "C", "", "zh_CN.UTF-8"}, "en"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uiLanguageFromLocale(c.locale), c.language)
            << c.locale.language << "|" << c.locale.lcAll << "|" << c.locale.lcMessages << "|" << c.locale.lang;
}

TEST(DeviceInfo, IdComesFromTheFirstWiredEthernetInterface) {
    const NetworkInterface loopback{"lo", 1, 772, false, {0, 0, 0, 0, 0, 0}};
    const NetworkInterface wifi{"wlan0", 2, 1, true, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
    const NetworkInterface wired{"eth0", 3, 1, false, {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}};
    const NetworkInterface second{"eth1", 4, 1, false, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}};
    // Same type as the wired ones, but with 20 address bytes where an id needs six, so it is
    // passed over.
    const NetworkInterface longAddress{"ib0", 5, 1, false, std::vector<uint8_t>(20, 0x11)};
    const NetworkInterface zero{"dummy0", 6, 1, false, {0, 0, 0, 0, 0, 0}};
    const NetworkInterface tunnel{"tun0", 7, 65534, false, {}};

    // List order decides, not the index field: with second before wired, the id comes from index 4
    // and not 3.
    const std::pair<std::vector<NetworkInterface>, const char*> cases[] = {
        {{loopback, wifi, wired, second}, "00-1A-2B-3C-4D-5E"},
        {{second, wired}, "01-02-03-04-05-06"},
        {{loopback, zero, longAddress, second}, "01-02-03-04-05-06"},
        {{loopback, wifi, tunnel, zero}, kFallbackDeviceId},
        {{}, kFallbackDeviceId},
    };
    for (auto& [interfaces, id] : cases) EXPECT_EQ(deviceIdFromInterfaces(interfaces), id);
}

TEST(DeviceInfo, InterfacesAreListedFromTheSystemFolderInIndexOrder) {
    TempFolder sys;
    // Mimics one interface folder. A subfolder named "wireless" marks a wireless interface by
    // merely existing.
    auto add = [&](const std::string& name, const char* index, const char* type, const char* address, bool wireless) {
        sys.write(name + "/ifindex", index);
        sys.write(name + "/type", type);
        sys.write(name + "/address", address);
        if (wireless) sys.folder(name + "/wireless");
    };
    add("wlp2s0", "3\n", "1\n", "aa:bb:cc:dd:ee:ff\n", true);
    add("lo", "1\n", "772\n", "00:00:00:00:00:00\n", false);
    add("enp1s0", "2\n", "1\n", "00:1a:2b:3c:4d:5e\n", false);
    add("docker0", "10\n", "1\n", "02:42:ac:11:00:02\n", false);
    // An index that is no number drops the interface, so six folders give five entries. A bad
    // address, as in "odd", keeps the entry but leaves its address empty.
    add("broken", "x\n", "1\n", "00:11:22:33:44:55\n", false);
    add("odd", "11\n", "1\n", "not-an-address\n", false);

    auto list = listNetworkInterfaces(sys.path(""));
    // Fatal on mismatch, because the elements are indexed below. Sorting is numeric: 10 and 11
    // come after 3, which a sort by text would not give.
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[0].name, "lo");
    EXPECT_EQ(list[1].name, "enp1s0");
    EXPECT_EQ(list[1].address, (std::vector<uint8_t>{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}));
    EXPECT_FALSE(list[1].wireless);
    EXPECT_EQ(list[2].name, "wlp2s0");
    EXPECT_TRUE(list[2].wireless);
    EXPECT_EQ(list[4].name, "odd");
    EXPECT_TRUE(list[4].address.empty());
    EXPECT_EQ(deviceIdFromInterfaces(list), "00-1A-2B-3C-4D-5E");

    EXPECT_TRUE(listNetworkInterfaces(sys.path("missing")).empty());
}

TEST(DeviceInfo, SingletonHoldsALanguageAndAnIdOfTheFixedFormat) {
    DeviceInfo* info = DeviceInfo::getInstance();
    EXPECT_EQ(DeviceInfo::getInstance(), info);
    EXPECT_EQ(info->getLanguage(), uiLanguageFromLocale(LocaleVariables::fromEnvironment()));
    std::string id = info->getUserId();
    // Six pairs of hex digits and five dashes make 17 characters, with the dashes at 2, 5, 8, 11
    // and 14.
    ASSERT_EQ(id.size(), 17u) << id;
    for (size_t i = 0; i < id.size(); ++i) {
        if (i % 3 == 2)
            EXPECT_EQ(id[i], '-') << id;
        else
            EXPECT_TRUE(isdigit(static_cast<unsigned char>(id[i])) || (id[i] >= 'A' && id[i] <= 'F')) << id;
    }
}
