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
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "lib/ConfigJsonReader.h"
#include "lib/runtime/FileServer.h"
#include "lib/runtime/RuntimeEngine.h"
#include "lib/runtime/RuntimeSupport.h"
#include "lib/runtime/WaitScreenPictures.h"
#include "tests/lib/TempFolder.h"
#include "tests/network/LoopbackSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using tavik2d::Director;
using tavik2d::GLView;
using tavik2d::Vec2;

namespace {

// Tests here give the director a view of known size, let ConnectWaitLayer build itself in the
// running scene, then read its labels, button and sprites back through getters and z-orders. The
// view, and the configuration where a test needs it, are set before showWaitingScreen(), since the
// layer is laid out when it is shown. Animations and the status line move on as the test steps the
// director's frames, so they can be checked at exact moments. CountingRuntime takes the place of a
// script runtime and makes a button press visible as a count. The director, RuntimeEngine,
// ConfigJsonReader and FileServer are singletons shared between tests.
struct CountingRuntime : RuntimeProtocol {
    int starts = 0;
    void startScript(const std::string&) override { ++starts; }
};

// The size is the frame's. The design resolution is not chosen here; the layout test reads it once
// the screen is shown. The view is returned so that a test can feed touches into it.
GLView* useView(float width, float height) {
    auto* view = tavik2d::GLViewImpl::createWithRect("test", tavik2d::Rect(0, 0, width, height));
    Director::getInstance()->setOpenGLView(view);
    return view;
}

// The runtime's configuration in the orientation, under a config.json that says the other one
// (the configuration holds the command line's, which wins over config.json's).
void configureOrientation(bool landscape, const TempFolder& temp) {
    // For landscape the file says false, so a screen that followed the file would get the portrait
    // design height of 1280 instead of 800 and fail the layout test.
    ConfigJsonReader::getInstance()->read(temp.write(
        "config.json", std::string(R"({"init_cfg":{"isLandscape":)") + (landscape ? "false" : "true") + "}}"));
    ProjectConfig config;
    // The orientation is carried by the shape alone: 960x640 is wider than high, 640x960 higher
    // than wide. The frame that useView() sets may have other numbers.
    config.setResolution(landscape ? FrameSize(960, 640) : FrameSize(640, 960));
    RuntimeEngine::getInstance()->applyProjectConfig(config);
}

// A waiting screen in a running scene.
ConnectWaitLayer* showWaitingScreen() {
    auto* layer = new ConnectWaitLayer();
    // After a plain new, autorelease() hands the first reference to the engine, and the scene's
    // hold on its child keeps the layer alive. The returned pointer is therefore borrowed and good
    // while this scene runs.
    layer->autorelease();
    tavik2d::Scene* scene = tavik2d::Scene::create();
    scene->addChild(layer);
    Director* director = Director::getInstance();
    // runWithScene() is for the first scene of the process. Tests that run later, and later rounds
    // of a loop, find a scene running and have to replace it.
    if (director->getRunningScene()) director->replaceScene(scene);
    else director->runWithScene(scene);
    // A step of zero length lets the director take up the new scene without moving time on, so
    // animations are still at their start when the caller looks.
    director->stepFrame(0);
    return layer;
}

// Moves time on in frames of 10 ms.
void advance(float seconds) {
    // Rounding to the nearest whole frame keeps a float product just under an integer from costing
    // a frame: 0.06 s gives 6 steps and 0.8 s gives 80.
    for (int i = 0; i < static_cast<int>(std::lround(seconds * 100)); ++i) Director::getInstance()->stepFrame(0.01f);
}

// The shared id ties the end to its begin. No frame is stepped between the two, so press and
// release fall in the same moment.
void touch(GLView* view, intptr_t id, float x, float y) {
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
}

// Whether the box covers a drawn (not transparent) pixel of the button, whose picture fills
// `button` at scale 1 (rows of the picture from the top).
bool coversButtonPixels(const tavik2d::Rect& box, const tavik2d::Rect& button, const tavik2d::Image& picture) {
    const unsigned char* rgba = picture.getData();
    // The loops run over the overlap of the two rectangles, rounded down at the start so that a
    // partly covered pixel counts. Without an overlap they do not run and the answer is false.
    for (int y = int(std::floor(std::max(box.getMinY(), button.getMinY()))); y < std::min(box.getMaxY(), button.getMaxY()); ++y)
        for (int x = int(std::floor(std::max(box.getMinX(), button.getMinX()))); x < std::min(box.getMaxX(), button.getMaxX()); ++x) {
            // Scene y grows upwards while picture rows run down from the top. With a button from y
            // 128 to 672, y 671 is row 0 and y 128 is row 543.
            const int column = x - int(button.getMinX()), row = int(button.getMaxY()) - 1 - y;
            // A button at a fractional position can yield one column too many: from 676.5 to
            // 1128.5, x 1128 gives column 452, just past the last one of a picture 452 wide.
            if (column < 0 || row < 0 || column >= picture.getWidth() || row >= picture.getHeight()) continue;
            // Pixels are four bytes with alpha last. Column 10 of row 2 in a picture 452 wide has
            // its alpha at (2 * 452 + 10) * 4 + 3 = 3659.
            if (rgba[(size_t(row) * picture.getWidth() + column) * 4 + 3] != 0) return true;
        }
    return false;
}

} // namespace

