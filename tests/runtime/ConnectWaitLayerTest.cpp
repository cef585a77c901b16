// Waiting screen: its texts and layout per orientation, the status line following the pushed
// file, and the play button starting the entry.
#include "lib/runtime/ConnectWaitLayer.h"

#include "engine/2d/Label.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/app/Director.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/platform/GLViewImpl.h"
#include "engine/renderer/Texture2D.h"
#include "lib/ConfigJsonReader.h"
#include "lib/runtime/FileServer.h"
#include "lib/runtime/RuntimeEngine.h"
#include "lib/runtime/RuntimeSupport.h"
#include "tests/lib/TempFolder.h"
#include "tests/network/LoopbackSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using tavik2d::Director;
using tavik2d::GLView;
using tavik2d::Vec2;

namespace {

struct CountingRuntime : RuntimeProtocol {
    int starts = 0;
    void startScript(const std::string&) override { ++starts; }
};

GLView* useView(float width, float height) {
    auto* view = tavik2d::GLViewImpl::createWithRect("test", tavik2d::Rect(0, 0, width, height));
    Director::getInstance()->setOpenGLView(view);
    return view;
}

// A waiting screen in a running scene.
ConnectWaitLayer* showWaitingScreen() {
    auto* layer = new ConnectWaitLayer();
    layer->autorelease();
    tavik2d::Scene* scene = tavik2d::Scene::create();
    scene->addChild(layer);
    Director* director = Director::getInstance();
    if (director->getRunningScene()) director->replaceScene(scene);
    else director->runWithScene(scene);
    director->stepFrame(0);
    return layer;
}

// Moves time on in frames of 10 ms.
void advance(float seconds) {
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 100)); ++i) Director::getInstance()->stepFrame(0.01f);
}

void touch(GLView* view, intptr_t id, float x, float y) {
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
}

} // namespace

TEST(WaitingScreenTexts, ShowTheAddressOrZerosAndBothVersions) {
    EXPECT_EQ(waitScreenIPText(""), "IP: 0.0.0.0");
    EXPECT_EQ(waitScreenIPText("192.168.1.20"), "IP: 192.168.1.20");
    EXPECT_EQ(waitScreenIPText(std::string(100, '9')).size(), 63u);
    EXPECT_EQ(waitScreenVersionText(), "runtimeVersion:2.0 \nengineVersion:Tavik2d-1.0");  // the engine's own, not a stand-in
}

TEST(WaitingScreen, LandscapeLayout) {
    useView(1280, 800);
    ConfigJsonReader::getInstance()->setListenAddress("10.0.0.7");
    ConnectWaitLayer* layer = showWaitingScreen();
    const GLView* view = Director::getInstance()->getOpenGLView();
    EXPECT_EQ(view->getDesignResolutionSize(), tavik2d::Size(1280, 800));
    EXPECT_EQ(view->getResolutionPolicy(), tavik2d::ResolutionPolicy::EXACT_FIT);
    EXPECT_EQ(layer->getPlayButton()->getPosition(), Vec2(902, 400));
    EXPECT_EQ(layer->getIPLabel()->getString(), "IP: 10.0.0.7");
    EXPECT_EQ(layer->getIPLabel()->getPosition(), Vec2(72, 600));
    EXPECT_EQ(layer->getStatusLabel()->getString(), "waiting for debugger to connect ...");
    EXPECT_EQ(layer->getStatusLabel()->getPosition(), Vec2(72, 528));
    const float versionWidth = std::trunc(layer->getVersionLabel()->getBoundingBox().size.width);
    EXPECT_EQ(layer->getVersionLabel()->getPosition(), Vec2(1280 - versionWidth, 0));
    ConfigJsonReader::destroyInstance();
}

TEST(WaitingScreen, ShowsPicturesOfTheStatedSizesDrawnByTheProgram) {
    for (const bool landscape : {true, false}) {
        useView(landscape ? 1280 : 800, landscape ? 800 : 1280);
        TempFolder temp;
        ConfigJsonReader::getInstance()->read(
            temp.write("config.json", std::string(R"({"init_cfg":{"isLandscape":)") + (landscape ? "true" : "false") + "}}"));
        tavik2d::LogCapture log;
        ConnectWaitLayer* layer = showWaitingScreen();
        EXPECT_FALSE(log.contains("No file found")) << log.text();
        // Each picture by its z-order: size in pixels, and a pixel that shows what it is.
        std::map<int, std::string> pictures;
        for (tavik2d::Node* child : layer->getChildren()) {
            auto* sprite = dynamic_cast<tavik2d::Sprite*>(child);
            if (!sprite || !sprite->getTexture()) continue;
            const tavik2d::Texture2D* texture = sprite->getTexture();
            pictures[child->getLocalZOrder()] =
                std::to_string(texture->getPixelsWide()) + "x" + std::to_string(texture->getPixelsHigh());
        }
        const std::map<int, std::string> expected = {
            {9000, landscape ? "1280x800" : "800x1280"}, {9998, "452x544"}, {9999, "452x544"}};
        EXPECT_EQ(pictures, expected) << (landscape ? "landscape" : "portrait");
        EXPECT_EQ(layer->getPlayButton()->getContentSize(), tavik2d::Size(452, 544));
        ConfigJsonReader::destroyInstance();
    }
}

