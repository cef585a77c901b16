// ConfigJsonReader: defaults, "init_cfg" and screen sizes, bad input, accumulation, the singleton.
#include "lib/ConfigJsonReader.h"

#include "engine/base/Log.h"
#include "tests/lib/CaseName.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using tavik2d::LogCapture;

namespace {

// What a reader holds after reading, as one comparable record.
struct Values {
    // These initial values are the defaults a fresh reader must report, so a plain Values() as
    // expectation means that the file changed nothing. A default changed in the reader has to be
    // changed here too.
    FrameSize view{960, 640};
    std::string name = "simulator";
    std::string entry;
    bool landscape = true;
    bool windowTop = false;
    int consolePort = 6010, uploadPort = 6020, debugPort = 1024;
    std::vector<ScreenSizeEntry> sizes;

    // A field added to the record must be added here as well, or a difference in it goes unnoticed
    // by the tests.
    bool operator==(const Values& o) const {
        return view == o.view && name == o.name && entry == o.entry && landscape == o.landscape &&
               windowTop == o.windowTop && consolePort == o.consolePort && uploadPort == o.uploadPort &&
               debugPort == o.debugPort && sizes == o.sizes;
    }
};

// GoogleTest prints both records through this operator when a comparison fails, so the differing
// field can be read off the message.
std::ostream& operator<<(std::ostream& out, const Values& v) {
    out << v.view.width << "x" << v.view.height << " name=" << v.name << " entry=" << v.entry
        << " landscape=" << v.landscape << " top=" << v.windowTop << " ports=" << v.consolePort << "/" << v.uploadPort
        << "/" << v.debugPort << " sizes=";
    for (auto& s : v.sizes) out << "[" << s.title << " " << s.width << "x" << s.height << "]";
    return out;
}

// Goes through the public getters only. Screen sizes are copied in index order, so the tests also
// check the order in which the file's elements were appended. The listen address is not part of
// the record.
Values valuesOf(const ConfigJsonReader& r) {
    Values v;
    v.view = r.getViewSize();
    v.name = r.getName();
    v.entry = r.getEntry();
    v.landscape = r.isLandscape();
    v.windowTop = r.isWindowTop();
    v.consolePort = r.getConsolePortNumber();
    v.uploadPort = r.getUploadPortNumber();
    v.debugPort = r.getDebugPortNumber();
    for (int i = 0; i < r.getScreenSizeCount(); ++i) v.sizes.push_back(r.getScreenSize(i));
    return v;
}

// Lets a table row name only what differs from the defaults: the callable edits a fresh record,
// which is then returned.
template <typename Change>
Values defaultsWith(Change change) {
    Values v;
    change(v);
    return v;
}

// One file and its outcome: the values afterwards and the exact log lines, in order. An empty log
// list demands silence, not indifference.
struct ReadCase {
    const char* name;
    const char* json; // null: no file at all
    Values expected;
    std::vector<std::string> log; // "$F" stands for the file's path
};

// Two kinds of rejection differ in the log. A number of the right type but out of range is dropped
// silently: port 2147483647 is taken, 2147483648 is not. A member of the wrong type is dropped
// with one line, while its valid neighbours still apply. Width and height count only as a pair, so
// a null height leaves the view at 960x640 even though width is valid. Row names become test names
// and must stay distinct once other characters turn into underscores.
const ReadCase kReadCases[] = {
    {"missing file", nullptr, Values(), {}},
    {"empty file", "", Values(), {}},
    {"empty object", "{}", Values(), {}},
    {"every member",
     R"({"init_cfg": {"width": 640, "height": 960, "name": "demo", "isLandscape": false, "entry": "src/main.lua",
         "consolePort": 7000, "debugPort": 7001, "uploadPort": 7002, "isWindowTop": true, "other": 1},
         "simulator_screen_size": [{"title": "Tall", "width": 320, "height": 480}], "unknown": [1, 2]})",
     defaultsWith([](Values& v) {
         // The file gives 640 by 960, yet the larger side ends up as width, even with isLandscape
         // false. The orientation is kept only in the flag.
         v.view = FrameSize(960, 640);
         v.name = "demo";
         v.landscape = false;
         v.entry = "src/main.lua";
         v.consolePort = 7000;
         v.debugPort = 7001;
         v.uploadPort = 7002;
         v.windowTop = true;
         v.sizes = {{"Tall", 320, 480}};
     }),
     {}},
    {"view size keeps the larger side as width", R"({"init_cfg": {"width": 1280, "height": 720}})",
     defaultsWith([](Values& v) { v.view = FrameSize(1280, 720); }), {}},
    {"only width leaves the view size", R"({"init_cfg": {"width": 1280}})", Values(), {}},
    {"zero and out-of-range ports are ignored",
     R"({"init_cfg": {"consolePort": 0, "uploadPort": 2147483648, "debugPort": 4294967295}})", Values(), {}},
    {"largest port is taken", R"({"init_cfg": {"consolePort": 2147483647}})",
     defaultsWith([](Values& v) { v.consolePort = 2147483647; }), {}},
    {"screen-size elements lacking a member are skipped",
     R"({"simulator_screen_size": [{"title": "A", "width": 1, "height": 2}, {"width": 3, "height": 4},
         {"title": "C", "width": 5, "height": 6}]})",
     defaultsWith([](Values& v) { v.sizes = {{"A", 1, 2}, {"C", 5, 6}}; }), {}},
    {"syntax error", R"({"init_cfg": {,}})", Values(), {"read json file $F failed because of 4"}},
    {"blank file", "  \n", Values(), {"read json file $F failed because of 1"}},
    {"root that is not an object", "[1, 2]", Values(), {"read json file $F: \"(root)\" is not an object, ignored"}},
    {"init_cfg that is not an object", R"({"init_cfg": [], "simulator_screen_size": {}})", Values(),
     {"read json file $F: \"init_cfg\" is not an object, ignored",
      "read json file $F: \"simulator_screen_size\" is not an array, ignored"}},
    {"wrongly typed members are skipped one by one",
     R"({"init_cfg": {"width": "640", "height": 960, "name": 5, "isLandscape": "no", "entry": {},
         "consolePort": "7000", "debugPort": -5, "uploadPort": 7002.5, "isWindowTop": 1}})",
     Values(),
     {"read json file $F: \"init_cfg.width\" is not an unsigned integer, ignored",
      "read json file $F: \"init_cfg.name\" is not a string, ignored",
      "read json file $F: \"init_cfg.isLandscape\" is not a boolean, ignored",
      "read json file $F: \"init_cfg.entry\" is not a string, ignored",
      "read json file $F: \"init_cfg.consolePort\" is not an unsigned integer, ignored",
      "read json file $F: \"init_cfg.debugPort\" is not an unsigned integer, ignored",
      "read json file $F: \"init_cfg.uploadPort\" is not an unsigned integer, ignored",
      "read json file $F: \"init_cfg.isWindowTop\" is not a boolean, ignored"}},
    {"wrongly typed height", R"({"init_cfg": {"width": 640, "height": null, "name": "kept"}})",
     defaultsWith([](Values& v) { v.name = "kept"; }),
     {"read json file $F: \"init_cfg.height\" is not an unsigned integer, ignored"}},
    {"wrongly typed screen-size elements are skipped",
     R"({"simulator_screen_size": [5, {"title": 1, "width": 1, "height": 2}, {"title": "B", "width": "3",
         "height": 4}, {"title": "D", "width": 7, "height": -8}, {"title": "E", "width": 9, "height": 10}]})",
     defaultsWith([](Values& v) { v.sizes = {{"E", 9, 10}}; }),
     {"read json file $F: \"simulator_screen_size[]\" is not an object, ignored",
      "read json file $F: \"simulator_screen_size[].title\" is not a string, ignored",
      "read json file $F: \"simulator_screen_size[].width/height\" is not an unsigned integer, ignored",
      "read json file $F: \"simulator_screen_size[].width/height\" is not an unsigned integer, ignored"}},
};

