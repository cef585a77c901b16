// Drawing and effect nodes: draw node, clipping, motion streak, progress timer, render texture.
#pragma once

#include "engine/2d/Node.h"
#include "engine/2d/RenderTexture.h"
#include "engine/base/CreateFunc.h"

namespace tavik2d {

class DrawNode : public Node {
public:
    TV_CREATE_FUNC(DrawNode)
};

class ClippingNode : public Node {
public:
    TV_CREATE_FUNC(ClippingNode)
};

class ClippingRectangleNode : public Node {
public:
    TV_CREATE_FUNC(ClippingRectangleNode)
};

class MotionStreak : public Node {
public:
    TV_CREATE_FUNC(MotionStreak)
};

class ProgressTimer : public Node {
public:
    TV_CREATE_FUNC(ProgressTimer)
};

} // namespace tavik2d
