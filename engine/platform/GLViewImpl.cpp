// The desktop GL view on Qt: a top-level window around an OpenGL window, its context and input.
#include "engine/platform/GLViewImpl.h"

#include "engine/platform/GLView.h"
#include "engine/base/Log.h"
#include "engine/base/Stage.h"
#include "engine/events/Event.h"
#include "engine/events/EventDispatcher.h"
#include "engine/platform/Application.h"
#include "engine/platform/GLContext.h"
#include "engine/platform/GLSurfaceFormat.h"
#include "engine/platform/IMEDispatcher.h"

#include <QApplication>
#include <QCloseEvent>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tavik2d {

namespace {

// A process without widgets (a test runner) has views without windows: they draw into the
// context and surface their host made current.
bool headless() {
    return !qobject_cast<QApplication*>(QCoreApplication::instance());
}

enum MouseKind { kMouseDown, kMouseUp, kMouseMove, kMouseScroll };

int engineButton(Qt::MouseButton button) {
    switch (button) {
    case Qt::LeftButton: return static_cast<int>(EventMouse::MouseButton::BUTTON_LEFT);
    case Qt::RightButton: return static_cast<int>(EventMouse::MouseButton::BUTTON_RIGHT);
    case Qt::MiddleButton: return static_cast<int>(EventMouse::MouseButton::BUTTON_MIDDLE);
    default: return static_cast<int>(EventMouse::MouseButton::BUTTON_UNSET);
    }
}

using Key = EventKeyboard::KeyCode;

Key engineKey(int qtKey) {
    static const std::unordered_map<int, Key> keys = {
        {Qt::Key_Pause, Key::KEY_PAUSE}, {Qt::Key_ScrollLock, Key::KEY_SCROLL_LOCK},
        {Qt::Key_Print, Key::KEY_PRINT}, {Qt::Key_SysReq, Key::KEY_SYSREQ},
        {Qt::Key_Escape, Key::KEY_ESCAPE}, {Qt::Key_Back, Key::KEY_BACK},
        {Qt::Key_Backspace, Key::KEY_BACKSPACE}, {Qt::Key_Tab, Key::KEY_TAB},
        {Qt::Key_Backtab, Key::KEY_TAB}, {Qt::Key_Return, Key::KEY_RETURN},
        {Qt::Key_Enter, Key::KEY_KP_ENTER}, {Qt::Key_CapsLock, Key::KEY_CAPS_LOCK},
        {Qt::Key_Shift, Key::KEY_SHIFT}, {Qt::Key_Control, Key::KEY_CTRL},
        {Qt::Key_Alt, Key::KEY_ALT}, {Qt::Key_Menu, Key::KEY_MENU},
        {Qt::Key_Hyper_L, Key::KEY_HYPER}, {Qt::Key_Hyper_R, Key::KEY_HYPER},
        {Qt::Key_Insert, Key::KEY_INSERT}, {Qt::Key_Home, Key::KEY_HOME},
        {Qt::Key_PageUp, Key::KEY_PG_UP}, {Qt::Key_Delete, Key::KEY_DELETE},
        {Qt::Key_End, Key::KEY_END}, {Qt::Key_PageDown, Key::KEY_PG_DOWN},
        {Qt::Key_Left, Key::KEY_LEFT_ARROW}, {Qt::Key_Right, Key::KEY_RIGHT_ARROW},
        {Qt::Key_Up, Key::KEY_UP_ARROW}, {Qt::Key_Down, Key::KEY_DOWN_ARROW},
        {Qt::Key_NumLock, Key::KEY_NUM_LOCK}, {Qt::Key_Space, Key::KEY_SPACE},
        {Qt::Key_Exclam, Key::KEY_EXCLAM}, {Qt::Key_QuoteDbl, Key::KEY_QUOTE},
        {Qt::Key_NumberSign, Key::KEY_NUMBER}, {Qt::Key_Dollar, Key::KEY_DOLLAR},
        {Qt::Key_Percent, Key::KEY_PERCENT}, {Qt::Key_AsciiCircum, Key::KEY_CIRCUMFLEX},
        {Qt::Key_Ampersand, Key::KEY_AMPERSAND}, {Qt::Key_Apostrophe, Key::KEY_APOSTROPHE},
        {Qt::Key_ParenLeft, Key::KEY_LEFT_PARENTHESIS}, {Qt::Key_ParenRight, Key::KEY_RIGHT_PARENTHESIS},
        {Qt::Key_Asterisk, Key::KEY_ASTERISK}, {Qt::Key_Plus, Key::KEY_PLUS},
        {Qt::Key_Comma, Key::KEY_COMMA}, {Qt::Key_Minus, Key::KEY_MINUS},
        {Qt::Key_Period, Key::KEY_PERIOD}, {Qt::Key_Slash, Key::KEY_SLASH},
        {Qt::Key_Colon, Key::KEY_COLON}, {Qt::Key_Semicolon, Key::KEY_SEMICOLON},
        {Qt::Key_Less, Key::KEY_LESS_THAN}, {Qt::Key_Equal, Key::KEY_EQUAL},
        {Qt::Key_Greater, Key::KEY_GREATER_THAN}, {Qt::Key_Question, Key::KEY_QUESTION},
        {Qt::Key_At, Key::KEY_AT}, {Qt::Key_BracketLeft, Key::KEY_LEFT_BRACKET},
        {Qt::Key_Backslash, Key::KEY_BACK_SLASH}, {Qt::Key_BracketRight, Key::KEY_RIGHT_BRACKET},
        {Qt::Key_Underscore, Key::KEY_UNDERSCORE}, {Qt::Key_QuoteLeft, Key::KEY_GRAVE},
        {Qt::Key_BraceLeft, Key::KEY_LEFT_BRACE}, {Qt::Key_Bar, Key::KEY_BAR},
        {Qt::Key_BraceRight, Key::KEY_RIGHT_BRACE}, {Qt::Key_AsciiTilde, Key::KEY_TILDE},
        {Qt::Key_MediaPlay, Key::KEY_PLAY},
    };
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
        return static_cast<Key>(static_cast<int>(Key::KEY_F1) + (qtKey - Qt::Key_F1));
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return static_cast<Key>(static_cast<int>(Key::KEY_0) + (qtKey - Qt::Key_0));
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return static_cast<Key>(static_cast<int>(Key::KEY_A) + (qtKey - Qt::Key_A));
    auto found = keys.find(qtKey);
    return found == keys.end() ? Key::KEY_NONE : found->second;
}

// The view a window belongs to; cleared when the view goes first.
class ViewWindow : public QMainWindow {
public:
    GLViewImpl* view = nullptr;

protected:
    // A minimized window sends the application to the background, restoring it brings it back.
    void changeEvent(QEvent* event) override {
        QMainWindow::changeEvent(event);
        if (event->type() != QEvent::WindowStateChange || !view) return;
        const bool minimized = isMinimized();
        if (minimized == wasMinimized) return;
        wasMinimized = minimized;
        if (Application* application = Application::getInstance()) {
            if (minimized) application->onEnterBackground();
            else application->onEnterForeground();
        }
    }