// GoogleTest finds this overload by argument-dependent lookup and shows the row's name instead of
// a dump of its bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ReadingConfigJson : public ::testing::TestWithParam<ReadCase> {};

} // namespace

// Runs once for each table row, with a new reader each time, so values from one row cannot reach
// the next.
TEST_P(ReadingConfigJson, AppliesWhatTheFileSays) {
    const ReadCase& c = GetParam();
    TempFolder temp;
    // A null json only builds the path, so the reader meets a missing file. An empty string still
    // writes a file, of zero bytes.
    std::string path = c.json ? temp.write("config.json", c.json) : temp.path("config.json");
    std::vector<std::string> log;
    // The loop variable is a copy, so the shared table keeps its placeholder. Each expected line
    // must contain "$F": without it find returns npos and replace throws std::out_of_range.
    for (std::string line : c.log) log.push_back(line.replace(line.find("$F"), 2, path));

    ConfigJsonReader reader;
    // The capture has to exist before the read, since the lines compared below are logged during
    // it.
    LogCapture capture;
    reader.read(path);
    EXPECT_EQ(valuesOf(reader), c.expected);
    EXPECT_EQ(capture.lines(), log);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadingConfigJson, ::testing::ValuesIn(kReadCases), CaseName());

// Reading on top of earlier reads overwrites single values but appends screen sizes. The first
// file read twice therefore gives "S" twice, while its name and port look as after one read. The
// second file sets just the entry and leaves the rest.
TEST(ConfigJsonReader, ReadsAccumulateAndMissingMembersKeepTheirValues) {
    TempFolder temp;
    std::string first = temp.write("a/config.json", R"({"init_cfg": {"name": "first", "width": 1024, "height": 768,
        "consolePort": 7000}, "simulator_screen_size": [{"title": "S", "width": 1, "height": 2}]})");
    std::string second = temp.write("b/config.json", R"({"init_cfg": {"entry": "main.lua"}})");
    // Cut off after the colon, so parsing fails. The values gathered by the earlier reads must
    // survive that.
    std::string broken = temp.write("c/config.json", R"({"init_cfg": )");

    ConfigJsonReader reader;
    reader.read(first);
    reader.read(first);
    reader.read(second);
    reader.read(broken);
    // Nothing was written under this path, so this read covers a missing file after successful
    // ones.
    reader.read(temp.path("d/config.json"));

    Values expected;
    expected.name = "first";
    expected.view = FrameSize(1024, 768);
    expected.consolePort = 7000;
    expected.entry = "main.lua";
    expected.sizes = {{"S", 1, 2}, {"S", 1, 2}};
    EXPECT_EQ(valuesOf(reader), expected);
}

