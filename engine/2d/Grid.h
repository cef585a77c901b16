// Vertex and tile grids that grid actions deform.
#pragma once

#include "engine/base/CreateFunc.h"
#include "engine/base/Ref.h"

namespace tavik2d {

class GridBase : public Ref {
public:
};

class Grid3D : public GridBase {
public:
    TV_CREATE_PLAIN(Grid3D)
};

class TiledGrid3D : public GridBase {
public:
    TV_CREATE_PLAIN(TiledGrid3D)
};

} // namespace tavik2d
