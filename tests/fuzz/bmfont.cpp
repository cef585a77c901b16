// Fuzz target: bitmap-font (.fnt) files, read by a label that then lays out and shows a text.
#include "engine/2d/Label.h"
#include "tests/fuzz/EngineFuzzSupport.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace tavik2d;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    AutoreleasePool pool;
    const std::string path = fuzz::Scratch::get().write("font.fnt", data, size);
    if (Label* label = Label::createWithBMFont(path, "Hi, \xc5\x9d!\nAgain", TextHAlignment::CENTER, 40)) {
        label->getContentSize();
        label->getStringNumLines();
        fuzz::showNode(label);
    }
    fuzz::showNode(LabelBMFont::create("wrapped text", path, 30));
    return 0;
}