// Port setters take values from 1 upwards and ignore 0 and negatives, which leaves the defaults
// 6010, 6020 and 1024 in place. The other setters shown here do no such check.
TEST(ConfigJsonReader, SettersAndOutOfRangeScreenSize) {
    ConfigJsonReader reader;
    reader.setConsolePortNumber(0);
    reader.setUploadPortNumber(-3);
    reader.setDebugPortNumber(0);
    EXPECT_EQ(reader.getConsolePortNumber(), 6010);
    EXPECT_EQ(reader.getUploadPortNumber(), 6020);
    EXPECT_EQ(reader.getDebugPortNumber(), 1024);
    reader.setConsolePortNumber(1);
    reader.setUploadPortNumber(2);
    reader.setDebugPortNumber(3);
    EXPECT_EQ(reader.getConsolePortNumber(), 1);
    EXPECT_EQ(reader.getUploadPortNumber(), 2);
    EXPECT_EQ(reader.getDebugPortNumber(), 3);

    reader.setViewSize(FrameSize(0, -1)); // stored as given
    EXPECT_EQ(reader.getViewSize(), FrameSize(0, -1));
    reader.setEntry("x.lua");
    EXPECT_EQ(reader.getEntry(), "x.lua");
    reader.setListenAddress("0.0.0.0");
    EXPECT_EQ(reader.getListenAddress(), "0.0.0.0");

    // No file was read, so the list is empty and index 0 is already past its end. Both lookups
    // give a default entry instead of failing.
    EXPECT_EQ(reader.getScreenSize(0), ScreenSizeEntry());
    EXPECT_EQ(reader.getScreenSize(-1), ScreenSizeEntry());
}

// The instance loads its file when it is first asked for, from the working directory. The test
// therefore moves the whole process into the temporary folder and must move it back at the end, or
// later tests would resolve relative paths there.
TEST(ConfigJsonReader, SingletonReadsTheConfigOfTheFileSearchAndStartsOverWhenDestroyed) {
    TempFolder temp;
    temp.write("config.json", R"({"init_cfg": {"name": "first"}})");
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(temp.path(""));

    // An instance left by an earlier test would hold other values and would not read the file
    // written above.
    ConfigJsonReader::destroyInstance();
    ConfigJsonReader* reader = ConfigJsonReader::getInstance();
    EXPECT_EQ(reader->getName(), "first");
    EXPECT_EQ(ConfigJsonReader::getInstance(), reader);
    // A mark that no file contains. It has to be gone after the next destroy, which shows that a
    // new object was built and not the old one read again.
    reader->setEntry("changed.lua");

    temp.write("config.json", R"({"init_cfg": {"name": "second"}})");
    ConfigJsonReader::destroyInstance();
    EXPECT_EQ(ConfigJsonReader::getInstance()->getName(), "second");
    EXPECT_EQ(ConfigJsonReader::getInstance()->getEntry(), "");

    // Leaves no instance holding "second" for tests that run later in the same process.
    ConfigJsonReader::destroyInstance();
    std::filesystem::current_path(previous);
}
