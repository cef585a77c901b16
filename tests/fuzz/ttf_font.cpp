// Fuzz target: TrueType font files, rasterised by labels at a few sizes (plain, outlined, from the
// classic glyph set and as a distance field) that lay out and show a text of several lines.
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
    const std::string path = fuzz::Scratch::get().write("font.ttf", data, size);
    const std::string text = "Hi A\nHiHi \xc5\x9d\xe6\x97\xa5 HA";
    if (Label* label = Label::createWithTTF(text, path, 24, Size(80, 0), TextHAlignment::CENTER)) {
        label->getContentSize();
        label->getStringNumLines();
        fuzz::showNode(label);
    }
    TTFConfig config;
    config.fontFilePath = path;
    config.fontSize = 13;
    config.outlineSize = 2;
    fuzz::showNode(Label::createWithTTF(config, text, TextHAlignment::RIGHT, 50));
    config.outlineSize = 0;
    config.glyphs = 1;
    config.distanceFieldEnabled = true;
    fuzz::showNode(Label::createWithTTF(config, text));
    return 0;
}