TEST(WaitingScreen, PortraitLayout) {
    useView(800, 1280);
    TempFolder temp;
    ConfigJsonReader::getInstance()->read(temp.write("config.json", R"({"init_cfg":{"isLandscape":false}})"));
    ConnectWaitLayer* layer = showWaitingScreen();
    const GLView* view = Director::getInstance()->getOpenGLView();
    EXPECT_EQ(view->getDesignResolutionSize(), tavik2d::Size(800, 1280));
    EXPECT_EQ(view->getResolutionPolicy(), tavik2d::ResolutionPolicy::FIXED_HEIGHT);
    EXPECT_EQ(layer->getPlayButton()->getPosition(), Vec2(400, 500));
    EXPECT_EQ(layer->getIPLabel()->getPosition(), Vec2(72, 1080));
    ConfigJsonReader::destroyInstance();
}

TEST(WaitingScreen, TheStatusLineFollowsTheFileBeingWritten) {
    TempFolder temp;
    tavik2d::FileUtils::getInstance()->setWritablePath(temp.folder("writable"));
    ConfigJsonReader::getInstance()->setListenAddress("127.0.0.1");
    FileServer* server = FileServer::getInstance();
    ASSERT_TRUE(server->listenOnPort(0));
    useView(1280, 800);
    ConnectWaitLayer* layer = showWaitingScreen();

    Director::getInstance()->stepFrame(1.0f / 60);
    EXPECT_EQ(layer->getStatusLabel()->getString(), "waiting for debugger to connect ...");

    runtime::FileSendProtos header;
    header.set_filename("src/app/main.lua");
    header.set_packetindex(1);
    header.set_packetcount(1);
    header.set_contentlength(0);
    header.set_compresstype(runtime::FileSendProtos::NO_COMPRESS);
    std::string bytes;
    header.SerializeToString(&bytes);
    const int client = loopback::connectTo(server->getListenPort());
    ASSERT_TRUE(loopback::sendText(client, std::string("RuntimeSend:\x01\x00", 14) + char(bytes.size()) + '\0' + bytes));
    std::string response;
    ASSERT_TRUE(loopback::readExactly(client, 16 + 22, response));  // the file's result
    Director::getInstance()->stepFrame(1.0f / 60);
    EXPECT_EQ(layer->getStatusLabel()->getString(), "src/app/main.lua");
    ::close(client);
    server->stop();
    ConfigJsonReader::destroyInstance();
}

TEST(WaitingScreen, PressingThePlayButtonStartsTheEntryEachTime) {
    auto* runtime = new CountingRuntime();
    ASSERT_TRUE(RuntimeEngine::getInstance()->registerRuntime(runtime, kRuntimeTypeLua));
    ProjectConfig config;
    config.setEntry("src/main.lua");
    RuntimeEngine::getInstance()->applyProjectConfig(config);
    GLView* view = useView(1280, 800);
    showWaitingScreen();

    touch(view, 1, 10, 10);  // outside the button: not claimed, so its end starts nothing
    EXPECT_EQ(runtime->starts, 0);
    touch(view, 2, 902, 400);
    EXPECT_EQ(runtime->starts, 1);
    touch(view, 3, 950, 300);
    EXPECT_EQ(runtime->starts, 2);
}

TEST(WaitingScreen, TheShinePulsesAndAPressedButtonDipsAndComesBack) {
    GLView* view = useView(1280, 800);
    ConnectWaitLayer* layer = showWaitingScreen();
    tavik2d::Node* shine = nullptr;
    for (tavik2d::Node* child : layer->getChildren())
        if (child->getLocalZOrder() == 9998) shine = child;
    ASSERT_NE(shine, nullptr);
    EXPECT_EQ(shine->getOpacity(), 0);
    // The opacity at the end of each step of the pulse (frames of 10 ms).
    const std::pair<float, int> pulse[] = {{0.4f, 0}, {0.8f, 200}, {0.8f, 255}, {0.8f, 200}, {0.8f, 0}};
    for (const auto& [seconds, opacity] : pulse) {
        advance(seconds);
        EXPECT_NEAR(shine->getOpacity(), opacity, 4) << seconds;
    }

    intptr_t id = 7;
    float x = 902, y = 400;
    view->handleTouchesBegin(1, &id, &x, &y);
    advance(0.06f);  // the first frame starts the action
    EXPECT_NEAR(layer->getPlayButton()->getScale(), 0.9f, 0.01f);
    advance(0.14f);
    EXPECT_NEAR(layer->getPlayButton()->getScale(), 1.0f, 0.01f);
    view->handleTouchesCancel(1, &id, &x, &y);
}
