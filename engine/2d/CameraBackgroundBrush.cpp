// Camera background brushes: clearing depth, colour and depth, or drawing a sky box.
#include "engine/2d/CameraBackgroundBrush.h"

#include "engine/2d/Camera.h"
#include "engine/2d/Skybox.h"
#include "engine/base/RetainedSlot.h"
#include "engine/base/Stage.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureCube.h"

#include <limits>

namespace tavik2d {

// Prepares what lies behind a camera's scene, through one virtual draw call that
// Camera::clearBackground makes on the brush it holds. The base step only counts draws, and each
// kind runs it before doing its own clearing. The depth and colour kinds clear through the
// renderer at once, while the sky box clears depth with a helper brush and then visits a sky node,
// both made on its first draw. The clearing calls are not given the camera, so its viewport has to
// be applied beforehand.
CameraBackgroundBrush* CameraBackgroundBrush::createNoneBrush() {
    return createInitialized<CameraBackgroundBrush>();
}

CameraBackgroundDepthBrush* CameraBackgroundBrush::createDepthBrush(float depth) {
    return CameraBackgroundDepthBrush::create(depth);
}

CameraBackgroundColorBrush* CameraBackgroundBrush::createColorBrush(const Color4F& color, float depth) {
    return CameraBackgroundColorBrush::create(color, depth);
}

CameraBackgroundSkyBoxBrush* CameraBackgroundBrush::createSkyboxBrush(
    const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
    const std::string& negative_y, const std::string& positive_z, const std::string& negative_z) {
    return CameraBackgroundSkyBoxBrush::create(positive_x, negative_x, positive_y, negative_y,
                                               positive_z, negative_z);
}

void CameraBackgroundBrush::drawBackground(Camera* camera) {
    if (camera) ++_drawCount;
}

void CameraBackgroundDepthBrush::drawBackground(Camera* camera) {
    CameraBackgroundBrush::drawBackground(camera);
    // The null colour leaves the colour buffer alone, so only depth is cleared.
    if (camera) Renderer::clearViewport(nullptr, _depth);
}

void CameraBackgroundColorBrush::drawBackground(Camera* camera) {
    // Calls the root brush and not the depth brush it derives from, so the draw is counted once
    // and depth is not cleared a second time.
    CameraBackgroundBrush::drawBackground(camera);
    if (camera) Renderer::clearViewport(&_color, _depth);
}

CameraBackgroundDepthBrush* CameraBackgroundDepthBrush::create(float depth) {
    return createWith<CameraBackgroundDepthBrush>([depth](CameraBackgroundDepthBrush* brush) {
        // The value is stored before init runs, so an init override can already read it.
        brush->_depth = depth;
        return brush->init();
    });
}

CameraBackgroundColorBrush* CameraBackgroundColorBrush::create(const Color4F& color, float depth) {
    return createWith<CameraBackgroundColorBrush>([&](CameraBackgroundColorBrush* brush) {
        brush->_color = color;
        brush->_depth = depth;
        return brush->init();
    });
}

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create() {
    return createInitialized<CameraBackgroundSkyBoxBrush>();
}

CameraBackgroundSkyBoxBrush* CameraBackgroundSkyBoxBrush::create(
    const std::string& positive_x, const std::string& negative_x, const std::string& positive_y,
    const std::string& negative_y, const std::string& positive_z, const std::string& negative_z) {
    TextureCube* texture =
        TextureCube::create(positive_x, negative_x, positive_y, negative_y, positive_z, negative_z);
    // The cube is made first, so a face that cannot be loaded ends here before a brush exists.
    if (!texture) return nullptr;
    CameraBackgroundSkyBoxBrush* brush = create();
    if (brush) brush->setTexture(texture);
    return brush;
}

CameraBackgroundSkyBoxBrush::~CameraBackgroundSkyBoxBrush() {
    safeRelease(_sky);
    safeRelease(_depthClear);
    safeRelease(_texture);
}

void CameraBackgroundSkyBoxBrush::setTexture(TextureCube* texture) {
    setRetained(_texture, texture);
    // The cast holds because _sky is only ever filled with a Skybox, in drawBackground. Before the
    // first draw it is null, and the texture is handed over there instead.
    if (auto* sky = static_cast<Skybox*>(_sky)) sky->setTexture(texture);
}

void CameraBackgroundSkyBoxBrush::drawBackground(Camera* camera) {
    // Without a texture the draw is not counted and depth is not cleared either.
    if (!_texture || !camera) return;
    CameraBackgroundBrush::drawBackground(camera);
    // A helper or sky that could not be made stays null and is tried again at the next draw.
    if (!_depthClear) setRetained(_depthClear, CameraBackgroundDepthBrush::create(1.f));
    if (!_sky) {
        Skybox* sky = Skybox::create();
        if (sky) {
            // Queued first in the camera's pass, whatever the pass draws, for every camera.
            sky->setGlobalZOrder(std::numeric_limits<float>::lowest());
            sky->setCameraMask(0xFFFF, false);
        }
        setRetained(_sky, static_cast<Node*>(sky));
    }
    if (_depthClear) _depthClear->drawBackground(camera);
    auto* sky = static_cast<Skybox*>(_sky);
    Renderer* renderer = Stage::get()->getRenderer();
    // The depth has been cleared by this point, even when there is no sky or renderer to go on
    // with.
    if (!sky || !renderer) return;
    // A sky made just above has no texture from this brush yet, as setTexture ran while _sky was
    // null.
    sky->setTexture(_texture);
    // The sky is no child of any node here, so it is visited by hand, with the identity as its
    // parent transform.
    sky->visit(renderer, Mat4::IDENTITY, 0);
}

} // namespace tavik2d
