// The waiting screen shown while the runtime waits for an IDE: background, pulsing play button,
// address and versions, and a status line naming the file being pushed (or, when a port does not
// listen, why; the address line then says that nothing listens).
#include "lib/runtime/ConnectWaitLayer.h"

#include "engine/2d/Label.h"
#include "engine/2d/Sprite.h"
#include "engine/actions/IntervalActions.h"
#include "engine/actions/NodeActions.h"
#include "engine/app/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/events/EventListener.h"
#include "engine/events/Touch.h"
#include "engine/platform/GLView.h"
#include "engine/platform/Image.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "lib/runtime/ConsoleCommand.h"
#include "lib/runtime/FileServer.h"
#include "lib/runtime/RuntimeEngine.h"
#include "lib/runtime/RuntimeSupport.h"
#include "lib/runtime/WaitScreenPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace tavik2d;

namespace {

// How far the texts keep from the side edge they stand by, and the version lines from the bottom.
constexpr float kSideMargin = 72;
constexpr float kBottomMargin = 24;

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

// A sprite of a picture, through a texture cached under the picture's key, anchored at its
// centre. The texture of an earlier screen under the key is replaced when its size differs (a
// turned background).
Sprite* pictureSprite(Image* picture, const std::string& key) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache->addImage(picture, key);
    if (texture && (texture->getPixelsWide() != picture->getWidth() || texture->getPixelsHigh() != picture->getHeight())) {
        cache->removeTextureForKey(key);
        texture = cache->addImage(picture, key);
    }
    Sprite* sprite = texture ? Sprite::createWithTexture(texture) : Sprite::create();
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

std::string oneLineText(const std::string& text) {
    static const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        uint32_t code = 0;
        if (lead < 0x80) length = 1, code = lead;
        else if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F;
        else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F;
        else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07;
        bool valid = length > 0 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        valid = valid && code >= kLeast[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        if (!valid) {
            out += kReplacement;  // a byte that begins no character
            ++i;
            continue;
        }
        const bool control = code < 0x20 || code == 0x7F || (code >= 0x80 && code < 0xA0);
        if (control) out += kReplacement;
        else out.append(text, i, length);
        i += length;
    }
    return out;
}

std::string waitScreenIPText(const std::string& address) {
    char text[64];
    std::snprintf(text, sizeof text, "IP: %s", address.empty() ? "0.0.0.0" : address.c_str());
    return text;
}

std::string waitScreenVersionText() {
    return std::string("runtimeVersion:") + getRuntimeVersion() + " \nengineVersion:" + engineVersionText();
}

ConnectWaitLayer::ConnectWaitLayer() {
    const bool landscape = RuntimeEngine::getInstance()->isLandscape();
    GLView* view = Director::getInstance()->getOpenGLView();
    if (landscape) {
        if (view) view->setDesignResolutionSize(kWaitBackgroundLong, kWaitBackgroundShort, ResolutionPolicy::EXACT_FIT);
    } else {
        if (view) view->setDesignResolutionSize(kWaitBackgroundShort, kWaitBackgroundLong, ResolutionPolicy::FIXED_HEIGHT);
    }

    backgroundImage = makeWaitBackground(landscape);
    playImage = makePlayButton();
    shineImage = makePlayShine();

    // The portrait design keeps its height, so a frame wider than the picture's shape shows more
    // than its width: the picture is enlarged, its shape kept, until it covers what shows.
    Sprite* background = pictureSprite(backgroundImage, "play_background");
    background->setPosition(visibleCenter());
    const Size pictureSize = background->getContentSize();
    const Size shown = visibleRect().size;
    if (pictureSize.width > 0 && pictureSize.height > 0)
        background->setScale(std::max({1.0f, shown.width / pictureSize.width, shown.height / pictureSize.height}));
    addChild(background, 9000);

    playButton = pictureSprite(playImage, "play_enable");
    addChild(playButton, 9999);

    Sprite* shine = pictureSprite(shineImage, "shine");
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

    // Ports that do not listen cannot be reached at any address: the screen says so, and why.
    const ConsoleCommand* commands = ConsoleCommand::getInstance();
    const std::string ipText = commands->isDeaf() ? "nothing listens" : waitScreenIPText(getLocalIPAddress());
    ipLabel = Label::createWithSystemFont(ipText, "", 72);
    ipLabel->setAnchorPoint(Vec2(0, 0));
    ipLabel->setPosition(visibleLeftTop().x + kSideMargin, visibleTop().y - 200);
    addChild(ipLabel, 9001);

    // In the bottom-right corner, as far from the right edge as the other texts are from the
    // left one (drawn against the edge, its last letter was cut).
    versionLabel = Label::createWithSystemFont(waitScreenVersionText(), "", 24);
    versionLabel->setAnchorPoint(Vec2(0, 0));
    const float versionWidth = std::ceil(versionLabel->getBoundingBox().size.width);
    versionLabel->setPosition(visibleRight().x - kSideMargin - versionWidth, visibleRightBottom().y + kBottomMargin);
    addChild(versionLabel, 9002);

    statusLabel = Label::createWithSystemFont("waiting for debugger to connect ...", "", 36);
    statusLabel->setAnchorPoint(Vec2(0, 0));
    statusLabel->setPosition(visibleLeftTop().x + kSideMargin, ipLabel->getPositionY() - 72);
    addChild(statusLabel, 9003);

    const Vec2 buttonPosition = landscape ? Vec2(902, 400) : Vec2(400, 500);
    playButton->setPosition(buttonPosition);
    shine->setPosition(buttonPosition);
    if (!commands->getListenProblem().empty()) showStatus(commands->getListenProblem());

    addPlayListener();
    scheduleUpdate();
}

ConnectWaitLayer::~ConnectWaitLayer() {
    for (Image* image : {backgroundImage, playImage, shineImage})
        if (image) image->release();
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
    if (file.empty() || file == statusFile) return;
    statusFile = file;
    showStatus(file);
}

float ConnectWaitLayer::statusRoom() const {
    const float left = statusLabel->getPositionX();
    float right = visibleRight().x - kSideMargin;
    // Beside the PLAY button the line stops short of it: the button is drawn over it.
    const Size& button = playButton->getContentSize();
    const Vec2 centre = playButton->getPosition();
    const float bottom = statusLabel->getPositionY(), top = bottom + statusLabel->getContentSize().height;
    if (top > centre.y - button.height / 2 && bottom < centre.y + button.height / 2 && centre.x > left)
        right = std::min(right, centre.x - button.width / 2 - kSideMargin / 3);
    return right - left;
}

void ConnectWaitLayer::showStatus(const std::string& given) {
    // One line whatever the name holds: a line feed would grow it upward over the IP line, and
    // bytes that are no UTF-8 would blank it.
    const std::string text = oneLineText(given);
    statusLabel->setString(text);
    const float room = statusRoom();
    if (statusLabel->getContentSize().width <= room) return;
    // A name too long for its line keeps its end (the file and the folders nearest it): its
    // beginning gives way to "...". The fewest characters dropped that make it fit, whole UTF-8
    // characters at a time.
    std::vector<size_t> starts;
    for (size_t i = 1; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    auto fits = [&](size_t index) {
        statusLabel->setString("..." + text.substr(starts[index]));
        return statusLabel->getContentSize().width <= room;
    };
    size_t low = 0, high = starts.size();  // the answer lies in [low, high]; high: "..." alone
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (fits(middle)) high = middle;
        else low = middle + 1;
    }
    statusLabel->setString(low < starts.size() ? "..." + text.substr(starts[low]) : std::string("..."));
}
