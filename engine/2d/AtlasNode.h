// Nodes drawn from a texture atlas: the atlas node, tile map atlas and atlas label.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class AtlasNode : public Node {
public:
    TV_CREATE_FUNC(AtlasNode)
};

class LabelAtlas : public AtlasNode {
public:
    TV_CREATE_FUNC(LabelAtlas)
};

} // namespace tavik2d

// Declared after AtlasNode, which it derives from.
#include "engine/2d/TileMapAtlas.h"