TEST(WaitingScreenTexts, ShowTheAddressOrZerosAndBothVersions) {
    EXPECT_EQ(waitScreenIPText(""), "IP: 0.0.0.0");
    EXPECT_EQ(waitScreenIPText("192.168.1.20"), "IP: 192.168.1.20");
    // An overlong address is cut, not refused: "IP: " and 100 digits would be 104 characters, and
    // 63 remain.
    EXPECT_EQ(waitScreenIPText(std::string(100, '9')).size(), 63u);
    EXPECT_EQ(waitScreenVersionText(), "runtimeVersion:2.0 \nengineVersion:Tavik2d-1.0");  // the engine's own, not a stand-in
}

// The screen's layout in each orientation, on frames of its own shape and of others: the
// design size and policy, and where everything stands in the visible area: the background
// covering it, the button and every text inside it, the texts 72 points from the side edge they stand by and 24 or more from the
// others, no text over another or over the drop the button draws (the shine is the button's
// glow, drawn over it).
TEST(WaitingScreen, EverythingStandsInsideTheVisibleAreaWithMarginsAndApart) {
    using tavik2d::Rect;
    const struct {
        bool landscape;
        float frameWidth, frameHeight;
    } cases[] = {{true, 1280, 800},  {true, 960, 640},  {false, 800, 1280}, {false, 320, 480},
                 {false, 640, 960}, {false, 720, 1280}, {false, 1080, 1350}};
    for (const auto& c : cases) {
        const std::string where = std::string(c.landscape ? "landscape" : "portrait") + " in " +
                                  std::to_string(int(c.frameWidth)) + "x" + std::to_string(int(c.frameHeight));
        useView(c.frameWidth, c.frameHeight);
        TempFolder temp;
        configureOrientation(c.landscape, temp);
        // The address has to be in place before the layer is built, because the IP label is
        // expected to show it straight away.
        ConfigJsonReader::getInstance()->setListenAddress("10.0.0.7");
        ConnectWaitLayer* layer = showWaitingScreen();
        const GLView* view = Director::getInstance()->getOpenGLView();
        // Its height kept, the width follows a portrait frame's shape.
        EXPECT_EQ(view->getDesignResolutionSize().height, c.landscape ? 800 : 1280) << where;
        if (c.landscape) EXPECT_EQ(view->getDesignResolutionSize().width, 1280) << where;
        // EXACT_FIT stretches the design to the frame on both axes. FIXED_HEIGHT keeps 1280 and
        // derives the width, so 720x1280 shows 720 units across and 1080x1350 shows 1280 * 1080 /
        // 1350 = 1024.
        EXPECT_EQ(view->getResolutionPolicy(), c.landscape ? tavik2d::ResolutionPolicy::EXACT_FIT
                                                           : tavik2d::ResolutionPolicy::FIXED_HEIGHT) << where;
        EXPECT_EQ(layer->getIPLabel()->getString(), "IP: 10.0.0.7");
        EXPECT_EQ(layer->getStatusLabel()->getString(), "waiting for debugger to connect ...");

        // Children's bounding boxes are in the layer's coordinates, so comparing them with the
        // visible area relies on the layer being neither moved nor scaled.
        const Rect visible = view->getVisibleRect();
        auto inside = [&](const Rect& box) {
            return box.getMinX() >= visible.getMinX() && box.getMaxX() <= visible.getMaxX() &&
                   box.getMinY() >= visible.getMinY() && box.getMaxY() <= visible.getMaxY();
        };
        // The background is recognised by its z-order, 9000. Counting the matches matters because
        // the checks inside the loop would pass silently if there were none.
        int backgrounds = 0;
        for (tavik2d::Node* child : layer->getChildren())
            if (child->getLocalZOrder() == 9000) {
                ++backgrounds;
                const Rect background = child->getBoundingBox();
                EXPECT_TRUE(background.getMinX() <= visible.getMinX() && background.getMaxX() >= visible.getMaxX() &&
                            background.getMinY() <= visible.getMinY() && background.getMaxY() >= visible.getMaxY())
                    << "the background covers the visible area, " << where;
                EXPECT_EQ(child->getScaleX(), child->getScaleY()) << "the background keeps its shape, " << where;
            }
        EXPECT_EQ(backgrounds, 1) << where;
        const Rect button = layer->getPlayButton()->getBoundingBox();
        // The pixel test further down maps scene units to picture pixels one to one, so a button
        // of another size would make its answers meaningless; the test stops here instead.
        ASSERT_EQ(button.size, tavik2d::Size(452, 544)) << where;
        // The test owns this image and releases it at the end of the round. It serves as a map of
        // which parts of the button are drawn.
        tavik2d::Image* picture = makePlayButton();
        const struct {
            const char* name;
            Rect box;
            // Tells which side edge the text keeps its 72 points from; the opposite side then
            // needs at least 24.
            bool byLeftEdge;
        } texts[] = {{"IP", layer->getIPLabel()->getBoundingBox(), true},
                     {"status", layer->getStatusLabel()->getBoundingBox(), true},
                     {"versions", layer->getVersionLabel()->getBoundingBox(), false}};
        EXPECT_TRUE(inside(button)) << where;
        for (const auto& text : texts) {
            EXPECT_GT(text.box.size.width, 0) << text.name << ", " << where;
            EXPECT_TRUE(inside(text.box)) << text.name << ", " << where;
            // Free space on either side of the text. In a visible area from 0 to 1280, a box from
            // 72 to 400 leaves 72 on the left and 880 on the right.
            const float left = text.box.getMinX() - visible.getMinX(), right = visible.getMaxX() - text.box.getMaxX();
            EXPECT_NEAR(text.byLeftEdge ? left : right, 72, 1) << text.name << ", " << where;
            EXPECT_GE(text.byLeftEdge ? right : left, 24) << text.name << ", " << where;
            EXPECT_GE(text.box.getMinY() - visible.getMinY(), 24) << text.name << ", " << where;
            EXPECT_GE(visible.getMaxY() - text.box.getMaxY(), 24) << text.name << ", " << where;
            // Checked against drawn pixels, not the rectangle, so a text may reach into the
            // button's transparent corners.
            EXPECT_FALSE(coversButtonPixels(text.box, button, *picture)) << text.name << " over the button, " << where;
            for (const auto& other : texts)
                if (&other != &text) EXPECT_FALSE(text.box.intersectsRect(other.box)) << text.name << " over " << other.name << ", " << where;
        }
        // If no child had z-order 9998 this would check nothing; the test of the picture sizes is
        // what requires the shine to exist.
        for (tavik2d::Node* child : layer->getChildren())
            if (child->getLocalZOrder() == 9998) EXPECT_EQ(child->getBoundingBox().origin, button.origin) << "the shine, " << where;
        picture->release();
        // Drops the address and the config.json values, so the next round starts with a new
        // reader.
        ConfigJsonReader::destroyInstance();
    }
}

