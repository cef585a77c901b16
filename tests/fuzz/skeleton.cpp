// Fuzz target: skeleton files (with a fixed atlas), read into a skeleton node whose skins and
// animations are set, queued, mixed and played.
#include "tests/fuzz/SkeletonFuzz.h"

namespace {

// Regions of the names the seeds use, on a page of known size whose image is missing.
const char* const kAtlas = "\npage.png\nsize: 64, 64\nfilter: Linear, Linear\n"
                           "arm\n  xy: 0, 0\n  size: 40, 8\nbody\n  xy: 0, 16\n  size: 16, 16\n"
                           "flag\n  rotate: true\n  xy: 24, 16\n  size: 16, 8\nwhite\n  xy: 40, 16\n  size: 16, 16\n"
                           "hat\n  xy: 0, 40\n  size: 16, 16\n  orig: 32, 16\n  offset: 16, 0\n";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    fuzz::Scratch::get().write("skeleton.atlas", kAtlas);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::Scratch::get().write("skeleton.json", data, size);
    fuzz::playSkeleton(path, fuzz::Scratch::get().folder() + "/skeleton.atlas", fuzz::text(data, size));
    return 0;
}
