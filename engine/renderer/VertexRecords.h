// Vertex records: texture coordinates, the textured coloured 3D vertex and a mesh's vertex attribute.
#pragma once

#include "engine/base/Color.h"
#include "engine/base/Vec.h"

namespace tavik2d {

struct Tex2F {
    float u = 0;
    float v = 0;
};

struct V3F_C4B_T2F {
    Vec3 vertices;
    Color4B colors;
    Tex2F texCoords;
};

// A textured quad's corners: top left, bottom left, top right, bottom right.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F tl;
    V3F_C4B_T2F bl;
    V3F_C4B_T2F tr;
    V3F_C4B_T2F br;
};

// One attribute of a mesh's vertex layout: component count, GL component type, the engine's
// attribute slot and the attribute's size in bytes.
struct MeshVertexAttrib {
    int size = 0;
    unsigned int type = 0;
    int vertexAttrib = 0;
    int attribSizeBytes = 0;
};

} // namespace tavik2d