TEST(WaitingScreen, ShowsPicturesOfTheStatedSizesDrawnByTheProgram) {
    for (const bool landscape : {true, false}) {
        useView(landscape ? 1280 : 800, landscape ? 800 : 1280);
        TempFolder temp;
        configureOrientation(landscape, temp);
        // The capture starts before the layer is built, so that complaints about missing picture
        // files during its setup are recorded.
        tavik2d::LogCapture log;
        ConnectWaitLayer* layer = showWaitingScreen();
        EXPECT_FALSE(log.contains("No file found")) << log.text();
        // Each picture by its z-order: size in pixels, and a pixel that shows what it is.
        std::map<int, std::string> pictures;
        for (tavik2d::Node* child : layer->getChildren()) {
            // Children that are not sprites, or have no texture, are passed over.
            auto* sprite = dynamic_cast<tavik2d::Sprite*>(child);
            if (!sprite || !sprite->getTexture()) continue;
            const tavik2d::Texture2D* texture = sprite->getTexture();
            pictures[child->getLocalZOrder()] =
                std::to_string(texture->getPixelsWide()) + "x" + std::to_string(texture->getPixelsHigh());
        }
        // The maps must be equal, so a sprite at an unexpected z-order fails the test just as a
        // missing one does.
        const std::map<int, std::string> expected = {
            {9000, landscape ? "1280x800" : "800x1280"}, {9998, "452x544"}, {9999, "452x544"}};
        EXPECT_EQ(pictures, expected) << (landscape ? "landscape" : "portrait");
        EXPECT_EQ(layer->getPlayButton()->getContentSize(), tavik2d::Size(452, 544));
        ConfigJsonReader::destroyInstance();
    }
}

