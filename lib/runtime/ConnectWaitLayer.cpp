// The waiting screen shown while the runtime waits for an IDE: background, pulsing play button,
// address and versions, and a status line naming the file being pushed.
#include "lib/runtime/ConnectWaitLayer.h"

#include "engine/2d/Label.h"
#include "engine/2d/Sprite.h"
#include "engine/actions/IntervalActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/base/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/platform/GLView.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture.h"
#include "lib/ConfigJsonReader.h"
#include "lib/runtime/FileServer.h"
#include "lib/runtime/RuntimeEngine.h"
#include "lib/runtime/RuntimeSupport.h"

#include <cmath>
#include <cstdio>

using namespace tavik2d;

namespace {

// The pictures' sizes in pixels (landscape background; the portrait one is turned).
constexpr float kBackgroundLong = 1280, kBackgroundShort = 800;
constexpr float kButtonWidth = 452, kButtonHeight = 544;

// The visible area of the design, as the GL view reports it.
Rect visibleRect() {
    if (GLView* view = Director::getInstance()->getOpenGLView()) return view->getVisibleRect();
    return Rect(Vec2(0, 0), Director::getInstance()->getVisibleSize());
}

Vec2 visibleCenter() {
    const Rect r = visibleRect();
    return Vec2(r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
}

Vec2 visibleLeftTop() {
    const Rect r = visibleRect();
    return Vec2(r.origin.x, r.origin.y + r.size.height);
}

Vec2 visibleTop() {
    const Rect r = visibleRect();
    return Vec2(r.origin.x + r.size.width / 2, r.origin.y + r.size.height);
}

Vec2 visibleRight() {
    const Rect r = visibleRect();
    return Vec2(r.origin.x + r.size.width, r.origin.y + r.size.height / 2);
}

Vec2 visibleRightBottom() {
    const Rect r = visibleRect();
    return Vec2(r.origin.x + r.size.width, r.origin.y);
}

// A sprite standing for one of the screen's pictures, sized as the picture, anchored at its
// centre.
Sprite* pictureSprite(const std::string& key, float width, float height) {
    // The pictures are not bundled: a one-pixel picture under the key stands in for each, so the
    // sprite is made from the texture cache the way the engine makes it.
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (!cache->getTextureForKey(key)) {
        static const unsigned char white[4] = {255, 255, 255, 255};
        auto* image = new Image();
        if (image->initWithRawData(white, sizeof white, 1, 1, 8)) cache->addImage(image, key);
        image->release();
    }
    Sprite* sprite = Sprite::create(key);
    sprite->setContentSize(Size(width, height));
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    return sprite;
}

// Whether the touch lies on the node's own rectangle.
bool touchHits(Touch* touch, Node* node) {
    const Vec2 location = Director::getInstance()->convertToGL(touch->getLocationInView());
    const Vec2 local = node->convertToNodeSpace(location);
    const Size& size = node->getContentSize();
    return Rect(0, 0, size.width, size.height).containsPoint(local);
}

} // namespace

std::string waitScreenIPText(const std::string& address) {
    char text[64];
    std::snprintf(text, sizeof text, "IP: %s", address.empty() ? "0.0.0.0" : address.c_str());
    return text;
}

std::string waitScreenVersionText() {
    return std::string("runtimeVersion:") + getRuntimeVersion() + " \nengineVersion:" + engineVersionText();
}

ConnectWaitLayer::ConnectWaitLayer() {
    const bool landscape = ConfigJsonReader::getInstance()->isLandscape();
    GLView* view = Director::getInstance()->getOpenGLView();
    if (landscape) {
        if (view) view->setDesignResolutionSize(kBackgroundLong, kBackgroundShort, ResolutionPolicy::EXACT_FIT);
    } else {
        if (view) view->setDesignResolutionSize(kBackgroundShort, kBackgroundLong, ResolutionPolicy::FIXED_HEIGHT);
    }

    Sprite* background = landscape ? pictureSprite("play_background", kBackgroundLong, kBackgroundShort)
                                    : pictureSprite("play_background", kBackgroundShort, kBackgroundLong);
    background->setPosition(visibleCenter());
    addChild(background, 9000);

    playButton = pictureSprite("play_enable", kButtonWidth, kButtonHeight);
    addChild(playButton, 9999);

    Sprite* shine = pictureSprite("shine", kButtonWidth, kButtonHeight);
    shine->setOpacity(0);
    shine->runAction(RepeatForever::create(Sequence::create({
        DelayTime::create(0.4f),
        FadeTo::create(0.8f, 200),
        FadeTo::create(0.8f, 255),
        FadeTo::create(0.8f, 200),
        FadeTo::create(0.8f, 0),
        DelayTime::create(0.4f),
    })));
    addChild(shine, 9998);

    ipLabel = Label::createWithSystemFont(waitScreenIPText(getLocalIPAddress()), "", 72);
    ipLabel->setAnchorPoint(Vec2(0, 0));
    ipLabel->setPosition(visibleLeftTop().x + 72, visibleTop().y - 200);
    addChild(ipLabel, 9001);

    versionLabel = Label::createWithSystemFont(waitScreenVersionText(), "", 24);
    versionLabel->setAnchorPoint(Vec2(0, 0));
    const float versionWidth = std::trunc(versionLabel->getBoundingBox().size.width);
    versionLabel->setPosition(visibleRight().x - versionWidth, visibleRightBottom().y);
    addChild(versionLabel, 9002);

    statusLabel = Label::createWithSystemFont("waiting for debugger to connect ...", "", 36);
    statusLabel->setAnchorPoint(Vec2(0, 0));
    statusLabel->setPosition(visibleLeftTop().x + 72, ipLabel->getPositionY() - 72);
    addChild(statusLabel, 9003);

    const Vec2 buttonPosition = landscape ? Vec2(902, 400) : Vec2(400, 500);
    playButton->setPosition(buttonPosition);
    shine->setPosition(buttonPosition);

    addPlayListener();
    scheduleUpdate();
}

void ConnectWaitLayer::addPlayListener() {
    auto* listener = EventListenerTouchOneByOne::create();
    Sprite* button = playButton;
    listener->onTouchBegan = [button](Touch* touch, Event*) {
        if (!touchHits(touch, button)) return false;
        button->stopAllActions();
        button->runAction(Sequence::create({ScaleBy::create(0.05f, 0.9f), ScaleTo::create(0.125f, 1.0f)}));
        return true;
    };
    listener->onTouchEnded = [button](Touch* touch, Event*) {
        if (!touchHits(touch, button)) return;
        RuntimeEngine* engine = RuntimeEngine::getInstance();
        engine->selectRuntimeForEntry();
        engine->startScript("");
    };
    button->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, button);
}

void ConnectWaitLayer::update(float) {
    const std::string file = FileServer::getInstance()->getCurrentFile();
    if (!file.empty()) statusLabel->setString(file);
}
