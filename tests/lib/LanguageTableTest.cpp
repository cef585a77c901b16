// LanguageTable: lookups by language and text with fall-back to the English text.
#include "lib/LanguageTable.h"

#include "engine/base/Log.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>

using tavik2d::LogCapture;

namespace {

// Checks that a table loaded from a JSON file, language first and text second, returns the
// translation or else the text itself. The first test asks one valid file many questions, through
// rows of this type. The second builds a new table for each unusable file and checks the log as
// well as the fall-back.
struct Lookup {
    const char* language;
    const char* text;
    const char* result;
};

} // namespace

TEST(LanguageTable, TranslatesKnownTextsAndFallsBackToEnglish) {
    TempFolder temp;
    std::string file = temp.write("lang", R"({
        "zh-CN": {"File": "文件", "View": "视图", "Broken": 5, "Empty": ""},
        "de-DE": {"File": "Datei"},
        "fr-FR": "not an object",
        "ja-JP": []
    })");
    LogCapture capture;
    LanguageTable table(file);
    EXPECT_TRUE(capture.lines().empty());

    // An empty translation is still a translation and comes back empty, whereas a number falls
    // back to the text. Language names match case-sensitively, so "zh-cn" finds nothing.
    const Lookup cases[] = {
        {"zh-CN", "File", "文件"},  {"zh-CN", "View", "视图"},    {"zh-CN", "Exit", "Exit"},
        {"de-DE", "File", "Datei"}, {"de-DE", "View", "View"},    {"en", "File", "File"},
        {"zh-CN", "Broken", "Broken"}, {"zh-CN", "Empty", ""},    {"fr-FR", "File", "File"},
        {"ja-JP", "File", "File"},  {"", "", ""},                 {"zh-cn", "File", "File"},
    };
    for (const Lookup& c : cases) EXPECT_EQ(table.getText(c.language, c.text), c.result) << c.language << "/" << c.text;
}

TEST(LanguageTable, UnusableFilesLeaveEveryTextUntranslated) {
    TempFolder temp;
    struct Case {
        const char* content; // null: no file
        const char* logLine; // "$F" stands for the file's name
    };
    // An array as root and an empty file are both passed over silently; a missing or truncated
    // file is logged.
    const Case cases[] = {
        {nullptr, "[WARNING]:not find $F"},
        {"[{\"zh-CN\": {\"File\": \"x\"}}]", nullptr},
        {"{\"zh-CN\": {\"File\": ", "[WARNING]:read json file $F failed because of 3"},
        {"", nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string file = temp.path("lang" + std::to_string(n++));
        // The folder's write takes a name relative to itself, so only the part after the last
        // slash is handed over, such as "lang1".
        if (c.content) temp.write(file.substr(file.rfind('/') + 1), c.content);
        LogCapture capture;
        LanguageTable table(file);
        std::vector<std::string> expected;
        if (c.logLine) {
            std::string line = c.logLine;
            expected.push_back(line.replace(line.find("$F"), 2, file));
        }
        EXPECT_EQ(capture.lines(), expected);
        EXPECT_EQ(table.getText("zh-CN", "File"), "File");
    }
}