TEST(WaitingScreen, TheStatusLineFollowsTheFileBeingWritten) {
    TempFolder temp;
    tavik2d::FileUtils::getInstance()->setWritablePath(temp.folder("writable"));
    ConfigJsonReader::getInstance()->setListenAddress("127.0.0.1");
    FileServer* server = FileServer::getInstance();
    // Port 0 lets the system pick a free port, which the client below gets from getListenPort().
    ASSERT_TRUE(server->listenOnPort(0));
    useView(1280, 800);
    ConnectWaitLayer* layer = showWaitingScreen();

    Director::getInstance()->stepFrame(1.0f / 60);
    EXPECT_EQ(layer->getStatusLabel()->getString(), "waiting for debugger to connect ...");

    runtime::FileSendProtos header;
    header.set_filename("src/app/main.lua");
    header.set_packetindex(1);
    header.set_packetcount(1);
    // With one packet and no content, the header alone completes the file.
    header.set_contentlength(0);
    header.set_compresstype(runtime::FileSendProtos::NO_COMPRESS);
    std::string bytes;
    header.SerializeToString(&bytes);
    const int client = loopback::connectTo(server->getListenPort());
    // The opening holds a zero byte, so its length of 14 is given explicitly. The header's size
    // goes into a single byte followed by a zero, which limits the header to 255 bytes.
    ASSERT_TRUE(loopback::sendText(client, std::string("RuntimeSend:\x01\x00", 14) + char(bytes.size()) + '\0' + bytes));
    std::string response;
    // Waiting for the result makes sure the server has dealt with the file before the next frame
    // is stepped; otherwise the label could be read too early.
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
    // The .lua entry matches the type the counting runtime is registered under, so a press reaches
    // it.
    config.setEntry("src/main.lua");
    RuntimeEngine::getInstance()->applyProjectConfig(config);
    GLView* view = useView(1280, 800);
    showWaitingScreen();

    touch(view, 1, 10, 10);  // outside the button: not claimed, so its end starts nothing
    EXPECT_EQ(runtime->starts, 0);
    touch(view, 2, 902, 400);
    EXPECT_EQ(runtime->starts, 1);
    // A second press at another point of the button shows that the first did not use it up.
    touch(view, 3, 950, 300);
    EXPECT_EQ(runtime->starts, 2);
}

TEST(WaitingScreen, TheShinePulsesAndAPressedButtonDipsAndComesBack) {
    GLView* view = useView(1280, 800);
    ConnectWaitLayer* layer = showWaitingScreen();
    tavik2d::Node* shine = nullptr;
    for (tavik2d::Node* child : layer->getChildren())
        if (child->getLocalZOrder() == 9998) shine = child;
    // Stops the test when the shine was not found, as the pointer is used from here on.
    ASSERT_NE(shine, nullptr);
    EXPECT_EQ(shine->getOpacity(), 0);
    // The opacity at the end of each step of the pulse (frames of 10 ms).
    const std::pair<float, int> pulse[] = {{0.4f, 0}, {0.8f, 200}, {0.8f, 255}, {0.8f, 200}, {0.8f, 0}};
    // The durations add up, so the opacity is read 0.4, 1.2, 2.0, 2.8 and 3.6 s after the start.
    for (const auto& [seconds, opacity] : pulse) {
        advance(seconds);
        // Going from 0 to 200 in 0.8 s is about 2.5 per frame of 10 ms, so a tolerance of 4
        // forgives being one frame off.
        EXPECT_NEAR(shine->getOpacity(), opacity, 4) << seconds;
    }

    intptr_t id = 7;
    float x = 902, y = 400;
    // Only the begin is sent, which holds the button down while its scale is watched.
    view->handleTouchesBegin(1, &id, &x, &y);
    advance(0.06f);  // the first frame starts the action
    EXPECT_NEAR(layer->getPlayButton()->getScale(), 0.9f, 0.01f);
    advance(0.14f);
    EXPECT_NEAR(layer->getPlayButton()->getScale(), 1.0f, 0.01f);
    // Cancelling lets go of the held touch without completing a press, so the entry is not
    // started.
    view->handleTouchesCancel(1, &id, &x, &y);
}
