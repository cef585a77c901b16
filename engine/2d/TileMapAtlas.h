// The tile map atlas: a map of tiles read from an image, each tile a colour.
#pragma once

#include "engine/2d/AtlasNode.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class TileMapAtlas : public AtlasNode {
public:
    TV_CREATE_FUNC(TileMapAtlas)
};

} // namespace tavik2d