    void closeEvent(QCloseEvent* event) override {
        QMainWindow::closeEvent(event);
        if (event->isAccepted() && view) view->onWindowClosed();
    }

private:
    bool wasMinimized = false;
};

// The format of the windows' surfaces and contexts.
QSurfaceFormat windowFormat() {
    QSurfaceFormat format = glSurfaceFormat();
    // The director paces the frames; a swap never waits for the display.
    format.setSwapInterval(0);
    return format;
}

// The context prepareContext() made, until a window takes it, with the format it was asked
// for (its format() answers what it got).
struct PreparedContext {
    QPointer<QOpenGLContext> context;
    QSurfaceFormat format;
};

PreparedContext& prepared() {
    static PreparedContext prepared;
    return prepared;
}

// The prepared context when it was made for this format and screen (another one is dropped),
// else null.
QOpenGLContext* takePreparedContext(const QSurfaceFormat& format, QScreen* screen) {
    QOpenGLContext* context = prepared().context.data();
    prepared().context = nullptr;
    if (context && context->isValid() && context->thread() == QThread::currentThread() &&
        prepared().format == format && context->screen() == screen)
        return context;
    delete context;
    return nullptr;
}

// The window the engine draws into: a native window with an OpenGL surface of its own, shown
// inside the main window. Frames go straight to its back buffer and swap; nothing composes them
// again (a GL widget would draw into a framebuffer object, then the window system would clear
// the window and draw that texture again, waiting for GL to finish, every frame).
//
// The keyboard stays with the main window: a click on the GL window does not ask the window
// system to hand the keyboard to it. Asked (as an embedded window otherwise is on each click), the
// window system would take the keyboard from a text field shown over the game after the click
// that opened it, and a window manager that gives the keyboard back to the main window on the
// next click would leave it there, where no key reached the game. The main window hands the keys
// it holds for the game on to this window instead (SurfaceHost).
class SurfaceWindow : public QWindow {
public:
    GLViewImpl* view = nullptr;
    QOpenGLContext* context = nullptr;
    QPointer<QWidget> host;  // the game's area, which holds the keyboard for it
    bool imeOpen = false;
    bool shown = false;  // a frame was swapped in: the back buffer holds it

