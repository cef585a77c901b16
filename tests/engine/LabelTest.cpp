// Labels and their layout, atlas labels, text textures, and render textures read back and saved.
#include "engine/2d/AtlasNode.h"
#include "engine/2d/Label.h"
#include "engine/2d/LabelAtlas.h"
#include "engine/2d/RenderTexture.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "tests/engine/NodeTestSupport.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace tavik2d;

namespace {

// Without the environment variable the path is relative to the working directory, so the tests
// must then run from the source root. The path is not checked, which lets tests name files that do
// not exist.
std::string fixture(const std::string& name) {
    const char* root = std::getenv("SIM_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/lua/fixtures/sprites/" + name;
}

using Labels = nodetest::EngineTest;

// An absolute path to an installed font: the tests that load it stop at their null check where it
// is absent.
const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace

TEST_F(Labels, SystemFontTextIsLaidOutWithTheInstalledFontsMetrics) {
    // 10 pt of the installed substitute: one line is the font's line height.
    const float line = Label::createWithSystemFont("x", "Arial", 10)->getContentSize().height;
    // Only a range is given, as the exact height belongs to the installed font; the cases below
    // compare with the measured value instead.
    EXPECT_GT(line, 10);
    EXPECT_LT(line, 15);
    struct Case {
        const char* text;
        // Zero means no limit in that direction: the label then takes its size from the text.
        float width, height;  // the dimensions
        int lines;
    } cases[] = {
        {"", 0, 0, 0},
        {"h\xC3\xA9llo", 0, 0, 1},
        {"ab\nabcd", 0, 0, 2},
        {"aaa bbb ccc", 30, 0, 3},       // wrapped at the spaces
        {"aaaaaaaaaaaaaaaa", 30, 0, 4},  // a word wider than the limit is cut
        {"short", 100, 50, 1},
    };
    // The same label size rule is checked for every text, with `line` as the unit of height.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Label* label = Label::createWithSystemFont(c.text, "Arial", 10, Size(c.width, c.height));
        EXPECT_EQ(label->getStringNumLines(), c.lines);
        const Size size = label->getContentSize();
        // A given height wins over the lines, so \"short\" is 50 high with one line; otherwise
        // three wrapped lines are 3 * line, and an empty text with no lines is 0 high.
        EXPECT_FLOAT_EQ(size.height, c.height > 0 ? c.height : line * static_cast<float>(c.lines));
        // Without a width limit the width depends on the font's glyphs, so there is no fixed
        // number to compare with.
        if (c.width > 0) {
            EXPECT_FLOAT_EQ(size.width, c.width);
        }
    }
    EXPECT_GT(Label::createWithSystemFont("WWW", "Arial", 10)->getContentSize().width,
              Label::createWithSystemFont("iii", "Arial", 10)->getContentSize().width)
        << "proportional advances";
    Label* label = Label::createWithSystemFont("abc", "Arial", 10);
    EXPECT_EQ(label->getStringLength(), 3);
    label->setString("a\xF0\x9F\x98\x80");  // one character outside the basic plane
    // The letter is one unit and the four-byte character is a surrogate pair of two, so 1 + 2 = 3.
    EXPECT_EQ(label->getStringLength(), 3) << "counted in UTF-16 units";
    label->setDimensions(0, 50);
    // Changes the width alone; the height of 50 set just before must survive.
    label->setWidth(100);
    EXPECT_EQ(label->getDimensions(), Size(100, 50));
    // The smaller limit comes last on purpose of the check: a width set through the dimensions is
    // not overruled by a later maximum.
    label->setMaxLineWidth(10);
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 100) << "the dimension width wins";
    EXPECT_EQ(label->getLetter(0), nullptr) << "system fonts have no letter sprites";
    label->setAlignment(TextHAlignment::RIGHT);
    // The call above passes only a horizontal alignment, and the vertical one then reads as top;
    // setting the vertical one next must leave the horizontal one as it is.
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);
    label->setVerticalAlignment(TextVAlignment::BOTTOM);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
}

