// Off-screen targets: a frame-buffer object drawing into a colour texture, with depth and stencil.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

namespace tavik2d {

class Texture2D;

// The colour texture is either a Texture2D given to the target (a render texture's, whose sprite
// shows it) or the target's own, sized by prepare (what a grid captures its subtree into). GL
// names belong to the context they were made in: a target used in another context makes new
// ones. Only the renderer binds a target; every call needs a current context.
class RenderTarget : public Ref {
public:
    static RenderTarget* create();
    ~RenderTarget() override;

    // Draws into texture (retained; its pixel size is the target's) from the next prepare on,
    // with a combined depth and stencil buffer when depthStencil is set.
    void setTexture(Texture2D* texture, bool depthStencil);
    // The target of the given texture (setTexture) in the current context; false when GL cannot
    // draw into it (the caller says so).
    bool prepare();
    // The target's own texture, width x height pixels with depth and stencil, in the current
    // context; false (logged once) when it cannot be made.
    bool prepare(int width, int height);

    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    // The GL name of the colour texture (0 before a successful prepare).
    unsigned int getColorTexture() const { return _colorTexture; }
    unsigned int getFrameBuffer() const { return _frameBuffer; }
    bool hasDepthStencil() const { return _depthStencil != 0; }
    // Whether the renderer drew the last capture into it: a mesh showing it draws nothing else.
    bool isCaptured() const { return _captured; }
    void setCaptured(bool captured) { _captured = captured; }
    // The world rectangle the last capture's picture spans, from the outer edge of its first
    // texels to that of its last: the area captured, grown to whole pixels of the frame buffer the
    // capture stood in for.
    const Rect& getCapturedArea() const { return _capturedArea; }
    void setCapturedArea(const Rect& area) { _capturedArea = area; }

    // The target's pixels as it holds them now: RGBA, width x height, rows from the bottom. False
    // without a frame buffer of the current context.
    bool readPixels(unsigned char* out);

private:
    RenderTarget() = default;
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    bool sameContext();
    void releaseNames();
    // Attaches the colour texture and depth-stencil buffer; false when GL refuses them (logged
    // under what when it is given).
    bool attach(unsigned int texture, int width, int height, bool depthStencil, const char* what);

    Texture2D* _texture = nullptr;  // retained; null when the colour texture is the target's own
    bool _wantsDepthStencil = true;
    const void* _context = nullptr;
    unsigned int _frameBuffer = 0;
    unsigned int _colorTexture = 0;
    bool _ownsColor = false;
    unsigned int _depthStencil = 0;
    int _width = 0;
    int _height = 0;
    bool _captured = false;
    Rect _capturedArea;
};

} // namespace tavik2d
