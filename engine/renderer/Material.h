// Materials: render states, techniques and passes.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavik2d {

class RenderState : public Ref {
public:
};

class Material : public RenderState {
public:
};

class Technique : public RenderState {
public:
};

class Pass : public RenderState {
public:
};

} // namespace tavik2d