TEST_F(Labels, BitmapFontsAndCharacterMapsMeasureWithTheirOwnMetrics) {
    Label* bm = Label::createWithBMFont(fixture("font.fnt"), "AB A");
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->getLabelType(), Label::LabelType::BMFONT);
    // The advances of A, B, the space and A are 10, 12, 5 and 10, together 37, and a single line
    // is 20 high.
    EXPECT_EQ(bm->getContentSize(), Size(10 + 12 + 5 + 10, 20));
    bm->setAdditionalKerning(1);
    // Four characters have three gaps, so 37 + 3 * 1 = 40.
    EXPECT_EQ(bm->getContentSize().width, 40) << "between the letters, not after the last";
    bm->setLineHeight(30);
    EXPECT_EQ(bm->getContentSize().height, 30);

    // Letters are sprites of their glyph, placed on the glyph's box; a new text drops them.
    Sprite* b = bm->getLetter(1);
    // Everything below dereferences the sprite, so a null must end the test here.
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getParent(), bm);
    EXPECT_EQ(b->getContentSize(), Size(12, 16));
    EXPECT_EQ(b->getTextureRect(), Rect(10, 0, 12, 16));
    // B starts after A's advance of 10 and the kerning of 1, and half its width of 12 is added for
    // the centre: 17. Its top lies on the top of the 30 high line, so the centre is half of 16
    // below it: 22.
    EXPECT_EQ(b->getPosition(), Vec2(11 + 6, 30 - 8));
    // Asking again returns the same sprite and does not create a second child for the letter.
    EXPECT_EQ(bm->getLetter(1), b);
    // \"AB A\" has the indices 0 to 3, so 4 is just past the end.
    EXPECT_EQ(bm->getLetter(4), nullptr);
    bm->setString("A");
    // The letter sprites belong to the old text, so `b` must not be used after setString.
    EXPECT_EQ(bm->getChildrenCount(), 0);

    Label* map = Label::createWithCharMap(fixture("sheet.png"), 8, 16, '0');
    ASSERT_NE(map, nullptr);
    map->setString("123\n4");
    // The longest line has three tiles of 8 and there are two lines of 16: 24 x 32.
    EXPECT_EQ(map->getContentSize(), Size(24, 32));
    EXPECT_NE(Label::createWithCharMap(fixture("digits.plist")), nullptr);

    // Stays open to the end of the test, so that the last check can search what the failures below
    // have logged.
    LogCapture log;
    EXPECT_EQ(Label::createWithBMFont(fixture("missing.fnt"), "x"), nullptr);
    EXPECT_EQ(Label::createWithBMFont(fixture("sheet.plist"), "x"), nullptr) << "no .fnt text";
    // A tile width of zero is refused, since no tiles could be cut with it.
    EXPECT_EQ(Label::createWithCharMap(fixture("sheet.png"), 0, 16, 0), nullptr);
    // The cast picks the overload that takes a texture; a bare nullptr does not name a type.
    EXPECT_EQ(Label::createWithCharMap(static_cast<Texture2D*>(nullptr), 8, 16, 0), nullptr);
    EXPECT_EQ(Label::createWithTTF("x", fixture("missing.ttf"), 12), nullptr);
    EXPECT_EQ(Label::createWithTTF("x", fixture("font.fnt"), 12), nullptr) << "no font FreeType reads";
    Label* ttf = Label::createWithTTF("ab", kDejaVu, 20);
    ASSERT_NE(ttf, nullptr);
    EXPECT_GT(ttf->getContentSize().width, 15);
    EXPECT_GT(ttf->getContentSize().height, 20);
    TTFConfig missing;
    // A configuration left at its defaults names no font file, so it is refused, and the label
    // keeps the size of 20 it was made with.
    EXPECT_FALSE(ttf->setTTFConfig(missing));
    EXPECT_EQ(ttf->getTTFConfig().fontSize, 20) << "a failed configuration changes nothing";
    TTFConfig huge;
    huge.fontFilePath = kDejaVu;
    huge.fontSize = 100000;
    // The font itself is good here; it is the size that cannot be drawn, and the log says so.
    EXPECT_FALSE(ttf->setTTFConfig(huge));
    EXPECT_TRUE(log.contains("cannot be drawn")) << log.text();
}

TEST_F(Labels, MalformedTextShowsNothingAndIsKept) {
    Label* label = Label::createWithTTF("ok", kDejaVu, 20);
    ASSERT_NE(label, nullptr);
    LogCapture log;
    // The byte 0xFF occurs nowhere in valid UTF-8, so the text as a whole cannot be decoded.
    label->setString("bad \xFF text");
    EXPECT_TRUE(log.contains("no valid UTF-8")) << log.text();
    EXPECT_EQ(label->getString(), "bad \xFF text");
    // The string is kept for the getter, but the layout is emptied and no readable part of the
    // text is shown.
    EXPECT_EQ(label->getStringNumLines(), 0);
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    // Four units before the stray byte, one for it and five after it make 10.
    EXPECT_EQ(label->getStringLength(), 10) << "a stray byte counts as one unit";
    // The failure does not stick: the next valid text is laid out as usual.
    label->setString("good");
    EXPECT_EQ(label->getStringNumLines(), 1);
}

