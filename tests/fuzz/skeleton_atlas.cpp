// Fuzz target: atlas files, read with a fixed skeleton file whose regions, meshes and skins take
// their pictures from the atlas, then played and drawn.
#include "tests/fuzz/SkeletonFuzz.h"

namespace {

// Atlas regions are asked for as "body", "arm", "flag" (through the path of "patch") and "hat"
// (through the skin "alt"). The mesh is weighted: its 8 uvs make 4 vertices, and the 20 vertex
// numbers are 5 for each: bone count, bone index, x, y, weight. So 1, 0, -8, -8, 0.5 ties the
// first vertex to bone 0, the root, at half weight.
const char* const kSkeleton = R"({
 "skeleton": {"spine": "3.8.99"},
 "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "length": 40, "rotation": 30}],
 "slots": [{"name": "body", "bone": "root", "attachment": "body"}, {"name": "arm", "bone": "arm", "attachment": "arm"},
           {"name": "patch", "bone": "arm", "attachment": "patch", "blend": "additive"}],
 "skins": [{"name": "default", "attachments": {
   "body": {"body": {"width": 16, "height": 16}},
   "arm": {"arm": {"x": 20, "rotation": 10, "width": 40, "height": 8}},
   "patch": {"patch": {"type": "mesh", "path": "flag", "uvs": [0, 1, 0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2, 2, 3, 0],
                       "vertices": [1, 0, -8, -8, 0.5, 1, 1, -8, 8, 1, 1, 1, 8, 8, 1, 1, 0, 8, -8, 1]}}}},
  {"name": "alt", "attachments": {"body": {"body": {"path": "hat", "width": 32, "height": 16}}}}],
 "animations": {"turn": {"bones": {"arm": {"rotate": [{"time": 0}, {"time": 0.5, "angle": 120}]}}}}
})";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    // Written once, since inputs replace only the atlas; the name must match the path built for
    // playSkeleton.
    fuzz::Scratch::get().write("skeleton.json", kSkeleton);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::Scratch::get().write("skeleton.atlas", data, size);
    fuzz::playSkeleton(fuzz::Scratch::get().folder() + "/skeleton.json", path, kSkeleton);
    return 0;
}
