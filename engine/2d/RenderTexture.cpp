// Render textures: a frame-buffer object of its own size, drawn into, cleared, read back and saved.
#include "engine/2d/RenderTexture.h"

#include "engine/2d/Camera.h"
#include "engine/2d/Draw3D.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/GLView.h"
#include "engine/renderer/RenderTarget.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/VisitTarget.h"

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

// GL needs a current context; between frames the view's is made current again.
bool contextReady() {
    if (hasGLContext()) return true;
    if (GLView* view = Stage::get()->getOpenGLView()) view->makeContextCurrent();
    return hasGLContext();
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
    if (_drawing) closeVisitTarget(_renderer.get());
    popProjection();
    safeRelease(_target);
    releaseHeldNode(_sprite);
    _sprite = nullptr;
    safeRelease(_texture);
}

Renderer* RenderTexture::getVisitTarget() {
    return currentVisitTarget();
}

bool RenderTexture::prepareTarget() {
    if (!_texture || _pixelsWide <= 0 || !contextReady()) return false;
    if (!_target) {
        _target = RenderTarget::create();
        if (!_target) return false;
        _target->retain();
        _target->setTexture(_texture, _depthStencilFormat != 0);
    }
    if (!_target->prepare()) {
        log("RenderTexture: GL cannot draw into a %d x %d target of format %d", _pixelsWide, _pixelsHigh,
            static_cast<int>(_pixelFormat));
        return false;
    }
    if (_targetContext != currentGLContext()) {
        _targetContext = currentGLContext();
        // What was drawn before (by clears without a context) starts the target.
        requestClear(CLEAR_COLOR, _fill, 1, 0);
    }
    return true;
}

void RenderTexture::requestClear(unsigned int buffers, const Color4F& color, float depth, int stencil) {
    _pendingClear |= buffers;
    if (buffers & CLEAR_COLOR) {
        _pendingColor = color;
        _fill = color;
    }
    if (buffers & CLEAR_DEPTH) _pendingDepth = depth;
    if (buffers & CLEAR_STENCIL) _pendingStencil = stencil;
}

void RenderTexture::drawQueued() {
    if (!_renderer) _renderer = std::make_unique<Renderer>();
    if (!prepareTarget()) {
        _renderer->clean();
        _pendingClear = 0;
        return;
    }
    const Renderer::Clear clear{_pendingClear, _pendingColor, _pendingDepth, _pendingStencil};
    _pendingClear = 0;
    Stage* stage = Stage::get();
    const Mat4 projection =
        _keepMatrix ? stage->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION) : targetProjection();
    _renderer->renderInto(_target, clear, projection);
}

Mat4 RenderTexture::targetProjection() const {
    // World points land on the target's pixels as they would on the window's.
    Mat4 projection;
    const Rect shown = shownRegion();
    Mat4::createOrthographicOffCenter(shown.getMinX(), shown.getMaxX(), shown.getMinY(), shown.getMaxY(), -1024, 1024,
                                      &projection);
    return projection;
}

Mat4 RenderTexture::visitProjection() const {
    // Under the director's perspective the design area's picture is moved and scaled onto the
    // target as its own projection puts the design area's points: a flat node lands where it
    // draws, and a model shows as the window would show it there, perspective included.
    Stage* stage = Stage::get();
    const Size win = stage->getWinSize();
    const Rect shown = shownRegion();
    if (stage->getProjection() != Stage::Projection::_3D || !(win.width > 0 && win.height > 0) ||
        !(shown.size.width > 0 && shown.size.height > 0))
        return targetProjection();
    const float zeye = stage->getZEye();
    Mat4 perspective, look;
    Mat4::createPerspective(60, win.width / win.height, 10, zeye + win.height / 2, &perspective);
    const Vec3 eye(win.width / 2, win.height / 2, zeye);
    Mat4::createLookAt(eye, Vec3(eye.x, eye.y, 0), Vec3(0, 1, 0), &look);
    // The design area's x from -1 to 1 becomes 2 (x - x0) / w - 1 of the target showing x0 to
    // x0 + w (so in y).
    Mat4 onto;
    onto.m[0] = win.width / shown.size.width;
    onto.m[5] = win.height / shown.size.height;
    onto.m[12] = (win.width - 2 * shown.origin.x) / shown.size.width - 1;
    onto.m[13] = (win.height - 2 * shown.origin.y) / shown.size.height - 1;
    return onto * perspective * look;
}

