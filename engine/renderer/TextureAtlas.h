// The texture atlas of batched quads; the stand-in keeps no quads, only the object.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavik2d {

class TextureAtlas : public Ref {
public:
    TV_CREATE_PLAIN(TextureAtlas)
};

} // namespace tavik2d
