// Whether GL calls can be made now: a current context with its entry points loaded.
#pragma once

namespace tavik2d {

// True when this thread has a current GL context and GLEW has loaded the shader entry points.
// Everything that would call GL checks this first; without a context (headless runs, tests) the
// engine keeps its state and makes the calls once a context exists.
bool hasGLContext();

// Loads GL's entry points for the context current on this thread; false (with the reason in
// `error`) when they cannot be loaded.
bool loadGLFunctions(const char** error);

// The largest side in pixels of a texture GL takes, as the context whose entry points were loaded
// last told it; 16384 until then. Pictures with a larger side are refused before they are
// decoded, on any thread.
int largestTextureSide();

// The current context as an opaque identity (null without one): GL names made in one context
// mean nothing in another, so holders of names compare it before reusing them. Two contexts never
// share an identity, though the system may make a new context at the address of one that ended
// (the owner says so with endGLContext).
const void* currentGLContext();

// The owner of a context tells, before it destroys the context, the identity currentGLContext
// gave while the context was current: names held for it are void from then on, and a context
// made later at its address is another one.
void endGLContext(const void* identity);

// Holds the current context for the pin's life on this thread: the checks above answer from
// the pin instead of asking GL. Pin only around code that makes no other context current (a
// frame's drawing); pins nest.
class GLContextPin {
public:
    GLContextPin();
    ~GLContextPin();
    GLContextPin(const GLContextPin&) = delete;
    GLContextPin& operator=(const GLContextPin&) = delete;
};

} // namespace tavik2d