void RenderTexture::popProjection() {
    if (!_projectionPushed) return;
    _projectionPushed = false;
    draw3d::takeBackView();
    if (Stage* stage = Stage::get()) stage->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2DPixelFormat format) {
    return initWithWidthAndHeight(w, h, format, 0);
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2DPixelFormat format, unsigned int depthStencilFormat) {
    const float scale = std::max(0.001f, Stage::get()->getContentScaleFactor());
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
        // What is drawn into the target is premultiplied: a faded picture fades its colour too.
        sprite->setOpacityModifyRGB(true);
    }
    setSprite(sprite);
    return true;
}

void RenderTexture::begin() {
    if (_drawing) return;
    _drawing = true;
    if (!_renderer) _renderer = std::make_unique<Renderer>();
    openVisitTarget(_renderer.get());
    Stage* stage = Stage::get();
    if (!_keepMatrix && stage) {
        stage->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        const Mat4 projection = visitProjection();
        stage->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
        _projectionPushed = true;
        // What it holds is seen as the texture sees it, whichever camera draws the texture: a
        // node that faces its camera (a billboard, 3D particles) faces the texture, a sky turns
        // with it. Its eye is the design area's.
        const Size win = stage->getWinSize();
        draw3d::View view;
        view.eye.set(win.width / 2, win.height / 2, stage->getZEye());
        Mat4::createLookAt(view.eye, Vec3(view.eye.x, view.eye.y, 0), Vec3(0, 1, 0), &view.view);
        view.viewProjection = projection;
        view.projection = projection * view.view.getInversed();
        view.hasCamera = true;
        draw3d::putView(view);
    }
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    requestClear(CLEAR_COLOR, Color4F(r, g, b, a), _clearDepth, _clearStencil);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    begin();
    _clearDepth = depthValue;
    requestClear(CLEAR_COLOR | CLEAR_DEPTH, Color4F(r, g, b, a), depthValue, _clearStencil);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    begin();
    _clearDepth = depthValue;
    _clearStencil = stencilValue;
    requestClear(CLEAR_COLOR | CLEAR_DEPTH | CLEAR_STENCIL, Color4F(r, g, b, a), depthValue, stencilValue);
}

void RenderTexture::end() {
    if (!_drawing) return;
    _drawing = false;
    closeVisitTarget(_renderer.get());
    popProjection();
    retain();  // a node drawn into it may hold the last other reference
    drawQueued();
    release();
}

void RenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depthValue) {
    _clearDepth = depthValue;
    const bool open = _drawing;
    begin();
    requestClear(CLEAR_DEPTH, _fill, depthValue, _clearStencil);
    if (!open) end();
}

void RenderTexture::clearStencil(int stencilValue) {
    _clearStencil = stencilValue;
    const bool open = _drawing;
    begin();
    requestClear(CLEAR_STENCIL, _fill, _clearDepth, stencilValue);
    if (!open) end();
}

void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport) {
    const bool finite = std::isfinite(rtBegin.x) && std::isfinite(rtBegin.y) && std::isfinite(fullRect.size.width) &&
                        std::isfinite(fullRect.size.height) && std::isfinite(fullViewport.size.width) &&
                        std::isfinite(fullViewport.size.height);
    if (!finite || !(fullRect.size.width > 0) || !(fullRect.size.height > 0) || !(fullViewport.size.width > 0) ||
        !(fullViewport.size.height > 0)) {
        log("RenderTexture: the virtual viewport is refused: empty or not finite");
        return;
    }
    _rtTextureRect = rtBegin;
    _fullRect = fullRect;
    _fullviewPort = fullViewport;
}

