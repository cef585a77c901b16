// The GL view: the surface the engine draws into, with its design resolution.
#pragma once

#include "engine/base/Ref.h"

namespace tavik2d {

class GLView : public Ref {
public:
};

class GLViewImpl : public GLView {
public:
};

} // namespace tavik2d