    SurfaceWindow() {
        setSurfaceType(QSurface::OpenGLSurface);
        setFormat(windowFormat());
        setFlag(Qt::WindowDoesNotAcceptFocus);
    }

    // The context comes with the native window (or was prepared before it), GLEW with the
    // context.
    bool ensureContext() {
        if (context) return context->isValid();
        if (!handle()) create();
        bool ready = false;
        if ((context = takePreparedContext(requestedFormat(), screen()))) {
            context->setParent(this);
            ready = context->makeCurrent(this);
        } else {
            context = new QOpenGLContext(this);
            context->setFormat(requestedFormat());
            ready = context->create() && context->makeCurrent(this);
        }
        if (ready) {
            // Names the engine made in this context mean nothing in the next one made at its
            // address.
            const void* identity = currentGLContext();
            QObject::connect(context, &QOpenGLContext::aboutToBeDestroyed, [identity] { endGLContext(identity); });
            const char* error = "";
            if (!loadGLFunctions(&error)) {
                log("GLViewImpl: cannot initialise GLEW: %s", error);
                ready = false;
            }
        } else {
            log("GLViewImpl: cannot make an OpenGL context for the window");
        }
        if (view) view->onContextReady(ready);
        return ready;
    }

protected:
    void exposeEvent(QExposeEvent*) override {
        if (!isExposed() || !ensureContext()) return;
        // Between frames (a modal dialog, a paused game) the window shows the last frame again.
        if (shown && context->makeCurrent(this)) context->swapBuffers(this);
    }

    bool event(QEvent* event) override {
        switch (event->type()) {
        case QEvent::InputMethodQuery: {
            // Composed text is asked for only while a text field holds the keyboard.
            auto* query = static_cast<QInputMethodQueryEvent*>(event);
            if (query->queries() & Qt::ImEnabled) query->setValue(Qt::ImEnabled, imeOpen);
            query->accept();
            return true;
        }
        case QEvent::InputMethod: {
            // Text composed by the platform's input method (accents, other scripts).
            auto* input = static_cast<QInputMethodEvent*>(event);
            if (view && !input->commitString().isEmpty()) view->onText(input->commitString().toStdString());
            input->accept();
            return true;
        }
        default:
            return QWindow::event(event);
        }
    }

