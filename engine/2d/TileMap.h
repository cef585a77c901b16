// Tiled maps: the map node, its layers and the parsed map records.
#pragma once

#include "engine/2d/Sprite.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class TMXTilesetInfo : public Ref {
public:
    TV_CREATE_PLAIN(TMXTilesetInfo)
};

class TMXLayerInfo : public Ref {
public:
    TV_CREATE_PLAIN(TMXLayerInfo)
};

class TMXObjectGroup : public Ref {
public:
    TV_CREATE_PLAIN(TMXObjectGroup)
};

class TMXMapInfo : public Ref {
public:
    TV_CREATE_PLAIN(TMXMapInfo)
};

class TMXLayer : public SpriteBatchNode {
public:
    TV_CREATE_FUNC(TMXLayer)
};

class TMXTiledMap : public Node {
public:
    TV_CREATE_FUNC(TMXTiledMap)
};

} // namespace tavik2d
