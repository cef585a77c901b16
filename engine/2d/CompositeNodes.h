// Nodes that arrange other nodes: parallax and protected-children nodes, and the grid host.
#pragma once

#include "engine/2d/Node.h"
#include "engine/2d/ParallaxNode.h"
#include "engine/2d/ProtectedNode.h"
#include "engine/2d/NodeGrid.h"