    void mousePressEvent(QMouseEvent* event) override {
        // A click on the game gives it the keyboard (a text field shown over it has closed on
        // the press already).
        if (host) {
            if (!host->isActiveWindow()) host->activateWindow();
            QWidget* focus = QApplication::focusWidget();
            if (!focus || !host->isAncestorOf(focus)) host->setFocus(Qt::MouseFocusReason);
        }
        mouse(kMouseDown, event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override { mouse(kMouseUp, event); }
    void mouseMoveEvent(QMouseEvent* event) override { mouse(kMouseMove, event); }
    void wheelEvent(QWheelEvent* event) override {
        if (!view) return;
        const QPointF at = event->position();
        const QPoint steps = event->angleDelta() / 120;
        view->onMouse(kMouseScroll, static_cast<int>(EventMouse::MouseButton::BUTTON_UNSET),
                      static_cast<float>(at.x()), static_cast<float>(at.y()),
                      static_cast<float>(steps.x()), static_cast<float>(-steps.y()));
        event->accept();
    }
    void keyPressEvent(QKeyEvent* event) override { key(event, true); }
    void keyReleaseEvent(QKeyEvent* event) override { key(event, false); }

public:
    // The keys the game heard pressed and not yet released hear their release now: the keyboard
    // goes elsewhere (a menu, a text field, another window) and their real release will not
    // come here.
    void releaseHeldKeys() {
        std::vector<int> keys;
        for (const auto& held : heldKeys) keys.push_back(held.second);
        heldKeys.clear();
        for (int qtKey : keys)
            if (view) view->onKey(qtKey, false);
    }

private:
    void mouse(MouseKind kind, QMouseEvent* event) {
        if (!view) return;
        const QPointF at = event->position();
        // The window system's clock, in milliseconds.
        view->onMouse(kind, engineButton(event->button()), static_cast<float>(at.x()),
                      static_cast<float>(at.y()), 0, 0, static_cast<double>(event->timestamp()) / 1000.0);
        event->accept();
    }
    void key(QKeyEvent* event, bool pressed) {
        if (!view) return;
        event->accept();
        // Typing repeats while a key is held; the key events do not: a held key sends one press
        // and one release, as the engine's other platforms do. A repeat comes as a press of a
        // key that is down already (the window system told to send no release between repeats)
        // or as a pair Qt marks as repeated. The release goes out under the key the press went
        // out as, whatever the modifiers make of it by then.
        if (pressed) view->onTypedKey(event->key(), event->text().toStdString());
        if (event->isAutoRepeat()) return;
        const quint32 id = event->nativeScanCode() ? event->nativeScanCode() : 0x80000000u | static_cast<quint32>(event->key());
        if (pressed) {
            if (!heldKeys.emplace(id, event->key()).second) return;
            view->onKey(event->key(), true);
        } else {
            auto held = heldKeys.find(id);
            if (held == heldKeys.end()) return;  // its press went elsewhere, or was released already
            const int qtKey = held->second;
            heldKeys.erase(held);
            view->onKey(qtKey, false);
        }
    }

    // Keys down, by scan code: the Qt key each was pressed as.
    std::map<quint32, int> heldKeys;
};

// The game's area in the main window: the surface window's container, sized to the frame, and
// the parent of what the player shows over the game (its text fields).
class SurfaceHost : public QWidget {
public:
    explicit SurfaceHost(SurfaceWindow* surface) : surface(surface) {
        surface->host = this;
        // Native from the start, so that the GL window is a child of this area's own window and
        // the text fields shown over it (native too) stack above it, in one parent.
        setAttribute(Qt::WA_NativeWindow);
        setAttribute(Qt::WA_OpaquePaintEvent);
        container = QWidget::createWindowContainer(surface, this);
        container->setAttribute(Qt::WA_NativeWindow);
        container->setAttribute(Qt::WA_OpaquePaintEvent);
        container->setFocusPolicy(Qt::StrongFocus);
        setFocusProxy(container);
        setMouseTracking(true);
        container->installEventFilter(this);
    }
    QWidget* container = nullptr;
    QPointer<SurfaceWindow> surface;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        container->setGeometry(rect());
    }

    // The container holds the keyboard for the game whenever no text field over it does, and
    // hands its keys and composed text on to the GL window. Focused, it would ask the GL window
    // to take the keyboard, which that window does not.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != container || !surface) return QWidget::eventFilter(watched, event);
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::InputMethodQuery:
            QCoreApplication::sendEvent(surface, event);
            return true;
        case QEvent::FocusIn:
            return true;
        case QEvent::FocusOut:
            surface->releaseHeldKeys();
            return QWidget::eventFilter(watched, event);
        default:
            return QWidget::eventFilter(watched, event);
        }
    }
};

} // namespace

