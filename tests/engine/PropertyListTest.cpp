// Property lists: every element kind, nesting, and documents that are refused with a reason.
#include "engine/platform/PropertyList.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>

using namespace tavik2d;

namespace {

// Property list documents are turned into Value trees, from a string or from a file, and both
// results and refusals are checked. This helper puts the usual header and the plist element around
// a body, so a test can spell out only its values. Parsing a string answers a null Value and a
// reason when it refuses; the two file readers give no reason, only an empty container.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//x//DTD PLIST 1.0//EN\" "
           "\"x.dtd\">\n<plist version=\"1.0\">" + body + "</plist>";
}

} // namespace

TEST(PropertyList, ReadsEveryKindIntoValues) {
    std::string error;
    Value v = parsePropertyList(plist(R"(
      <dict>
        <key>name</key><string>fire &amp; smoke</string>
        <key>count</key><integer>-12</integer>
        <key>big</key><integer>4294967296</integer>
        <key>rate</key><real>2.5</real>
        <key>on</key><true/>
        <key>off</key><false/>
        <key>empty</key><string/>
        <key>when</key><date>2015-05-25T00:00:00Z</date>
        <key>blob</key><data>AAEC</data>
        <key>list</key><array><integer>1</integer><dict><key>k</key><string>v</string></dict><array/></array>
      </dict>)"), &error);
    // The type is a fatal check because everything below reads the value as a map. The parser's
    // reason is printed if it fails.
    ASSERT_EQ(v.getType(), Value::Type::MAP) << error;
    const ValueMap& m = v.asValueMap();
    EXPECT_EQ(m.at("name").asString(), "fire & smoke");
    // The type is checked beside the number, because asInt() alone would not show how the value is
    // stored.
    EXPECT_EQ(m.at("count").getType(), Value::Type::INTEGER);
    EXPECT_EQ(m.at("count").asInt(), -12);
    EXPECT_EQ(m.at("big").getType(), Value::Type::DOUBLE);  // past the int range
    EXPECT_DOUBLE_EQ(m.at("big").asDouble(), 4294967296.0);
    EXPECT_DOUBLE_EQ(m.at("rate").asDouble(), 2.5);
    EXPECT_TRUE(m.at("on").asBool());
    EXPECT_EQ(m.at("off").getType(), Value::Type::BOOLEAN);
    EXPECT_FALSE(m.at("off").asBool());
    // An element without content is an empty string, not a null value.
    EXPECT_EQ(m.at("empty").getType(), Value::Type::STRING);
    EXPECT_EQ(m.at("when").asString(), "2015-05-25T00:00:00Z");
    // Data stays the text of the document and is not decoded; the date above is kept as text too.
    EXPECT_EQ(m.at("blob").asString(), "AAEC");
    const ValueVector& list = m.at("list").asValueVector();
    // This check is fatal because the lines below index the list.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].asInt(), 1);
    EXPECT_EQ(list[1].asValueMap().at("k").asString(), "v");
    EXPECT_TRUE(list[2].asValueVector().empty());
}

TEST(PropertyList, RefusesWhatIsNotAPropertyList) {
    // These documents have no XML declaration or document type and still reach the checks of their
    // content, so neither is needed. Each breaks a single rule.
    const struct {
        const char* document;
        const char* reason;
    } cases[] = {
        {"<plist><dict><key>a</key></dict></plist>", "a dictionary key without a value"},
        {"<plist><dict><string>x</string></dict></plist>", "a dictionary value without a key"},
        {"<plist><dict><key>a</key><blob/></dict></plist>", "unknown element <blob>"},
        {"<plist><string>a<b/></string></plist>", "element <b> inside a text value"},
        {"<plist><string>a</string><string>b</string></plist>", "more than one top-level value"},
        {"<plist></plist>", "no value"},
    };
    for (const auto& c : cases) {
        // A new string for each case, so a reason left by the case before cannot match.
        std::string error;
        EXPECT_TRUE(parsePropertyList(c.document, &error).isNull()) << c.document;
        EXPECT_EQ(error, c.reason) << c.document;
    }
    // Containers nested past the bound: refused, whatever kind nests.
    for (const char* open : {"<dict><key>k</key>", "<array>"}) {
        std::string deep = "<plist>";
        // 513 is one more than the bound of 512. Nothing is closed, so the depth must be refused
        // as the containers open; otherwise the reason would be the unfinished document.
        for (int i = 0; i < 513; ++i) deep += open;
        std::string error;
        EXPECT_TRUE(parsePropertyList(deep, &error).isNull()) << open;
        EXPECT_EQ(error, "containers nested deeper than 512 are refused") << open;
    }
    std::string error;
    EXPECT_TRUE(parsePropertyList("<plist><dict>", &error).isNull());
    // Only the position is checked, since the wording belongs to expat.
    EXPECT_NE(error.find("line 1"), std::string::npos) << error;  // expat's own reason, with the line
}

TEST(PropertyList, FilesGiveTheirTopLevelContainerOrNothing) {
    TempFolder dir;
    const std::string dict = dir.write("d.plist", plist("<dict><key>a</key><integer>1</integer></dict>"));
    const std::string array = dir.write("a.plist", plist("<array><string>x</string></array>"));
    EXPECT_EQ(readPropertyListDictionary(dict).at("a").asInt(), 1);
    // A list of the wrong top-level kind reads as empty, just like the missing file below, so the
    // caller cannot tell these cases from a list that holds nothing.
    EXPECT_TRUE(readPropertyListDictionary(array).empty());
    EXPECT_EQ(readPropertyListArray(array).at(0).asString(), "x");
    EXPECT_TRUE(readPropertyListArray(dir.path("missing.plist")).empty());
}
