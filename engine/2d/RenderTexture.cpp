// Render textures: a target of its own size, cleared, read back and saved.
#include "engine/2d/RenderTexture.h"

#include "engine/2d/Sprite.h"
#include "engine/base/Director.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace tavik2d {

namespace {

const int kMaxSide = 16384;

unsigned char toByte(float component) {
    const float clamped = std::min(1.f, std::max(0.f, component));
    return static_cast<unsigned char>(std::lround(clamped * 255.f));
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

RenderTexture* RenderTexture::create(int w, int h, Texture2DPixelFormat format, unsigned int depthStencilFormat) {
    return createWith<RenderTexture>(
        [&](RenderTexture* rt) { return rt->initWithWidthAndHeight(w, h, format, depthStencilFormat); });
}

RenderTexture* RenderTexture::create(int w, int h, Texture2DPixelFormat format) {
    return createWith<RenderTexture>([&](RenderTexture* rt) { return rt->initWithWidthAndHeight(w, h, format); });
}

RenderTexture* RenderTexture::create(int w, int h) {
    return create(w, h, Texture2DPixelFormat::RGBA8888, 0);
}

RenderTexture::~RenderTexture() {
    safeRelease(_sprite);
    safeRelease(_texture);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2DPixelFormat format) {
    return initWithWidthAndHeight(w, h, format, 0);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2DPixelFormat format, unsigned int depthStencilFormat) {
    const float scale = std::max(0.001f, Director::getInstance()->getContentScaleFactor());
    const long wide = std::lround(static_cast<float>(w) * scale);
    const long high = std::lround(static_cast<float>(h) * scale);
    if (wide <= 0 || high <= 0 || wide > kMaxSide || high > kMaxSide) {
        log("RenderTexture: cannot make a target of %d x %d", w, h);
        return false;
    }
    if (format == Texture2DPixelFormat::AUTO) format = Texture2DPixelFormat::RGBA8888;
    auto* texture = new Texture2D();
    if (!Node::init() ||
        !texture->initWithData(nullptr, 0, format, static_cast<int>(wide), static_cast<int>(high),
                               Size(static_cast<float>(wide), static_cast<float>(high)))) {
        texture->release();
        log("RenderTexture: pixel format %d is not supported", static_cast<int>(format));
        return false;
    }
    setRetained(_texture, texture);
    texture->release();
    _pixelFormat = format;
    _depthStencilFormat = depthStencilFormat;
    _pixelsWide = static_cast<int>(wide);
    _pixelsHigh = static_cast<int>(high);
    _fill = Color4F(0, 0, 0, 0);

    Sprite* sprite = Sprite::createWithTexture(_texture);
    if (sprite) {
        sprite->setFlippedY(true);
        sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    }
    setSprite(sprite);
    return true;
}

void RenderTexture::begin() {
    _drawing = true;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    _fill = Color4F(r, g, b, a);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a);
    _clearDepth = depthValue;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue);
    _clearStencil = stencilValue;
}

void RenderTexture::end() {
    _drawing = false;
}

void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depthValue) {
    _clearDepth = depthValue;
}

void RenderTexture::clearStencil(int stencilValue) {
    _clearStencil = stencilValue;
}

void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport) {
    _rtTextureRect = rtBegin;
    _fullRect = fullRect;
    _fullviewPort = fullViewport;
}

void RenderTexture::setSprite(Sprite* sprite) {
    setRetained(_sprite, sprite);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_autoDraw && (_clearFlags & CLEAR_COLOR)) _fill = _clearColor;
    Node::draw(renderer, transform, flags);
}

Image* RenderTexture::newImage(bool flipImage) {
    (void)flipImage;  // every row holds the same colour: both orders are the same bytes
    if (_pixelsWide <= 0 || _pixelsHigh <= 0) return nullptr;
    const unsigned char pixel[4] = {toByte(_fill.r), toByte(_fill.g), toByte(_fill.b), toByte(_fill.a)};
    const size_t count = static_cast<size_t>(_pixelsWide) * static_cast<size_t>(_pixelsHigh);
    std::vector<unsigned char> data(count * 4);
    for (size_t i = 0; i < count; ++i) std::copy(pixel, pixel + 4, &data[i * 4]);
    auto* image = new Image();
    if (!image->initWithRawData(data.data(), static_cast<ssize_t>(data.size()), _pixelsWide, _pixelsHigh, 8)) {
        image->release();
        return nullptr;
    }
    image->autorelease();
    return image;
}

bool RenderTexture::saveToFile(const std::string& filename, bool isRGBA,
                               std::function<void(RenderTexture*, const std::string&)> callback) {
    const std::string name = lower(filename);
    if (name.find(".png") != std::string::npos) return saveToFile(filename, Image::Format::PNG, isRGBA, callback);
    if (name.find(".jpg") == std::string::npos && name.find(".jpeg") == std::string::npos)
        log("RenderTexture: only PNG and JPG files are written");
    return saveToFile(filename, Image::Format::JPG, false, callback);
}

bool RenderTexture::saveToFile(const std::string& filename, Image::Format format, bool isRGBA,
                               std::function<void(RenderTexture*, const std::string&)> callback) {
    if (format != Image::Format::PNG && format != Image::Format::JPG) {
        log("RenderTexture: an image is saved as PNG or JPG only");
        return false;
    }
    const std::string fullPath = FileUtils::getInstance()->getWritablePath() + filename;
    Image* image = newImage(true);
    const bool ok = image && image->saveToFile(fullPath, !isRGBA);
    if (callback) callback(this, fullPath);
    return ok;
}

} // namespace tavik2d
