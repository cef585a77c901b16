// Fuzz target: properties files (materials and the like): parsed, walked namespace by namespace
// with every value read in each form, and made into a material.
#include "engine/platform/Properties.h"
#include "engine/renderer/Material.h"
#include "tests/fuzz/FuzzSupport.h"

#include <memory>

using namespace tavik2d;

namespace {

// Depth-first: a namespace's own properties are read before its children are entered. The root
// starts at depth 0, so depths 0 to 64 are read and anything nested deeper is skipped. The null
// check also covers input that gave no root.
void walk(Properties* properties, int depth) {
    if (!properties || depth > 64) return;
    properties->getNamespace();
    properties->getId();
    for (const char* name = properties->getNextProperty(); name; name = properties->getNextProperty()) {
        properties->getString();
        properties->getType(name);
        Mat4 m;
        // The same value is read in every form whatever its type, so conversions that do not match
        // the text run too.
        properties->getMat4(name, &m);
        Vec2 v2;
        properties->getVec2(name, &v2);
        Vec3 v3;
        properties->getVec3(name, &v3);
        properties->getColor(name, &v3);
        Vec4 v4;
        properties->getVec4(name, &v4);
        properties->getColor(name, &v4);
        Quaternion q;
        properties->getQuaternionFromAxisAngle(name, &q);
        properties->getInt(name);
        properties->getFloat(name);
        properties->getLong(name);
        properties->getBool(name);
        std::string path;
        properties->getPath(name, &path);
    }
    // Both loops advance a position kept inside the object, so it is reset between them.
    properties->rewind();
    while (Properties* child = properties->getNextNamespace()) walk(child, depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    // Declared after the pool, so the tree is destroyed before the pool is.
    std::unique_ptr<Properties> root(Properties::createFromString(fuzz::text(data, size), "fuzz.material"));
    walk(root.get(), 0);
    if (root) {
        // Either the root itself or a namespace found under it; root keeps ownership in both
        // cases.
        Properties* material = std::string(root->getNamespace()) == "material"
                                   ? root.get()
                                   : root->getNamespace("material", true, false);
        if (material) Material::createWithProperties(material);
    }
    return 0;
}
