// The render texture: an off-screen target that nodes are drawn into.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/Color.h"
#include "engine/base/CreateFunc.h"
#include "engine/platform/Image.h"
#include "engine/platform/PixelFormat.h"
#include "engine/renderer/Renderer.h"

#include <functional>
#include <memory>
#include <string>

namespace tavik2d {

class RenderTarget;
class Sprite;
class Texture2D;

// A texture of its own in a GL frame-buffer object, shown through its sprite. Between begin and
// end, nodes visited by scripts (node:visit()) draw into it; end draws them at once, so images
// and saved files taken after it hold them. World coordinates map to the target's pixels as they
// map to the window's from its bottom left (unless the matrix is kept). With auto-draw the
// children draw into it each frame, cleared as the clear flags say, where the target's own space
// puts them: the sprite shows each where it would stand as a plain child, wherever the target
// stands (see visit). Without a GL context the target only follows its colour clears.
class RenderTexture : public Node {
public:
    // The GL buffer bits of the clear flags.
    static constexpr unsigned int CLEAR_DEPTH = 0x00000100;
    static constexpr unsigned int CLEAR_STENCIL = 0x00000400;
    static constexpr unsigned int CLEAR_COLOR = 0x00004000;

    TV_CREATE_FUNC(RenderTexture)
    // Null (logged) for a size that is not positive or larger than 16384.
    static RenderTexture* create(int w, int h, Texture2DPixelFormat format, unsigned int depthStencilFormat);
    static RenderTexture* create(int w, int h, Texture2DPixelFormat format);
    static RenderTexture* create(int w, int h);
    ~RenderTexture() override;

    bool initWithWidthAndHeight(int w, int h, Texture2DPixelFormat format);
    bool initWithWidthAndHeight(int w, int h, Texture2DPixelFormat format, unsigned int depthStencilFormat);

    virtual void begin();
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    virtual void end();
    void endToLua() { end(); }
    bool isDrawing() const { return _drawing; }

    // begin, clear to the colour, end.
    void clear(float r, float g, float b, float a);
    virtual void clearDepth(float depthValue);
    virtual void clearStencil(int stencilValue);

    // The target's pixels (RGBA8888, rows from the top when flipImage is set, else from the
    // bottom as GL reads them), autoreleased; null when the target has no size. Colours are
    // as drawn, not multiplied by their opacity. Between begin and end, what was drawn so far:
    // the nodes visited since begin are drawn first.
    Image* newImage(bool flipImage = true);
    // Writes newImage() under the writable path, or at an absolute path as it stands. The
    // extension picks PNG or JPEG (JPEG never
    // keeps alpha; isRGBA keeps it in a PNG); the callback runs after the write. False when the
    // file cannot be written or the extension is neither.
    bool saveToFile(const std::string& filename, bool isRGBA = true,
                    std::function<void(RenderTexture*, const std::string&)> callback = nullptr);
    // Only PNG and JPG are accepted as formats.
    bool saveToFile(const std::string& filename, Image::Format format, bool isRGBA = true,
                    std::function<void(RenderTexture*, const std::string&)> callback = nullptr);

    unsigned int getClearFlags() const { return _clearFlags; }
    void setClearFlags(unsigned int clearFlags) { _clearFlags = clearFlags; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearColor(const Color4F& clearColor) { _clearColor = clearColor; }
    float getClearDepth() const { return _clearDepth; }
    void setClearDepth(float clearDepth) { _clearDepth = clearDepth; }
    int getClearStencil() const { return _clearStencil; }
    void setClearStencil(int clearStencil) { _clearStencil = clearStencil; }
    bool isAutoDraw() const { return _autoDraw; }
    void setAutoDraw(bool isAutoDraw) { _autoDraw = isAutoDraw; }
    bool isKeepMatrix() const { return _keepMatrix; }
    void setKeepMatrix(bool keepMatrix) { _keepMatrix = keepMatrix; }
    // Draws into the target as into a part of a larger screen: fullRect (points) shown on
    // fullViewport (pixels), the target's lower left at the point rtBegin. Empty or not finite
    // rectangles are refused.
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);
    const Rect& getVirtualViewportRect() const { return _fullRect; }

