// Drawing and effect nodes: draw node, clipping, motion streak, progress timer, render texture.
#pragma once

#include "engine/2d/ClippingNode.h"
#include "engine/2d/ClippingRectangleNode.h"
#include "engine/2d/DrawNode.h"
#include "engine/2d/MotionStreak.h"
#include "engine/2d/Node.h"
#include "engine/2d/ProgressTimer.h"
#include "engine/2d/RenderTexture.h"
#include "engine/base/CreateFunc.h"