Rect RenderTexture::shownRegion() const {
    if (_drawingChildren) return _childrenRegion;
    // A virtual viewport makes the target a window onto a larger screen (the full rectangle of
    // points shown on the full viewport of pixels): it shows the part from rtBegin on, at that
    // screen's pixels per point.
    if (_fullRect.size.width > 0 && _fullviewPort.size.width > 0) {
        const float perPointX = _fullviewPort.size.width / _fullRect.size.width;
        const float perPointY = _fullviewPort.size.height / _fullRect.size.height;
        return Rect(_rtTextureRect.x, _rtTextureRect.y, static_cast<float>(_pixelsWide) / perPointX,
                    static_cast<float>(_pixelsHigh) / perPointY);
    }
    // At the content scale the target was made under: its size in points stays when the factor
    // changes.
    const float scale = _texture ? _texture->getContentScale() : 1.f;
    return Rect(0, 0, static_cast<float>(_pixelsWide) / scale, static_cast<float>(_pixelsHigh) / scale);
}

void RenderTexture::setSprite(Sprite* sprite) {
    if (holdNode(_sprite, sprite,
                 "RenderTexture::setSprite: the sprite holds the render texture (an ancestor, or a node that reaches it through its children, user objects, stencils or sprites); refused"))
        showDisplayedThrough(_sprite);
}

void RenderTexture::forEachPicturePart(const std::function<void(Node*)>& each) const {
    if (_sprite) each(_sprite);
}

bool RenderTexture::passesLookTo(const Node* child) const { return child == _sprite; }

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Node::draw(renderer, transform, flags);
}

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || !isVisitableByVisitingCamera()) return;
    const Mat4 transform = parentTransform * getNodeToParentTransform();
    // The texture shows through the cameras that draw the render texture, in its place.
    visitPart(_sprite, renderer, transform, parentFlags);
    draw(renderer, transform, parentFlags);
    if (!_autoDraw || _drawing) return;
    // The target is drawn once a frame: every camera pass that shows it shows the same picture
    // (drawn again per pass, what a target that is not cleared gathers came out doubled). A
    // visit outside the passes (a script's) draws it again.
    if (Camera::getVisitingCamera()) {
        const unsigned int frame = Stage::get()->getTotalFrames();
        if (_autoDrawnInFrame && _autoDrawnFrame == frame) return;
        _autoDrawnInFrame = true;
        _autoDrawnFrame = frame;
    }
    Mat4 childTransform;
    childrenPlace(transform, &_childrenRegion, &childTransform);
    _drawingChildren = true;
    begin();
    if (_clearFlags) requestClear(_clearFlags, _clearColor, _clearDepth, _clearStencil);
    sortAllChildren();
    const Vector<Node*> children = _children;  // a child's draw may change them
    for (Node* child : children)
        if (child != _sprite && child->getParent() == this)
            visitPart(child, _renderer.get(), childTransform, parentFlags);
    end();
    _drawingChildren = false;
}

