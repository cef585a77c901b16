// Whether GL calls can be made now: a current context with its entry points loaded.
#pragma once

namespace tavik2d {

// True when this thread has a current GL context and GLEW has loaded the shader entry points.
// Everything that would call GL checks this first; without a context (headless runs, tests) the
// engine keeps its state and makes the calls once a context exists.
bool hasGLContext();

// The current context as an opaque identity (null without one): GL names made in one context
// mean nothing in another, so holders of names compare it before reusing them.
const void* currentGLContext();

} // namespace tavik2d