TEST_F(Labels, TextTexturesHoldTheirTextsPixels) {
    // Premultiplied RGBA: the ink's alpha and its colour channels together.
    auto inkOf = [](Texture2D* texture, int channel) {
        int count = 0;
        const auto& pixels = texture->getPixels();
        // Steps over whole pixels of four bytes, with `channel` 0 for red up to 3 for alpha.
        // Values above 128 count as ink, which leaves out the faint edges of the glyphs.
        for (size_t i = 0; i + 3 < pixels.size(); i += 4) count += pixels[i + static_cast<size_t>(channel)] > 128;
        return count;
    };
    Texture2D plain;
    ASSERT_TRUE(plain.initWithString("Hi", "Arial", 30));
    EXPECT_EQ(plain.getPixelFormat(), Texture2D::PixelFormat::RGBA8888);
    EXPECT_TRUE(plain.hasPremultipliedAlpha());
    EXPECT_GT(plain.getPixelsWide(), 20);
    EXPECT_GT(plain.getPixelsHigh(), 30);
    const int ink = inkOf(&plain, 3);
    EXPECT_GT(ink, 100);
    // In premultiplied white each colour byte equals the alpha, so both channels must pass the
    // threshold in the same number of pixels.
    EXPECT_EQ(inkOf(&plain, 0), ink) << "white text";

    FontDefinition definition;
    definition.fontName = "Arial";
    definition.fontSize = 30;
    definition.fontFillColor = Color3B::BLUE;
    definition.stroke.strokeEnabled = true;
    definition.stroke.strokeColor = Color3B::RED;
    definition.stroke.strokeSize = 3;
    Texture2D stroked;
    ASSERT_TRUE(stroked.initWithString("Hi", definition));
    // A stroke of 3 is added on the left and on the right, hence 6 pixels in width.
    EXPECT_EQ(stroked.getPixelsWide(), plain.getPixelsWide() + 6) << "grown by the stroke";
    // Pure blue has no red in it, so whatever is counted in channel 0 can come from the stroke
    // alone.
    EXPECT_GT(inkOf(&stroked, 0), 100) << "a red stroke";
    // The stroke in turn has no blue, so this counts the fill, measured against the ink of the
    // same text without a stroke.
    EXPECT_GT(inkOf(&stroked, 2), ink / 2) << "around blue text";

    Texture2D boxed;
    ASSERT_TRUE(boxed.initWithString("Hi", "Arial", 30, Size(200, 60), 2, 1));
    EXPECT_EQ(boxed.getContentSize(), Size(200, 60));
    // Right-aligned: no ink in the left half.
    int leftInk = 0;
    // Reads the alpha byte of each pixel in the left 100 of 200 columns, at (y * 200 + x) * 4 + 3.
    // Any value above zero counts here, so even a faint edge would be noticed.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) leftInk += boxed.getPixels()[static_cast<size_t>((y * 200 + x) * 4 + 3)] > 0;
    EXPECT_EQ(leftInk, 0);

    LogCapture log;
    Texture2D bad;
    EXPECT_FALSE(bad.initWithString("", "Arial", 30));
    // 0xC3 opens a sequence of two bytes and the second is absent, so this is no valid text.
    EXPECT_FALSE(bad.initWithString("\xC3", "Arial", 30));
    // 100000 x 100000 pixels of 4 bytes would be 40 billion bytes, more than 32 bits can count, so
    // the size must be refused before memory is taken.
    EXPECT_FALSE(bad.initWithString("x", "Arial", 30, Size(100000, 100000)));
    EXPECT_FALSE(bad.initWithString("x", "Arial", 100000));
    // None of the four failures may leave a size behind.
    EXPECT_EQ(bad.getPixelsWide(), 0);
}

TEST_F(Labels, EffectsAreKeptUntilDisabled) {
    Label* label = Label::create();
    label->enableShadow();
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowOffset(), Size(2, -2));
    EXPECT_EQ(label->getShadowColor(), Color4B::BLACK);
    label->enableOutline(Color4B::RED, 3);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    // The shadow is switched apart from the outline, so removing it must leave the outline and its
    // size of 3.
    label->disableEffect(LabelEffect::SHADOW);
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_EQ(label->getOutlineSize(), 3);
    label->enableGlow(Color4B::GREEN);
    // Without an argument the call clears the effect type, whichever effect was set last.
    label->disableEffect();
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
}

