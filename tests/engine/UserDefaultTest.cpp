// The persistent key-value store.
#include "engine/base/Log.h"
#include "engine/base/UserDefault.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <string>

using namespace tavik2d;

// Exercises the key-value store against an XML file in a temporary folder of its own. SetUp sets
// the file path before a test asks for the instance, and the tests then write values, drop the
// instance and read the values again through the file. The store is shared by the process, so
// TearDown resets its path before it deletes the folder.
class UserDefaultStore : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs and the tests of one run apart.
        directory = std::filesystem::temp_directory_path() /
                    ("userdefault-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same name may have left, since the tests expect
        // to start without a file.
        std::filesystem::remove_all(directory);
        // The "store" folder does not exist yet, so the store has to create it when it writes.
        UserDefault::setXMLFilePath((directory / "store" / "UserDefault.xml").string());
    }
    void TearDown() override {
        UserDefault::setXMLFilePath("");
        std::filesystem::remove_all(directory);
    }
    std::filesystem::path directory;
};

TEST_F(UserDefaultStore, ValuesSurviveTheStoreBeingDropped) {
    UserDefault* store = UserDefault::getInstance();
    // Getting the instance alone must not create the file.
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    store->setIntegerForKey("level", 7);
    store->setBoolForKey("sound", true);
    store->setDoubleForKey("best", 12.375);
    store->setFloatForKey("speed", 1.5f);
    // Key and value hold the characters that XML reserves, and the key also ends in a space that
    // must not be trimmed.
    store->setStringForKey("name <&\"'> ", "a <b> & \"c\"\nline");
    // The setters are enough to create the file; flush is not called.
    EXPECT_TRUE(UserDefault::isXMLFileExist());

    UserDefault::destroyInstance();
    // The old pointer stays usable and reads the file again.
    EXPECT_EQ(store->getIntegerForKey("level"), 7);
    EXPECT_TRUE(store->getBoolForKey("sound"));
    // 12.375 has an exact binary form, so a difference would come from the way it is written or
    // read as text.
    EXPECT_DOUBLE_EQ(store->getDoubleForKey("best"), 12.375);
    EXPECT_FLOAT_EQ(store->getFloatForKey("speed"), 1.5f);
    EXPECT_EQ(store->getStringForKey("name <&\"'> "), "a <b> & \"c\"\nline");
    EXPECT_EQ(UserDefault::getInstance(), store);
}

TEST_F(UserDefaultStore, StringsKeepEveryByteThroughTheFile) {
    UserDefault* store = UserDefault::getInstance();
    // Explicit lengths keep the zero bytes in the strings. The values that already look like
    // character references must come back as typed and not as the characters they would name.
    const std::string values[] = {std::string("a\0b", 3), std::string("\0", 1), std::string("\x01\x1f\x7f\t\r\n", 6),
                                  "&#0; stays as typed", "&#65;&#32", std::string("\xff\xfe\0", 3)};
    for (size_t i = 0; i < std::size(values); ++i) store->setStringForKey(("key" + std::to_string(i)).c_str(), values[i]);
    // Dropping the instance makes the reads below come from the file instead of memory.
    UserDefault::destroyInstance();
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(store->getStringForKey(("key" + std::to_string(i)).c_str()), values[i]) << "value " << i;
    // The file stays one line per entry, with no control byte in it but those kept as they are.
    std::ifstream file(directory / "store" / "UserDefault.xml", std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Several values contain a zero byte, so its absence here shows that it is stored in an
    // escaped form.
    EXPECT_EQ(text.find('\0'), std::string::npos);
    EXPECT_EQ(text.find('\x01'), std::string::npos);
}

TEST_F(UserDefaultStore, MissingKeysGiveTheDefaults) {
    UserDefault* store = UserDefault::getInstance();
    EXPECT_EQ(store->getIntegerForKey("missing", 3), 3);
    EXPECT_EQ(store->getIntegerForKey("missing"), 0);
    EXPECT_FALSE(store->getBoolForKey("missing"));
    EXPECT_EQ(store->getStringForKey("missing", "x"), "x");
    store->setStringForKey("gone", "soon");
    store->deleteValueForKey("gone");
    // The deletion must have reached the file too, or the value would return when it is read
    // again.
    UserDefault::destroyInstance();
    EXPECT_EQ(store->getStringForKey("gone", "default"), "default");
    // Another type reads what it can.
    store->setStringForKey("count", "42");
    EXPECT_EQ(store->getIntegerForKey("count"), 42);
}

TEST_F(UserDefaultStore, AnUnwritableFileIsReportedNotFatal) {
    std::filesystem::create_directories(directory);
    // A regular file in the place of the parent folder makes creating the path fail whatever
    // rights the user has.
    std::ofstream(directory / "blocker") << "a file where a folder should be";
    UserDefault::setXMLFilePath((directory / "blocker" / "UserDefault.xml").string());
    // Made before the store is used, so that it is there when the message is logged.
    LogCapture log;
    UserDefault* store = UserDefault::getInstance();
    store->setIntegerForKey("level", 1);
    EXPECT_FALSE(store->flush());
    EXPECT_TRUE(log.contains("UserDefault: cannot write"));
    EXPECT_EQ(store->getIntegerForKey("level"), 1);  // kept in memory
}
