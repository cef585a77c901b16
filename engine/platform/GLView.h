// The GL view: the surface the engine draws into, with its design resolution.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class QWindow;

namespace tavik2d {

class Touch;

// How the design resolution is fitted into the frame.
enum class ResolutionPolicy {
    // Stretches to the frame; the aspect ratio may change.
    EXACT_FIT,
    // Fills the frame keeping the aspect ratio; parts of the design may be cut off.
    NO_BORDER,
    // Shows the whole design keeping the aspect ratio; borders may remain.
    SHOW_ALL,
    // The design height is kept, the width follows the frame's aspect ratio.
    FIXED_HEIGHT,
    // The design width is kept, the height follows the frame's aspect ratio.
    FIXED_WIDTH,
    UNKNOWN,
};

// What the window system is asked for when the GL context is made.
struct GLContextAttrs {
    int redBits = 8;
    int greenBits = 8;
    int blueBits = 8;
    int alphaBits = 8;
    int depthBits = 24;
    int stencilBits = 8;
};

// The GL calls a view makes on the window's own frame buffer. GL state belongs to the renderer,
// which installs these when it is made; without one, a view only records its rects.
struct ViewGLCalls {
    void (*viewport)(int x, int y, int width, int height) = nullptr;
    void (*scissor)(int x, int y, int width, int height) = nullptr;
    // Binds the window's frame buffer and sets the viewport over all of it.
    void (*bindWindow)(int width, int height) = nullptr;
    // The viewport in effect (x, y, width, height): all false when none can be read.
    bool (*currentViewport)(int* rect) = nullptr;
};
ViewGLCalls& viewGLCalls();

// The view's geometry and input, without a window: the frame size (in window pixels, before the
// zoom factor), the design resolution with its policy, and the touches in flight. Window
// systems derive from it and feed it input through the handle* operations.
class GLView : public Ref {
public:
    GLView() = default;
    ~GLView() override;

    // --- Window -----------------------------------------------------------------------------
    // Closes the view; windowShouldClose() is true afterwards.
    virtual void end();
    virtual bool isOpenGLReady() { return false; }
    // Whether the view shows a window of its own (open or not yet drawn into).
    virtual bool hasWindow() const { return false; }
    // Makes the view's GL context current with its framebuffer bound, for a frame or for GL work
    // outside one; false when the view has no context.
    virtual bool makeContextCurrent() { return false; }
    virtual void swapBuffers() {}
    virtual void setIMEKeyboardState(bool open) { _imeKeyboardOpen = open; }
    virtual bool windowShouldClose() { return _closed; }
    virtual void pollEvents() {}
    virtual void setCursorVisible(bool visible) { _cursorVisible = visible; }
    bool isCursorVisible() const { return _cursorVisible; }
    virtual int getRetinaFactor() const { return 1; }
    virtual bool isRetinaDisplay() const { return false; }
    // False: the view has no content scale of its own.
    virtual bool setContentScaleFactor(float scaleFactor) { (void)scaleFactor; return false; }
    virtual float getContentScaleFactor() const { return 1; }
    virtual void setFrameZoomFactor(float zoomFactor) { _frameZoomFactor = zoomFactor; }
    virtual float getFrameZoomFactor() const { return _frameZoomFactor; }
    const std::string& getViewName() const { return _viewName; }
    void setViewName(const std::string& viewName) { _viewName = viewName; }

    static void setGLContextAttrs(GLContextAttrs& attrs);
    static GLContextAttrs getGLContextAttrs();

    // --- Geometry ---------------------------------------------------------------------------
    virtual const Size& getFrameSize() const { return _screenSize; }
    // Refits the design resolution into the new frame.
    virtual void setFrameSize(float width, float height);
    // Width and height must be positive and finite, the policy one of the five above (UNKNOWN,
    // or a number outside them, is refused).
    virtual void setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy);
    virtual const Size& getDesignResolutionSize() const { return _designResolutionSize; }
    ResolutionPolicy getResolutionPolicy() const { return _resolutionPolicy; }
    // The part of the design that is on screen, in design coordinates.
    virtual Size getVisibleSize() const;
    virtual Vec2 getVisibleOrigin() const;
    virtual Rect getVisibleRect() const;
    // Frame pixels per design point.
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // The design area within the frame, in frame pixels.
    const Rect& getViewPortRect() const { return _viewPortRect; }
    virtual void setViewPortInPoints(float x, float y, float w, float h);
    virtual void setScissorInPoints(float x, float y, float w, float h);
    virtual bool isScissorEnabled() { return _scissorEnabled; }
    void setScissorEnabled(bool enabled) { _scissorEnabled = enabled; }
    virtual Rect getScissorRect() const { return _scissorRect; }
    // The last viewport set, in frame pixels.
    const Rect& getCurrentViewport() const { return _currentViewport; }

    // --- Touches ----------------------------------------------------------------------------
    // Points are in frame pixels (y down). Each call dispatches one touch event through the
    // director's event dispatcher. An id that began stays in flight until it ends or is
    // cancelled; at most EventTouch::MAX_TOUCHES are in flight.
    virtual void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]);
    virtual void handleTouchesCancel(int num, intptr_t ids[], float xs[], float ys[]);
    // The time (seconds of the window system's clock, 0 for none) that the touches handled from
    // now on carry (Touch::getTime).
    void setTouchEventTime(double seconds) { _touchEventTime = seconds; }
    // The touches in flight, by touch index.
    std::vector<Touch*> getAllTouches() const;

protected:
    void updateDesignResolutionSize();
    void handleTouchesOfEndOrCancel(int eventCode, int num, intptr_t ids[], float xs[], float ys[]);
    // Frame pixels to design coordinates (y down).
    float toDesignX(float x) const;
    float toDesignY(float y) const;

    std::string _viewName;
    Size _screenSize;
    Size _designResolutionSize;
    ResolutionPolicy _resolutionPolicy = ResolutionPolicy::UNKNOWN;
    Rect _viewPortRect;
    Rect _currentViewport;
    Rect _scissorRect;
    bool _scissorEnabled = false;
    float _scaleX = 1;
    float _scaleY = 1;
    float _frameZoomFactor = 1;
    bool _imeKeyboardOpen = false;
    bool _cursorVisible = true;
    bool _closed = false;

    // Touch index (0..MAX_TOUCHES-1) by the platform's id; the Touch objects are retained.
    std::map<intptr_t, int> _touchIdToIndex;
    std::vector<Touch*> _touches;
    double _touchEventTime = 0;

    static GLContextAttrs s_glContextAttrs;
};

} // namespace tavik2d
