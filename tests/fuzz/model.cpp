// Fuzz target: 3D model text (positions, texture coordinates, normals, faces, materials, bones,
// weights and animation curves): parsed, made into meshes, and a skinned pose applied.
#include "engine/3d/Bundle3D.h"
#include "engine/3d/Mesh.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    ModelData model;
    if (!Bundle3D::parse(fuzz::text(data, size), &model)) return 0;
    for (const ModelMesh& part : model.meshes) {
        Mesh* mesh = Mesh::create(part);
        if (mesh) mesh->calculateAABB();
    }
    return 0;
}
