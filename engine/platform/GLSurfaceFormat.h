// The surface format of the engine's GL windows, from the GL context attributes.
#pragma once

#include <QSurfaceFormat>

namespace tavik2d {

// OpenGL 2.1 in the compatibility profile with the colour, depth and stencil sizes of
// GLView::getGLContextAttrs().
QSurfaceFormat glSurfaceFormat();

} // namespace tavik2d
