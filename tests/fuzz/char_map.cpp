// Fuzz target: character-map definitions (property lists naming a picture, the cell size and the
// first character), read by an atlas label and a label that show a text and then another.
#include "engine/2d/Label.h"
#include "engine/2d/LabelAtlas.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    fuzz::writePicture("chars.png", 64, 16);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string path = fuzz::Scratch::get().write("chars.plist", data, size);
    if (LabelAtlas* atlas = LabelAtlas::create("0123 :;", path)) {
        fuzz::showNode(atlas);
        atlas->setString(std::string("\x01\xff 99", 6));
        fuzz::showNode(atlas);
    }
    if (Label* label = Label::createWithCharMap(path)) {
        label->setString("10:42\n7");
        fuzz::showNode(label);
    }
    return 0;
}
