// Textures and the texture cache.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavik2d {

class Texture2D : public Ref {
public:
    TV_CREATE_PLAIN(Texture2D)
};

class TextureCache : public Ref {
public:
    TV_CREATE_PLAIN(TextureCache)
};

} // namespace tavik2d