TEST_F(Labels, AtlasLabelsAreOneTilePerByte) {
    LabelAtlas* atlas = LabelAtlas::create("123", fixture("sheet.png"), 8, 16, '0');
    ASSERT_NE(atlas, nullptr);
    // Three bytes make three tiles of 8 x 16 side by side.
    EXPECT_EQ(atlas->getContentSize(), Size(24, 16));
    EXPECT_EQ(atlas->getQuadsToDraw(), 3);
    EXPECT_EQ(atlas->getItemsPerRow(), 8);
    EXPECT_EQ(atlas->getItemsPerColumn(), 2);
    atlas->setString("12345");
    // A longer text must widen the node as well: 5 * 8 = 40.
    EXPECT_EQ(atlas->getContentSize(), Size(40, 16));

    LabelAtlas* fromFile = LabelAtlas::create("99", fixture("digits.plist"));
    ASSERT_NE(fromFile, nullptr);
    // The first character and the tile size come from the definition file here, as the call names
    // neither; two tiles then give 16 x 16.
    EXPECT_EQ(fromFile->getMapStartChar(), '0');
    EXPECT_EQ(fromFile->getContentSize(), Size(16, 16));

    LogCapture log;
    EXPECT_EQ(LabelAtlas::create("1", fixture("sheet.plist")), nullptr) << "no version 1 definition";
    // A tile width of zero is refused, as it is for the character map of a label.
    EXPECT_EQ(AtlasNode::create(fixture("sheet.png"), 0, 8, 1), nullptr);
    // Creation without a text still returns a node, an empty one, so its size can be read
    // directly.
    EXPECT_EQ(LabelAtlas::create()->getContentSize(), Size(0, 0));
}

TEST_F(Labels, RenderTexturesHoldTheirClearColourAndSaveIt) {
    TempFolder folder;
    FileUtils* files = FileUtils::getInstance();
    // FileUtils is one shared instance, so the path is remembered here and put back at the end;
    // otherwise later tests would write into this test's folder.
    const std::string writable = files->getWritablePath();
    files->setWritablePath(folder.path("") );

    RenderTexture* rt = RenderTexture::create(4, 2);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->getTexture()->getPixelsWide(), 4);
    ASSERT_NE(rt->getSprite(), nullptr);
    EXPECT_TRUE(rt->getSprite()->isFlippedY());
    EXPECT_EQ(rt->getSprite()->getTexture(), rt->getTexture());

    // Drawing stays open until end(), which comes before the pixels are read back below.
    rt->beginWithClear(1, 0, 0, 1);
    EXPECT_TRUE(rt->isDrawing());
    rt->end();
    Image* image = rt->newImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 4);
    // The first pixel carries the clear colour: 1 becomes 255 in the red byte and again in the
    // alpha byte.
    EXPECT_EQ(image->getData()[0], 255);
    EXPECT_EQ(image->getData()[3], 255);

    std::string called;
    EXPECT_TRUE(rt->saveToFile("shot.png", true, [&](RenderTexture*, const std::string& path) { called = path; }));
    // The callback has run by the time saveToFile returns, and it receives the full path under the
    // writable folder, not the short name passed in.
    EXPECT_EQ(called, folder.path("shot.png"));
    Image back;
    ASSERT_TRUE(back.initWithImageFile(folder.path("shot.png")));
    EXPECT_TRUE(back.hasAlpha());
    EXPECT_EQ(back.getData()[0], 255);
    EXPECT_TRUE(rt->saveToFile("shot.jpg", Image::Format::JPG));
    // Loading into the same Image replaces what it held, so the alpha of the PNG before must not
    // linger.
    ASSERT_TRUE(back.initWithImageFile(folder.path("shot.jpg")));
    EXPECT_FALSE(back.hasAlpha());
    rt->clear(0, 0, 1, 0.5f);
    EXPECT_TRUE(rt->saveToFile("rgb.png", false));
    ASSERT_TRUE(back.initWithImageFile(folder.path("rgb.png")));
    EXPECT_FALSE(back.hasAlpha());
    // Alpha is dropped on saving, and the blue is stored in full as 255, not dimmed by the alpha
    // of 0.5.
    EXPECT_EQ(back.getData()[2], 255);

    LogCapture log;
    // The requested format decides here: TGA is refused although the name ends in .png.
    EXPECT_FALSE(rt->saveToFile("x.png", Image::Format::TGA));
    EXPECT_FALSE(rt->saveToFile("x.bmp"));
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    // A side of zero and a side that is too large both give null, and no half-made object.
    EXPECT_EQ(RenderTexture::create(20000, 10), nullptr);
    files->setWritablePath(writable);
}
