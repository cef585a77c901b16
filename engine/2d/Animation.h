// Frame animations and their cache.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavik2d {

class AnimationFrame : public Ref {
public:
    TV_CREATE_PLAIN(AnimationFrame)
};

class Animation : public Ref {
public:
    TV_CREATE_PLAIN(Animation)
};

class AnimationCache : public Ref {
public:
};

} // namespace tavik2d