void RenderTexture::childrenPlace(const Mat4& transform, Rect* region, Mat4* childTransform) const {
    // The sprite's box (its picture of the target, bottom row first) in the render texture's
    // space; without the target's own sprite, where that sprite stands, centred on the origin.
    const float scale = _texture ? _texture->getContentScale() : 1.f;
    Size box(static_cast<float>(_pixelsWide) / scale, static_cast<float>(_pixelsHigh) / scale);
    Mat4 boxToNode;
    if (_sprite && _sprite->getTexture() == _texture) {
        box = _sprite->getContentSize();
        boxToNode = _sprite->getNodeToParentTransform();
    } else {
        Mat4::createTranslation(-box.width / 2, -box.height / 2, 0, &boxToNode);
    }
    // Upright in the world: x and y scaled up, nothing turned into another axis, on the plane.
    const Mat4 boxToWorld = transform * boxToNode;
    const float* m = boxToWorld.m;
    const float slack = 1e-5f * (std::fabs(m[0]) + std::fabs(m[5]) + 1);
    const bool upright = m[0] > 0 && m[5] > 0 && std::isfinite(m[0]) && std::isfinite(m[5]) &&
                         std::fabs(m[1]) < slack && std::fabs(m[2]) < slack && std::fabs(m[3]) < slack &&
                         std::fabs(m[4]) < slack && std::fabs(m[6]) < slack && std::fabs(m[7]) < slack &&
                         std::fabs(m[8]) < slack && std::fabs(m[9]) < slack && std::fabs(m[11]) < slack &&
                         std::fabs(m[14]) < slack && std::isfinite(m[12]) && std::isfinite(m[13]);
    const Rect shown(m[12], m[13], box.width * m[0], box.height * m[5]);
    if (upright && shown.size.width > 0 && shown.size.height > 0 && std::isfinite(shown.size.width) &&
        std::isfinite(shown.size.height)) {
        *region = shown;
        *childTransform = transform;
    } else {
        *region = Rect(0, 0, box.width > 0 ? box.width : 1, box.height > 0 ? box.height : 1);
        *childTransform = boxToNode.getInversed();
    }
}

Image* RenderTexture::newImage(bool flipImage) {
    if (_pixelsWide <= 0 || _pixelsHigh <= 0) return nullptr;
    const size_t row = static_cast<size_t>(_pixelsWide) * 4;
    std::vector<unsigned char> data(row * static_cast<size_t>(_pixelsHigh));
    bool read = false;
    if (prepareTarget()) {
        // Clears asked for, and between begin and end the nodes visited so far, land first.
        if (_pendingClear || _drawing) {
            retain();  // a node drawn into it may hold the last other reference
            drawQueued();
            release();
        }
        read = _target && _target->getWidth() == _pixelsWide && _target->getHeight() == _pixelsHigh &&
               _target->readPixels(data.data());
    }
    if (read) {
        // What was drawn blends into the target with its colour multiplied by its opacity; an
        // image holds the colour itself, as a file of the picture would.
        for (size_t i = 0; i < data.size(); i += 4) {
            const unsigned alpha = data[i + 3];
            if (alpha == 0 || alpha == 255) continue;
            for (size_t c = 0; c < 3; ++c)
                data[i + c] = static_cast<unsigned char>(std::min(255u, (data[i + c] * 255u + alpha / 2) / alpha));
        }
        if (flipImage) {
            std::vector<unsigned char> rowBuffer(row);
            for (int top = 0, bottom = _pixelsHigh - 1; top < bottom; ++top, --bottom) {
                unsigned char* a = &data[static_cast<size_t>(top) * row];
                unsigned char* b = &data[static_cast<size_t>(bottom) * row];
                std::copy(a, a + row, rowBuffer.data());
                std::copy(b, b + row, a);
                std::copy(rowBuffer.begin(), rowBuffer.end(), b);
            }
        }
    } else {
        // Without GL the target holds its clear colour in every pixel.
        const unsigned char pixel[4] = {toByte(_fill.r), toByte(_fill.g), toByte(_fill.b), toByte(_fill.a)};
        for (size_t i = 0; i < data.size(); i += 4) std::copy(pixel, pixel + 4, &data[i]);
    }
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
    // A name goes under the writable path; an absolute path is taken as it stands.
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->isAbsolutePath(filename) ? filename : files->getWritablePath() + filename;
    Image* image = newImage(true);
    const bool ok = image && image->saveToFile(fullPath, !isRGBA);
    if (callback) callback(this, fullPath);
    return ok;
}

} // namespace tavik2d
