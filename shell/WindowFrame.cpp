// Asking the window manager for the frame it puts around a window. Kept apart: the X headers'
// macros must not meet Qt's.
#include "shell/WindowFrame.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <vector>

namespace {

// A property of the window as a list of 32-bit values of the type; empty when it has none.
std::vector<unsigned long> listProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        actualType == type && format == 32 && data) {
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + count);
    }
    if (data) XFree(data);
    return values;
}

} // namespace

std::optional<FrameExtents> askWindowManagerFrame(std::chrono::milliseconds patience) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return std::nullopt;
    struct Closing {
        Display* display;
        ~Closing() { XCloseDisplay(display); }
    } closing{display};
    const Window root = DefaultRootWindow(display);
    // A window manager names a window of its own on the root window; without one, windows have no
    // frame.
    if (listProperty(display, root, XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False), XA_WINDOW).empty())
        return FrameExtents{};
    const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    bool takesRequest = false;
    for (unsigned long atom : listProperty(display, root, XInternAtom(display, "_NET_SUPPORTED", False), XA_ATOM))
        takesRequest = takesRequest || atom == request;
    if (!takesRequest) return std::nullopt;

    // A window of a size that cannot change, as the game's window is: a window manager leaves the
    // handles to resize by off such a window's frame.
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 100, 100, 0, 0, 0);
    XSizeHints* hints = XAllocSizeHints();
    if (hints) {
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = 100;
        hints->min_height = hints->max_height = 100;
        XSetWMNormalHints(display, probe, hints);
        XFree(hints);
    }
    XSelectInput(display, probe, PropertyChangeMask);
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = probe;
    message.xclient.message_type = request;
    message.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
    XFlush(display);

    std::optional<FrameExtents> frame;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!frame) {
        while (!frame && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != PropertyNotify || event.xproperty.atom != extents) continue;
            const std::vector<unsigned long> sides = listProperty(display, probe, extents, XA_CARDINAL);
            if (sides.size() == 4)
                frame = FrameExtents{static_cast<int>(sides[0]), static_cast<int>(sides[1]), static_cast<int>(sides[2]),
                                     static_cast<int>(sides[3])};
        }
        if (frame) break;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        poll(&connection, 1, static_cast<int>(left.count()));
    }
    XDestroyWindow(display, probe);
    return frame;
}
