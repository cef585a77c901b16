// Sprites, sprite batches and sprite frames.
#pragma once

#include "engine/2d/Node.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class Sprite : public Node {
public:
    TV_CREATE_FUNC(Sprite)
};

class SpriteBatchNode : public Node {
public:
    TV_CREATE_FUNC(SpriteBatchNode)
};

class SpriteFrame : public Ref {
public:
    TV_CREATE_PLAIN(SpriteFrame)
};

class SpriteFrameCache : public Ref {
public:
};

} // namespace tavik2d