QSurfaceFormat glSurfaceFormat() {
    const GLContextAttrs attrs = GLView::getGLContextAttrs();
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setRedBufferSize(attrs.redBits);
    format.setGreenBufferSize(attrs.greenBits);
    format.setBlueBufferSize(attrs.blueBits);
    format.setAlphaBufferSize(attrs.alphaBits);
    format.setDepthBufferSize(attrs.depthBits);
    format.setStencilBufferSize(attrs.stencilBits);
    return format;
}

struct GLViewImpl::Surface {
    QPointer<ViewWindow> window;
    QPointer<SurfaceHost> widget;
    QPointer<SurfaceWindow> surface;
};

GLViewImpl::GLViewImpl() : _surface(std::make_unique<Surface>()) {}

GLViewImpl::~GLViewImpl() {
    if (_surface->surface) _surface->surface->view = nullptr;
    if (_surface->window) {
        _surface->window->view = nullptr;
        delete _surface->window.data();
    }
}

bool GLViewImpl::prepareContext() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
    if (prepared().context) return true;
    const QSurfaceFormat format = windowFormat();
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(format);
    if (!context->create()) return false;
    prepared().context = context.release();
    prepared().format = format;
    return true;
}

GLViewImpl* GLViewImpl::createWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor) {
    return createWith<GLViewImpl>(
        [&](GLViewImpl* view) { return view->initWithRect(viewName, rect, frameZoomFactor); });
}

GLViewImpl* GLViewImpl::create(const std::string& viewName) {
    return createWithRect(viewName, Rect(0, 0, 960, 640), 1.0f);
}

GLViewImpl* GLViewImpl::createWithFullScreen(const std::string& viewName) {
    return createWith<GLViewImpl>([&](GLViewImpl* view) { return view->initWithFullScreen(viewName); });
}

bool GLViewImpl::initWithRect(const std::string& viewName, const Rect& rect, float frameZoomFactor) {
    if (!(rect.size.width > 0 && rect.size.height > 0 && std::isfinite(rect.size.width) &&
          std::isfinite(rect.size.height)))
        return false;
    setViewName(viewName);
    _frameZoomFactor = frameZoomFactor > 0 && std::isfinite(frameZoomFactor) ? frameZoomFactor : 1.0f;
    GLView::setFrameSize(rect.size.width, rect.size.height);
    if (headless()) return true;

    auto* window = new ViewWindow();
    window->view = this;
    window->setWindowTitle(QString::fromStdString(viewName));
    auto* surface = new SurfaceWindow();
    surface->view = this;
    surface->setCursor(Qt::ArrowCursor);
    auto* widget = new SurfaceHost(surface);
    window->setCentralWidget(widget);
    // The window wraps the game's area (and whatever bars it gets) and is not resized by hand.
    window->layout()->setSizeConstraint(QLayout::SetFixedSize);
    _surface->window = window;
    _surface->widget = widget;
    _surface->surface = surface;
    setFrameZoomFactor(_frameZoomFactor);  // at most what the screen shows; sizes the area
    window->show();
    widget->setFocus();
    return true;
}

bool GLViewImpl::initWithFullScreen(const std::string& viewName) {
    // A full-HD screen stands in for the monitor.
    return initWithRect(viewName, Rect(0, 0, 1920, 1080), 1.0f);
}

QWidget* GLViewImpl::getWindow() const { return _surface->window.data(); }

QWidget* GLViewImpl::getGLWidget() const { return _surface->widget.data(); }

QWindow* GLViewImpl::getSurfaceWindow() const { return _surface->surface.data(); }

void GLViewImpl::applyWidgetSize() {
    if (!_surface->widget) return;
    _surface->widget->setFixedSize(std::max(1, static_cast<int>(std::lround(_screenSize.width * _frameZoomFactor))),
                                   std::max(1, static_cast<int>(std::lround(_screenSize.height * _frameZoomFactor))));
}

