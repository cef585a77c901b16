// The GL view: the surface the engine draws into, with its design resolution.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/base/CreateFunc.h"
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
    // Width and height must be positive; the policy must not be UNKNOWN.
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

// The desktop view. While a Qt application object exists it is a window: a top-level window
// whose central widget holds a native OpenGL window of the frame size times the zoom factor,
// with a real GL context (compatibility profile, the context attributes of GLView) and GLEW
// initialised on it; the GL window's mouse and keys reach the director's event dispatcher as touches, mouse and
// keyboard events, and its typed text the text field that holds the keyboard (IMEDispatcher). Without an application object it is a plain frame of the given size
// (headless).
class GLViewImpl : public GLView {
public:
    // Null when the size is not positive.
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor = 1.0f);
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* createWithFullScreen(const std::string& viewName);

    GLViewImpl();
    ~GLViewImpl() override;
    virtual bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor);
    virtual bool initWithFullScreen(const std::string& viewName);

    // The window, the widget that shows the game in it (the parent of what is shown over the
    // game) and the native GL window inside that widget, which takes the game's input; null when
    // headless or once the window is gone.
    QWidget* getWindow() const;
    QWidget* getGLWidget() const;
    QWindow* getSurfaceWindow() const;

    bool isOpenGLReady() override;
    bool makeContextCurrent() override;
    // Shows the frame drawn since makeContextCurrent.
    void swapBuffers() override;
    void pollEvents() override;
    // Closes the window (when there is one); windowShouldClose() is true afterwards.
    void end() override;
    void setCursorVisible(bool visible) override;
    // The game's area takes the new size in place; the window keeps its top-left corner.
    void setFrameZoomFactor(float zoomFactor) override;
    void setFrameSize(float width, float height) override;
    // Also set in GL (scaled by the zoom factor and the screen's pixel ratio) when the view's
    // context is current.
    void setViewPortInPoints(float x, float y, float w, float h) override;
    void setScissorInPoints(float x, float y, float w, float h) override;

    // What the window calls on the view (its input and its lifetime).
    void onWindowClosed();
    void onContextReady(bool glewReady);
    // time: when the window system saw the event, in seconds (0 for none).
    void onMouse(int kind, int button, float x, float y, float scrollX, float scrollY, double time = 0);
    void onKey(int qtKey, bool pressed);
    // A key press (repeats included) with the text it types (UTF-8), for the text field that
    // holds the keyboard: Backspace deletes, Return ends the line, other text is inserted.
    void onTypedKey(int qtKey, const std::string& text);
    // Typed text (UTF-8) for the text field that holds the keyboard; control characters dropped.
    void onText(const std::string& text);
    // While a text field holds the keyboard, the GL window takes the platform's composed text.
    void setIMEKeyboardState(bool open) override;

private:
    void applyWidgetSize();
    // Frame pixels to frame-buffer pixels; 0 when the view's context is not current.
    float frameBufferScale() const;

    struct Surface;
    std::unique_ptr<Surface> _surface;
    bool _openGLReady = false;
    bool _leftButtonDown = false;
};

} // namespace tavik2d
