// A project whose entry is a scene file: the player shows the file, read back from its frame, and
// runs no script.
#include "tests/shell/SimulatorProcess.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using shell_test::Exit;
using shell_test::SimulatorProcess;
using shell_test::TestProject;
using shell_test::hasLine;

// A project of 480 x 320 whose config.json names the entry, without src/main.lua.
void writeConfig(const TestProject& project, const std::string& entry) {
    project.write("config.json", R"({"init_cfg": {"width": 480, "height": 320, "isLandscape": true, "entry": ")" +
                                     entry + R"("}})");
}

// A red 200 x 100 panel with its corner at the root, and a blue 40 x 40 one that the timeline's
// first frame moves to (150, 80) from far off screen.
std::string panelScene(const std::string& type) {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<SceneFile>
  <PropertyGroup Type=")" + type + R"(" Name="panel"/>
  <Node name="root">
    <Node classname="Panel" name="red" x="-100" y="-50" width="200" height="100" anchorX="0" anchorY="0"
          backgroundColorType="solid">
      <backgroundColor r="255" g="0" b="0"/>
    </Node>
    <Node classname="Panel" name="moved" actionTag="7" x="-1000" y="0" width="40" height="40" anchorX="0"
          anchorY="0" backgroundColorType="solid">
      <backgroundColor r="0" g="0" b="255"/>
    </Node>
  </Node>
  <Timeline duration="60">
    <Track actionTag="7">
      <Frame type="Position" frameIndex="0" x="150" y="80"/>
    </Track>
  </Timeline>
</SceneFile>
)";
}

struct Probe {
    int x, y;  // design points, from the bottom left
    QColor colour;
};

TEST(SceneEntry, AScenesNodeIsShownCentredForItsTypeWithItsTimelinePlaying) {
    const QColor red(255, 0, 0), blue(0, 0, 255), black(0, 0, 0);
    const struct {
        const char* type;
        int rootX, rootY;  // where the root lands: the middle of the frame for nodes and skeletons
    } cases[] = {{"Node", 240, 160}, {"Skeleton", 240, 160}, {"Scene", 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        TestProject project(480, 320, "");
        writeConfig(project, "res/panel.tsd");
        project.write("res/panel.tsd", panelScene(c.type));
        const std::string shot = project.scratch("shot.png");
        SimulatorProcess simulator(project, {"-workdir", project.dir()}, "10:capture=" + shot + ";3:exit",
                                   {{"QT_FONT_DPI", "96"}});
        const Exit exit = simulator.wait();
        const std::string output = simulator.output();
        ASSERT_TRUE(exit.exited) << output;
        EXPECT_EQ(exit.code, 0) << output;
        EXPECT_TRUE(hasLine(output, "LOAD Tavik Studio FILE (.tsd): res/panel.tsd")) << output;
        EXPECT_EQ(output.find("[LUA ERROR]"), std::string::npos) << output;

        QImage image(QString::fromStdString(shot));
        ASSERT_EQ(image.size(), QSize(480, 320)) << output;
        const std::vector<Probe> probes = {
            {c.rootX, c.rootY, red},            {c.rootX - 95, c.rootY - 45, red}, {c.rootX + 95, c.rootY + 45, red},
            {c.rootX + 105, c.rootY, black},    {c.rootX, c.rootY + 55, black},
            {c.rootX + 170, c.rootY + 100, blue},
        };
        for (const Probe& probe : probes) {
            if (probe.x < 0 || probe.y < 0 || probe.x >= 480 || probe.y >= 320) continue;
            const QColor seen = image.pixelColor(probe.x, 319 - probe.y);
            EXPECT_LE(std::abs(seen.red() - probe.colour.red()) + std::abs(seen.green() - probe.colour.green()) +
                          std::abs(seen.blue() - probe.colour.blue()),
                      24)
                << "at " << probe.x << "," << probe.y << ": " << seen.name().toStdString();
        }
    }
}

// An attribute's value is read as a number or a list of numbers where it is one: text that opens
// 200,000 brackets is kept as text, and the file still shows.
TEST(SceneEntry, AnAttributeOfBracketsNestedPastAnyBoundIsKeptAsTextAndTheSceneShows) {
    TestProject project(480, 320, "");
    writeConfig(project, "res/deep.tsd");
    std::string scene = panelScene("Scene");
    const std::string deep = " comment=\"" + std::string(200000, '[') + "\"";
    scene.insert(scene.find(" width=\"200\""), deep);
    scene.insert(scene.find(" frameIndex=\"0\""), deep);
    project.write("res/deep.tsd", scene);
    const std::string shot = project.scratch("shot.png");
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, "10:capture=" + shot + ";3:exit");
    const Exit exit = simulator.wait();
    const std::string output = simulator.output();
    ASSERT_TRUE(exit.exited) << output;
    EXPECT_EQ(exit.code, 0) << output;
    QImage image(QString::fromStdString(shot));
    ASSERT_EQ(image.size(), QSize(480, 320)) << output;
    // The red panel stands around the scene's root, the bottom left; the blue one where the
    // timeline put it.
    const QColor red = image.pixelColor(50, 319 - 25), blue = image.pixelColor(170, 319 - 100);
    EXPECT_TRUE(red.red() > 230 && red.green() + red.blue() < 30) << red.name().toStdString() << output;
    EXPECT_TRUE(blue.blue() > 230 && blue.red() + blue.green() < 30) << blue.name().toStdString() << output;
}

TEST(SceneEntry, ABinarySceneFileIsRefusedWithALogLineAndThePlayerGoesOn) {
    TestProject project(480, 320, "");
    writeConfig(project, "main.tsb");
    project.write("main.tsb", std::string("\x10\0\0\0TSBF\x01\x02", 10));
    SimulatorProcess simulator(project, {"-workdir", project.dir()}, "5:report;1:exit");
    const Exit exit = simulator.wait();
    const std::string output = simulator.output();
    ASSERT_TRUE(exit.exited) << output;
    EXPECT_EQ(exit.code, 0) << output;
    EXPECT_TRUE(hasLine(output, "LOAD Tavik Studio FILE (.tsb): main.tsb")) << output;
    EXPECT_TRUE(hasLine(output, "TSLoader: only JSON node files are read (main.tsb)")) << output;
    EXPECT_EQ(output.find("[LUA ERROR]"), std::string::npos) << output;
    EXPECT_EQ(simulator.reports().size(), 1u) << output;
}

} // namespace