Size GLViewImpl::reachableArea() const {
    // Without a window nothing is shown: the bound is only what a frame buffer can hold.
    Size area(kLargestSurface, kLargestSurface);
    QWidget* window = _surface->window;
    QScreen* screen = window ? window->screen() : nullptr;
    if (!screen || !_surface->widget) return area;
    const WindowChrome chrome = _chromeMeasure ? _chromeMeasure() : WindowChrome();
    const QRect work = screen->availableGeometry();
    area.width = std::max(1, std::min(work.width() - std::max(0, chrome.width()), kLargestSurface));
    area.height = std::max(1, std::min(work.height() - std::max(0, chrome.height()), kLargestSurface));
    return area;
}

void GLViewImpl::setFrameZoomFactor(float zoomFactor) {
    // Written so that NaN, which compares false with everything, is refused too.
    if (!(zoomFactor > 0 && std::isfinite(zoomFactor))) {
        log("GLViewImpl::setFrameZoomFactor: the zoom must be positive and finite; %g is refused", zoomFactor);
        return;
    }
    // A game's area too small to see (a window no wider than its close button, its menus out of
    // reach) is no more use: the zoom rises to where the area is kSmallestArea on its shorter
    // side.
    const Size shown = shownGame(_screenSize);
    const float least = std::max(kSmallestArea / shown.width, kSmallestArea / shown.height);
    if (zoomFactor < least) {
        log("GLViewImpl::setFrameZoomFactor: the frame %0.0f x %0.0f at %g would show less than %d x %d pixels of "
            "the game; the zoom is raised to %g",
            _screenSize.width, _screenSize.height, zoomFactor, kSmallestArea, kSmallestArea, least);
        zoomFactor = least;
    }
    // A game's area larger than the screen hides the window's menus and close button, and one
    // past what the window system takes ends the program: the zoom stops where the frame fills
    // the screen (which wins over the smallest area, for a frame too thin to have both).
    const Size area = reachableArea();
    const float fit = std::min(area.width / _screenSize.width, area.height / _screenSize.height);
    if (zoomFactor > fit && fit > 0) {
        log("GLViewImpl::setFrameZoomFactor: the frame %0.0f x %0.0f at %g does not fit the screen; the zoom is %g",
            _screenSize.width, _screenSize.height, zoomFactor, fit);
        zoomFactor = fit;
    }
    _frameZoomFactor = zoomFactor;
    applyWidgetSize();
    if (_frameChanged) _frameChanged();
}

void GLViewImpl::setFrameSize(float width, float height) {
    if (!(width > 0 && height > 0 && std::isfinite(width) && std::isfinite(height))) {
        log("GLViewImpl::setFrameSize: the size must be positive and finite; %g x %g is refused", width, height);
        return;
    }
    // As at start-up: a frame that does not fit the screen at the present zoom is cut down to
    // what fits, its shape kept.
    const Size area = reachableArea();
    const double zoom = _frameZoomFactor;
    const double fit = std::min(area.width / (width * zoom), area.height / (height * zoom));
    if (fit < 1) {
        const float askedWidth = width, askedHeight = height;
        width = static_cast<float>(std::max(1.0, std::floor(width * fit)));
        height = static_cast<float>(std::max(1.0, std::floor(height * fit)));
        log("GLViewImpl::setFrameSize: the frame %0.0f x %0.0f does not fit the screen at %g; it is cut to %0.0f x %0.0f",
            askedWidth, askedHeight, _frameZoomFactor, width, height);
    }
    // And a side that would show less than kSmallestArea pixels of the game is raised to it: the
    // frame's side, or under a show-all design the sides the design's shorter one needs.
    const float least = static_cast<float>(std::ceil(kSmallestArea / zoom));
    const Size shown = shownGame(Size(width, height));
    if (shown.width < least || shown.height < least) {
        const float askedWidth = width, askedHeight = height;
        Size needed(least, least);
        const Size design = shownGame(Size(1, 1));  // the design's shape, or 1 x 1 without one
        if (design.width != 1 || design.height != 1) {
            const float scale = least / std::min(design.width, design.height);
            needed = Size(std::ceil(design.width * scale), std::ceil(design.height * scale));
        }
        width = std::max(width, needed.width);
        height = std::max(height, needed.height);
        log("GLViewImpl::setFrameSize: the frame %g x %g at %g would show less than %d x %d pixels of the game; it "
            "is raised to %0.0f x %0.0f",
            askedWidth, askedHeight, _frameZoomFactor, kSmallestArea, kSmallestArea, width, height);
    }
    GLView::setFrameSize(width, height);
    applyWidgetSize();
    if (_frameChanged) _frameChanged();
}

