// The desktop GL view on Qt: a window around an OpenGL window, its context and input.
#pragma once

#include "engine/base/Geometry.h"
#include "engine/platform/GLView.h"
#include "engine/platform/WindowChrome.h"

#include <functional>
#include <memory>
#include <string>

namespace tavik2d {

// The desktop view. While a Qt application object exists it is a window: a top-level window
// whose central widget holds a native OpenGL window of the frame size times the zoom factor,
// with a real GL context (compatibility profile, the context attributes of GLView) and GLEW
// initialised on it; the GL window's mouse and keys reach the director's event dispatcher as touches, mouse and
// keyboard events, and its typed text the text field that holds the keyboard (IMEDispatcher). Without an application object it is a plain frame of the given size
// (headless).
class GLViewImpl : public GLView {
public:
    // The fewest pixels a side of the game's area shows (but for a frame too thin to fit the
    // screen otherwise): the window is then wide enough for its menus and shows some of the game.
    static constexpr int kSmallestArea = 160;

    // Null when the size is not positive.
    static GLViewImpl* createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor = 1.0f);
    static GLViewImpl* create(const std::string& viewName);
    static GLViewImpl* createWithFullScreen(const std::string& viewName);

    GLViewImpl();
    ~GLViewImpl() override;
    virtual bool initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor);
    virtual bool initWithFullScreen(const std::string& viewName);

    // Makes the GL context for the next view's window ahead of the window; false when the
    // platform cannot make one (the window could not draw). That window takes this context
    // instead of making its own: a context costs the driver's set-up and a trial window to ask
    // GL for its version, so asking whether GL works and then making another is twice that.
    // Needs the application object.
    static bool prepareContext();

    // The window, the widget that shows the game in it (the parent of what is shown over the
    // game) and the native GL window inside that widget, which takes the game's input; null when
    // headless or once the window is gone.
    QWidget* getWindow() const;
    QWidget* getGLWidget() const;
    QWindow* getSurfaceWindow() const;

    bool isOpenGLReady() override;
    bool hasWindow() const override { return getWindow() != nullptr; }
    bool makeContextCurrent() override;
    // Shows the frame drawn since makeContextCurrent.
    void swapBuffers() override;
    void pollEvents() override;
    // Closes the window (when there is one); windowShouldClose() is true afterwards.
    void end() override;
    void setCursorVisible(bool visible) override;
    // The game's area takes the new size in place; the window keeps its top-left corner. A zoom
    // or size that is not positive and finite is refused with a log line; one whose area would
    // not fit the screen is cut to what fits (the zoom lowered, the frame cut in its shape), and
    // one whose area would be smaller than kSmallestArea pixels a side is raised (the zoom, or
    // the frame's short sides), each with a log line.
    void setFrameZoomFactor(float zoomFactor) override;
    void setFrameSize(float width, float height) override;
    // Called after a zoom or frame size took effect, whoever set it (the window's title and menus
    // show the zoom in effect).
    void setFrameChangeHandler(std::function<void()> handler) { _frameChanged = std::move(handler); }
    // How large the bars are that the window's host puts around the game's area (the window
    // manager's frame, its menu bar), which the zoom and the frame leave room for on the screen.
    // The host measures them on what a resize under way leaves as it is: right after a size is
    // asked, the window's outer size is the old one while the game's area is the new one. Without
    // a measure the window is taken as bare.
    void setChromeMeasure(std::function<WindowChrome()> measure) { _chromeMeasure = std::move(measure); }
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
    // The most the game's area may take, in window pixels: the screen's work area less the
    // window's bars, at most the largest surface a window system takes.
    Size reachableArea() const;
    // The sides of the game's area in a frame of this size at zoom 1: the frame's, or under a
    // show-all design those of the part of it the design fills.
    Size shownGame(const Size& frame) const;
    static constexpr int kLargestSurface = 16384;
    void applyWidgetSize();
    // Frame pixels to frame-buffer pixels; 0 when the view's context is not current.
    float frameBufferScale() const;
    // A view without a window draws into the surface its host made current: the viewport that
    // surface had when the view first drew stands for the window's frame buffer.
    bool hostSurface();
    // Sets GL's viewport to the one the view last set in points, in the surface's pixels.
    void applyViewport();
    bool _hostKnown = false;
    int _hostViewport[4] = {0, 0, 0, 0};

    struct Surface;
    std::unique_ptr<Surface> _surface;
    bool _openGLReady = false;
    bool _leftButtonDown = false;
    std::function<void()> _frameChanged;
    std::function<WindowChrome()> _chromeMeasure;
};

} // namespace tavik2d
