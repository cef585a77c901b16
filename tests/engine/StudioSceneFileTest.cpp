// Scene files in their XML form: the node file each one reads as, and the files that are none.
#include "engine/studio/SceneFileXml.h"

#include <gtest/gtest.h>

#include <string>

using tavikstudio::sceneFileToNodeJson;

TEST(StudioSceneFile, ReadsAsTheNodeFileOfItsFirstNodeWithTheFilesTimelineAndSpriteSheets) {
    const struct {
        const char* xml;
        const char* json;
    } cases[] = {
        // Attributes are numbers, booleans, number lists or texts; names and texts stay texts.
        {R"(<F><PropertyGroup Type="Node"/><Node classname="Label" name="007" text="42" x="-1.5" y="2e1"
              visible="false" flipX="true" easingParams="0.1 0.2  0.3" tag="1 a"/></F>)",
         R"({"classname":"Label","name":"007","text":"42","x":-1.5,"y":20.0,"visible":false,"flipX":true,)"
         R"("easingParams":[0.1,0.2,0.3],"tag":"1 a"})"},
        // Children and components in order; other elements are object members, the last one wins.
        {R"(<F><Node><color r="1"/><Node name="a"/><Component classname="ComAudio"/><Node name="b">)"
         R"(<layoutParameter type="linear"><margin left="2"/></layoutParameter></Node><color g="2"/></Node></F>)",
         R"({"color":{"g":2},"children":[{"name":"a"},{"name":"b","layoutParameter":{"type":"linear",)"
         R"("margin":{"left":2}}}],"components":[{"classname":"ComAudio"}]})"},
        // Only the root element's first Node is the root; the timeline and sheets are the file's.
        {R"(<?xml version="1.0"?><F a="1"><Timeline duration="30"><Track actionTag="3"><Frame type="Visible")"
         R"( frameIndex="0" visible="true"/></Track><Animation name="in" startIndex="0" endIndex="9"/></Timeline>)"
         R"(<SpriteSheet file="a.plist"/><Node name="first"><PropertyGroup Type="x"/></Node><Node name="second"/>)"
         R"(<SpriteSheet file="b.plist"/>text between<!-- a comment --></F>)",
         R"({"name":"first","duration":30,"timelines":[{"actionTag":3,"frames":[{"type":"Visible",)"
         R"("frameIndex":0,"visible":true}]}],"animationList":[{"name":"in","startIndex":0,"endIndex":9}],)"
         R"("spriteSheets":["a.plist","b.plist"]})"},
    };
    for (const auto& c : cases) {
        const auto read = sceneFileToNodeJson(c.xml);
        EXPECT_EQ(read.nodeFile, c.json) << read.problem;
        EXPECT_EQ(read.hasTimeline, std::string(c.xml).find("<Timeline") != std::string::npos) << c.xml;
    }
}

TEST(StudioSceneFile, FilesThatAreNoSceneFileSayWhyAndNestingPastTheBoundIsLeftOut) {
    const struct {
        std::string xml;
        const char* problem;
    } refused[] = {
        {"", "line 1: no element found"},
        {"<F><Node></F>", "line 1: mismatched tag"},
        {"<Node/>", "its root element holds no Node"},
        {R"(<F><PropertyGroup Type="Node"/><Group><Node/></Group></F>)", "its root element holds no Node"},
        {R"(<!DOCTYPE F [<!ENTITY a "aaaa"><!ENTITY b "&a;&a;&a;">]><F><Node name="&b;"/></F>)",
         "it declares entities"},
    };
    for (const auto& c : refused) {
        const auto read = sceneFileToNodeJson(c.xml);
        EXPECT_EQ(read.nodeFile, "") << c.xml;
        EXPECT_EQ(read.problem, c.problem) << c.xml;
    }

    // 256 levels of elements in all: the root element, the root Node and 254 levels of children.
    std::string deep = "<F>";
    for (int i = 0; i < 300; ++i) deep += "<Node>";
    for (int i = 0; i < 300; ++i) deep += "</Node>";
    deep += "</F>";
    const std::string json = sceneFileToNodeJson(deep).nodeFile;
    size_t levels = 0;
    for (size_t at = json.find("\"children\""); at != std::string::npos; at = json.find("\"children\"", at + 1)) ++levels;
    EXPECT_EQ(levels, 254u);
}