Size GLViewImpl::shownGame(const Size& frame) const {
    const Size& design = getDesignResolutionSize();
    if (getResolutionPolicy() != ResolutionPolicy::SHOW_ALL || !(design.width > 0 && design.height > 0))
        return frame;
    const float scale = std::min(frame.width / design.width, frame.height / design.height);
    return Size(design.width * scale, design.height * scale);
}

float GLViewImpl::frameBufferScale() const {
    SurfaceWindow* surface = _surface->surface;
    // The engine's GL work happens with the view's context current (makeContextCurrent).
    if (!surface || !surface->context || !hasGLContext()) return 0;
    return static_cast<float>(_frameZoomFactor * surface->devicePixelRatio());
}

bool GLViewImpl::hostSurface() {
    if (_surface->surface || !headless() || !hasGLContext()) return false;
    if (!_hostKnown) {
        auto current = viewGLCalls().currentViewport;
        _hostKnown = current && current(_hostViewport);
    }
    return _hostKnown;
}

void GLViewImpl::setViewPortInPoints(float x, float y, float w, float h) {
    GLView::setViewPortInPoints(x, y, w, h);
    applyViewport();
}

void GLViewImpl::applyViewport() {
    const Rect& r = _currentViewport;
    // Without a window, the frame (whatever its zoom) is spread over the host's surface, each
    // frame, as a window's view sets its viewport whatever a script's gl calls left between frames.
    if (hostSurface()) {
        if (!(_screenSize.width > 0 && _screenSize.height > 0)) return;
        const double sx = _hostViewport[2] / double(_screenSize.width);
        const double sy = _hostViewport[3] / double(_screenSize.height);
        const auto pixel = [](double v) {
            return static_cast<int>(std::lround(std::clamp(v, -1e7, 1e7)));
        };
        if (auto viewport = viewGLCalls().viewport)
            viewport(_hostViewport[0] + pixel(r.origin.x * sx), _hostViewport[1] + pixel(r.origin.y * sy),
                     std::max(0, pixel(r.size.width * sx)), std::max(0, pixel(r.size.height * sy)));
        return;
    }
    const float scale = frameBufferScale();
    if (scale <= 0) return;
    if (auto viewport = viewGLCalls().viewport)
        viewport(static_cast<int>(std::lround(r.origin.x * scale)), static_cast<int>(std::lround(r.origin.y * scale)),
                 static_cast<int>(std::lround(r.size.width * scale)), static_cast<int>(std::lround(r.size.height * scale)));
}

void GLViewImpl::setScissorInPoints(float x, float y, float w, float h) {
    GLView::setScissorInPoints(x, y, w, h);
    const float scale = frameBufferScale();
    if (scale <= 0) return;
    const float left = (x * _scaleX + _viewPortRect.origin.x) * scale;
    const float bottom = (y * _scaleY + _viewPortRect.origin.y) * scale;
    if (auto scissor = viewGLCalls().scissor)
        scissor(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(bottom)),
                static_cast<int>(std::lround(w * _scaleX * scale)), static_cast<int>(std::lround(h * _scaleY * scale)));
}

void GLViewImpl::onContextReady(bool glewReady) { _openGLReady = glewReady; }

bool GLViewImpl::isOpenGLReady() { return _openGLReady && _surface->surface && _surface->surface->context; }

