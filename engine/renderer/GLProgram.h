// Shader programs, their cache and per-node program states.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavik2d {

class GLProgram : public Ref {
public:
    TV_CREATE_PLAIN(GLProgram)
};

class GLProgramCache : public Ref {
public:
    TV_CREATE_PLAIN(GLProgramCache)
};

class GLProgramState : public Ref {
public:
};

} // namespace tavik2d