    // Retained; may be null.
    Sprite* getSprite() const { return _sprite; }
    // Its picture is its sprite's.
    void forEachPicturePart(const std::function<void(Node*)>& each) const override;
    // The children show only in the texture, which the sprite shows faded and tinted: a render
    // texture that cascades hands its opacity and colour on to its sprite alone, or the children
    // would show them a second time.
    bool passesLookTo(const Node* child) const override;
    // Retained; a sprite that holds the render texture (see Node::isSelfOrAncestorOf) is refused
    // (logged).
    void setSprite(Sprite* sprite);
    Texture2D* getTexture() const { return _texture; }
    // The colour every pixel holds since the last colour clear.
    const Color4F& getFillColor() const { return _fill; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Shows the sprite through the cameras that draw the render texture (whatever the sprite's
    // own mask); with auto-draw, draws the children into the target first, whatever their masks,
    // once a frame however many cameras show it. Where the sprite stands upright in the world
    // (not turned, skewed, mirrored or moved off the plane) the target shows the world box the
    // sprite covers, the children drawn there as the window would show them, 3D included;
    // otherwise they are drawn in the sprite's own space, as its picture puts them.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    // Where nodes visited without a renderer (a script's node:visit()) draw: the innermost
    // render texture between begin and end, else nowhere.
    static Renderer* getVisitTarget();

protected:
    Texture2D* _texture = nullptr;  // retained
    Sprite* _sprite = nullptr;      // retained
    Texture2DPixelFormat _pixelFormat = Texture2DPixelFormat::RGBA8888;
    unsigned int _depthStencilFormat = 0;
    int _pixelsWide = 0;
    int _pixelsHigh = 0;
    bool _drawing = false;
    Color4F _fill{0, 0, 0, 0};
    unsigned int _clearFlags = 0;
    Color4F _clearColor{0, 0, 0, 0};
    float _clearDepth = 1;  // the far plane, so what a target draws after a depth clear shows
    int _clearStencil = 0;
    bool _autoDraw = false;
    bool _keepMatrix = false;
    Vec2 _rtTextureRect;
    Rect _fullRect;
    Rect _fullviewPort;

private:
    // The world points the target shows: those its children are drawn for while it draws them
    // (visit), else those set by a virtual viewport, else (0, 0) to its size.
    Rect shownRegion() const;
    // Where the auto-drawn children go: the world box the target shows and the transform the
    // children are visited under (see visit).
    void childrenPlace(const Mat4& transform, Rect* region, Mat4* childTransform) const;
    Rect _childrenRegion;
    bool _drawingChildren = false;
    // The projection that takes those points onto the target (what it draws 2D with).
    Mat4 targetProjection() const;
    // The director's own projection of the design area, moved and scaled as targetProjection
    // moves and scales the design area's plane.
    Mat4 visitProjection() const;
    // Between begin and end (unless the matrix is kept), the director's projection is
    // visitProjection, pushed at begin: what a visit works out with it (3D models' transforms,
    // the cameras' pictures of a scene, tile culling) is then where the target draws it.
    bool _projectionPushed = false;
    void popProjection();
    // Draws what begin..end queued, after the clears asked for since, into the target.
    void drawQueued();
    // The target for the current context; false without one (or when GL refuses it).
    bool prepareTarget();
    void requestClear(unsigned int buffers, const Color4F& color, float depth, int stencil);

    std::unique_ptr<Renderer> _renderer;  // what nodes visited between begin and end fill
    RenderTarget* _target = nullptr;       // retained; draws into _texture
    const void* _targetContext = nullptr;  // the context the target was last prepared in
    unsigned int _pendingClear = 0;  // GL buffer bits to clear before the queued drawing
    Color4F _pendingColor;
    float _pendingDepth = 1;
    int _pendingStencil = 0;
    bool _autoDrawnInFrame = false;  // the children were auto-drawn in a camera pass of _autoDrawnFrame
    unsigned int _autoDrawnFrame = 0;
};

} // namespace tavik2d