bool GLViewImpl::makeContextCurrent() {
    if (headless()) {
        if (!hasGLContext()) return false;
        // As a window's view binds its whole frame: the viewport the view last set holds again,
        // whatever a script's gl calls left (a capture read the script's viewport of no pixels).
        if (hostSurface()) applyViewport();
        return true;
    }
    SurfaceWindow* surface = _surface->surface;
    if (!surface || !surface->context || !surface->context->makeCurrent(surface)) return false;
    // A target a script began and never ended is not where the window's frame goes.
    const qreal ratio = surface->devicePixelRatio();
    if (auto bindWindow = viewGLCalls().bindWindow)
        bindWindow(static_cast<int>(surface->width() * ratio), static_cast<int>(surface->height() * ratio));
    return true;
}

void GLViewImpl::swapBuffers() {
    SurfaceWindow* surface = _surface->surface;
    if (!surface || !surface->context || !surface->isExposed()) return;
    // The frame was drawn with the context current (makeContextCurrent came first).
    surface->context->swapBuffers(surface);
    surface->shown = true;
}

void GLViewImpl::pollEvents() {
    if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void GLViewImpl::end() {
    GLView::end();
    if (_surface->window) _surface->window->close();
}

void GLViewImpl::setCursorVisible(bool visible) {
    GLView::setCursorVisible(visible);
    if (_surface->surface) _surface->surface->setCursor(visible ? Qt::ArrowCursor : Qt::BlankCursor);
}

void GLViewImpl::onWindowClosed() { _closed = true; }

void GLViewImpl::onMouse(int kind, int button, float x, float y, float scrollX, float scrollY, double time) {
    // A touch handler may give the director another view and so drop this one.
    retain();
    setTouchEventTime(time);
    intptr_t id = 0;
    const bool left = button == static_cast<int>(EventMouse::MouseButton::BUTTON_LEFT);
    EventMouse::MouseEventType type = EventMouse::MouseEventType::MOUSE_MOVE;
    switch (kind) {
    case kMouseDown:
        type = EventMouse::MouseEventType::MOUSE_DOWN;
        if (left) {
            _leftButtonDown = true;
            handleTouchesBegin(1, &id, &x, &y);
        }
        break;
    case kMouseUp:
        type = EventMouse::MouseEventType::MOUSE_UP;
        if (left && _leftButtonDown) {
            _leftButtonDown = false;
            handleTouchesEnd(1, &id, &x, &y);
        }
        break;
    case kMouseMove:
        if (_leftButtonDown) handleTouchesMove(1, &id, &x, &y);
        break;
    case kMouseScroll:
        type = EventMouse::MouseEventType::MOUSE_SCROLL;
        break;
    }
    auto* event = new EventMouse(type);
    event->setCursorPosition(toDesignX(x), toDesignY(y));
    event->setMouseButton(button);
    if (kind == kMouseScroll) event->setScrollData(scrollX, scrollY);
    Stage::get()->getEventDispatcher()->dispatchAndRelease(event);
    setTouchEventTime(0);
    release();
}

void GLViewImpl::setIMEKeyboardState(bool open) {
    GLView::setIMEKeyboardState(open);
    SurfaceWindow* surface = _surface->surface;
    if (!surface) return;
    surface->imeOpen = open;
    // The input method asks again, of the main window that holds the keyboard for the game.
    QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

void GLViewImpl::onTypedKey(int qtKey, const std::string& text) {
    IMEDispatcher* ime = IMEDispatcher::getInstance();
    if (!ime->isAnyDelegateAttachedWithIME()) return;
    switch (qtKey) {
    case Qt::Key_Backspace:
        ime->dispatchDeleteBackward();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        ime->dispatchInsertText("\n", 1);
        return;
    default:
        onText(text);
    }
}

void GLViewImpl::onText(const std::string& text) {
    // Control characters (Escape, Tab, Delete, Ctrl with a letter) are keys, not text.
    std::string printable;
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) printable += c;
    if (!printable.empty()) IMEDispatcher::getInstance()->dispatchInsertText(printable.data(), printable.size());
}

void GLViewImpl::onKey(int qtKey, bool pressed) {
    const Key code = engineKey(qtKey);
    if (code == Key::KEY_NONE) return;
    Stage::get()->getEventDispatcher()->dispatchAndRelease(new EventKeyboard(code, pressed));
}

} // namespace tavik2d
