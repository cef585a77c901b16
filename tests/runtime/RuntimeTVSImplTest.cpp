// Scene-file runtime: which loader a name picks, where the node goes, and how the scene is shown.
#include "lib/runtime/RuntimeTVSImpl.h"

#include "engine/2d/Scene.h"
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "lib/ConfigJsonReader.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>

using tavik2d::Director;
using tavik2d::Node;

// Checks how a scene file name turns into a displayed scene, with stub loaders in place of the
// real ones. startScript picks a loader by extension, and the node it gives is laid out, placed
// and put into a scene that the Director shows on a later frame. The stubs record their calls in
// one shared log, which every installLoader call resets. The Director and ConfigJsonReader are
// shared as well, so scenes and entry names can outlast a test.
TEST(SceneFileRoot, OnlyAPropertyGroupWhoseFirstAttributeIsANodeOrSkeletonTypeIsCentred) {
    const std::pair<const char*, bool> cases[] = {
        {R"(<GameFile><PropertyGroup Type="Node" Name="layer"/></GameFile>)", true},
        {R"(<?xml version="1.0"?><GameFile><PropertyGroup Type="Skeleton"/><Content/></GameFile>)", true},
        {R"(<GameFile><PropertyGroup Type="Scene"/></GameFile>)", false},
        {R"(<GameFile><PropertyGroup Type="Layer"/></GameFile>)", false},
        {R"(<GameFile><PropertyGroup Name="n" Type="Node"/></GameFile>)", false},  // "Type" not first
        {R"(<GameFile><Content/><PropertyGroup Type="Node"/></GameFile>)", false}, // not the first child
        {R"(<GameFile><!-- c --><PropertyGroup Type="Node"><Inner Type="Layer"/></PropertyGroup></GameFile>)", true},
        {R"(<PropertyGroup Type="Node"/>)", false},                                 // the root itself
        {"", false},
        {"not xml at all", false},
    };
    for (const auto& [xml, centred] : cases) EXPECT_EQ(isCenteredSceneRoot(xml), centred) << xml;
}

namespace {

struct LoaderLog {
    std::vector<std::string> calls;
    // A plain pointer that keeps nothing alive: the node lives only as long as something else,
    // such as its scene, holds it.
    Node* last = nullptr;
};

LoaderLog& installLoader(bool giveNodes = true) {
    // Static because the installed loader functions outlive this call and still write to the log.
    // The returned reference is to this same object, so a later installLoader also clears what an
    // earlier caller sees.
    static LoaderLog log;
    log = LoaderLog{};
    SceneFileLoader loader;
    // Builds a stub that notes its kind and the file, so "tsd:" or "tsb:" in the log tells which
    // loader was picked. With giveNodes false it still logs the call but returns null.
    auto make = [giveNodes](const char* kind) {
        return [giveNodes, kind](const std::string& file) -> Node* {
            log.calls.push_back(std::string(kind) + ":" + file);
            log.last = giveNodes ? Node::create() : nullptr;
            return log.last;
        };
    };
    loader.loadBinary = make("tsb");
    loader.loadForSimulator = make("tsd");
    loader.doLayout = [](Node*) { log.calls.push_back("layout"); };
    RuntimeTVSImpl::setLoader(loader);
    return log;
}

} // namespace

TEST(RuntimeTVSImpl, ANameWithBothExtensionsLoadsAsTsdAndOthersAreIgnored) {
    LoaderLog& loader = installLoader();
    RuntimeTVSImpl runtime;
    runtime.startScript("notes.txt");
    EXPECT_TRUE(loader.calls.empty());
    TempFolder temp;
    // The name contains ".tsb" and ends in ".tsd", so a check for ".tsb" anywhere in the name that
    // came first would pick the wrong loader.
    const std::string file = temp.write("both.tsb.tsd", "<GameFile/>");
    tavik2d::LogCapture log;
    runtime.startScript(file);
    // The order matters too: layout runs after the load, on a node that exists by then.
    EXPECT_EQ(loader.calls, (std::vector<std::string>{"tsd:" + file, "layout"}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"------------------------------------------------",
                                                     "LOAD Tavik Studio FILE (.tsd): " + file,
                                                     "------------------------------------------------"}));
}

TEST(RuntimeTVSImpl, AnEmptyNameStandsForTheEntryAndTheFirstSceneRunsThenIsReplaced) {
    LoaderLog& loader = installLoader();
    ConfigJsonReader::getInstance()->setEntry("main.tsb");
    RuntimeTVSImpl runtime;
    tavik2d::LogCapture log;
    runtime.startScript("");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"\n------------------------------------------------\n",
                                                     "[WARNING]: using **SUITABLE** Tavik Studio generate tsb file!!",
                                                     "LOAD Tavik Studio FILE (.tsb): main.tsb",
                                                     "\n------------------------------------------------\n"}));
    // A scene handed to the Director becomes the running one only when a frame is stepped, so the
    // checks have to wait for this call.
    Director::getInstance()->stepFrame(0);
    tavik2d::Scene* first = Director::getInstance()->getRunningScene();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(loader.last->getParent(), first);
    EXPECT_EQ(loader.last->getContentSize(), Director::getInstance()->getVisibleSize());

    // Now a scene is already running, so this second start takes the replacing path instead of the
    // first-run path.
    runtime.startScript("");
    Director::getInstance()->stepFrame(0);
    EXPECT_NE(Director::getInstance()->getRunningScene(), first);
    EXPECT_EQ(loader.last->getParent(), Director::getInstance()->getRunningScene());
    // Removes the entry name set above, which would otherwise stand in for an empty name in later
    // tests.
    ConfigJsonReader::destroyInstance();
}

TEST(RuntimeTVSImpl, ATsdNodeIsCentredOnlyForNodeAndSkeletonFiles) {
    LoaderLog& loader = installLoader();
    TempFolder temp;
    const std::string node = temp.write("layer.tsd", R"(<GameFile><PropertyGroup Type="Node"/></GameFile>)");
    const std::string scene = temp.write("scene.tsd", R"(<GameFile><PropertyGroup Type="Scene"/></GameFile>)");
    const tavik2d::Size visible = Director::getInstance()->getVisibleSize();
    RuntimeTVSImpl runtime;
    runtime.startScript(node);
    // Half the visible size on each axis: a view of 960 by 640 would put the node at (480, 320).
    EXPECT_EQ(loader.last->getPosition(), tavik2d::Vec2(visible.width / 2, visible.height / 2));
    runtime.startScript(scene);
    // The Scene file's node stays where Node::create() put it, at the origin.
    EXPECT_EQ(loader.last->getPosition(), tavik2d::Vec2(0, 0));
}

TEST(RuntimeTVSImpl, ALoaderThatGivesNoNodeLeavesTheCurrentScene) {
    installLoader(false);
    // Lets a scene still waiting from an earlier test take over first. Without this step it would
    // become the running scene in the frame below, and the comparison with before would fail for
    // the wrong reason.
    Director::getInstance()->stepFrame(0);
    tavik2d::Scene* before = Director::getInstance()->getRunningScene();
    RuntimeTVSImpl runtime;
    runtime.startScript("broken.tsb");
    Director::getInstance()->stepFrame(0);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), before);
}
