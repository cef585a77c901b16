// Fuzz target: sky boxes' face pictures (PNG or JPEG files): the input is one face beside five
// good ones, then all six, made into a cube texture and a sky box that is shown.
#include "engine/2d/Skybox.h"
#include "engine/renderer/TextureCube.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

namespace {

std::string goodFace;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    goodFace = fuzz::writePicture("face.png", 16, 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string face = fuzz::Scratch::get().write("input.png", data, size);
    for (int inputs = 1; inputs <= 6; inputs += 5) {
        std::string faces[6];
        for (int i = 0; i < 6; ++i) faces[i] = i < inputs ? face : goodFace;
        if (TextureCube* cube = TextureCube::create(faces[0], faces[1], faces[2], faces[3], faces[4], faces[5])) {
            cube->reloadTexture();
            if (Skybox* sky = Skybox::create()) {
                sky->setTexture(cube);
                fuzz::showNode(sky);
            }
        }
        fuzz::showNode(Skybox::create(faces[5], faces[4], faces[3], faces[2], faces[1], faces[0]));
    }
    return 0;
}
