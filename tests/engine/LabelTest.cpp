// Labels and their estimated layout, atlas labels, and render textures read back and saved.
#include "engine/2d/AtlasNode.h"
#include "engine/2d/Label.h"
#include "engine/2d/RenderTexture.h"
#include "engine/2d/Sprite.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture.h"
#include "tests/engine/NodeTestSupport.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace tavik2d;

namespace {

std::string fixture(const std::string& name) {
    const char* root = std::getenv("SIM_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/lua/fixtures/sprites/" + name;
}

using Labels = nodetest::EngineTest;

} // namespace

TEST_F(Labels, SystemFontTextIsLaidOutFromItsFontSize) {
    // 10 pt: 6 per character, 12 per line.
    struct Case {
        const char* text;
        float width, height;  // the dimensions
        Size size;
        int lines;
    } cases[] = {
        {"", 0, 0, Size(0, 0), 0},
        {"héllo", 0, 0, Size(30, 12), 1},
        {"ab\nabcd", 0, 0, Size(24, 24), 2},
        {"aaa bbb ccc", 40, 0, Size(40, 36), 3},       // wrapped at the spaces
        {"aaaaaaaaaa", 30, 0, Size(30, 24), 2},        // a word wider than the limit is cut
        {"short", 100, 50, Size(100, 50), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Label* label = Label::createWithSystemFont(c.text, "Arial", 10, Size(c.width, c.height));
        EXPECT_EQ(label->getContentSize(), c.size);
        EXPECT_EQ(label->getStringNumLines(), c.lines);
    }
    Label* label = Label::createWithSystemFont("abc", "Arial", 10);
    EXPECT_EQ(label->getStringLength(), 3);
    label->setString("a\xF0\x9F\x98\x80");  // one character outside the basic plane
    EXPECT_EQ(label->getStringLength(), 3) << "counted in UTF-16 units";
    label->setDimensions(0, 50);
    label->setWidth(100);
    EXPECT_EQ(label->getDimensions(), Size(100, 50));
    label->setMaxLineWidth(10);
    EXPECT_FLOAT_EQ(label->getMaxLineWidth(), 100) << "the dimension width wins";
    EXPECT_EQ(label->getLetter(0), nullptr) << "system fonts have no letter sprites";
    label->setAlignment(TextHAlignment::RIGHT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);
    label->setVerticalAlignment(TextVAlignment::BOTTOM);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::RIGHT);
}

TEST_F(Labels, BitmapFontsAndCharacterMapsMeasureWithTheirOwnMetrics) {
    Label* bm = Label::createWithBMFont(fixture("font.fnt"), "AB A");
    ASSERT_NE(bm, nullptr);
    EXPECT_EQ(bm->getLabelType(), Label::LabelType::BMFONT);
    EXPECT_EQ(bm->getContentSize(), Size(10 + 12 + 5 + 10, 20));
    bm->setAdditionalKerning(1);
    EXPECT_EQ(bm->getContentSize().width, 41);
    bm->setLineHeight(30);
    EXPECT_EQ(bm->getContentSize().height, 30);

    // Letters are sprites placed where the estimate puts them; a new text drops them.
    Sprite* b = bm->getLetter(1);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getParent(), bm);
    EXPECT_EQ(b->getContentSize(), Size(13, 30));
    EXPECT_EQ(b->getPosition(), Vec2(11 + 6.5f, 15));
    EXPECT_EQ(bm->getLetter(1), b);
    EXPECT_EQ(bm->getLetter(4), nullptr);
    bm->setString("A");
    EXPECT_EQ(bm->getChildrenCount(), 0);

    Label* map = Label::createWithCharMap(fixture("sheet.png"), 8, 16, '0');
    ASSERT_NE(map, nullptr);
    map->setString("123\n4");
    EXPECT_EQ(map->getContentSize(), Size(24, 32));
    EXPECT_NE(Label::createWithCharMap(fixture("digits.plist")), nullptr);

    LogCapture log;
    EXPECT_EQ(Label::createWithBMFont(fixture("missing.fnt"), "x"), nullptr);
    EXPECT_EQ(Label::createWithBMFont(fixture("sheet.plist"), "x"), nullptr) << "no .fnt text";
    EXPECT_EQ(Label::createWithCharMap(fixture("sheet.png"), 0, 16, 0), nullptr);
    EXPECT_EQ(Label::createWithCharMap(static_cast<Texture2D*>(nullptr), 8, 16, 0), nullptr);
    EXPECT_EQ(Label::createWithTTF("x", fixture("missing.ttf"), 12), nullptr);
    Label* ttf = Label::createWithTTF("ab", fixture("font.fnt"), 20);  // any existing file will do
    ASSERT_NE(ttf, nullptr);
    EXPECT_EQ(ttf->getContentSize(), Size(24, 24));
    TTFConfig missing;
    EXPECT_FALSE(ttf->setTTFConfig(missing));
    EXPECT_EQ(ttf->getTTFConfig().fontSize, 20) << "a failed configuration changes nothing";
}

TEST_F(Labels, EffectsAreKeptUntilDisabled) {
    Label* label = Label::create();
    label->enableShadow();
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowOffset(), Size(2, -2));
    EXPECT_EQ(label->getShadowColor(), Color4B::BLACK);
    label->enableOutline(Color4B::RED, 3);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    label->disableEffect(LabelEffect::SHADOW);
    EXPECT_FALSE(label->isShadowEnabled());
    EXPECT_EQ(label->getOutlineSize(), 3);
    label->enableGlow(Color4B::GREEN);
    label->disableEffect();
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::NORMAL);
}

TEST_F(Labels, AtlasLabelsAreOneTilePerByte) {
    LabelAtlas* atlas = LabelAtlas::create("123", fixture("sheet.png"), 8, 16, '0');
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getContentSize(), Size(24, 16));
    EXPECT_EQ(atlas->getQuadsToDraw(), 3);
    EXPECT_EQ(atlas->getItemsPerRow(), 8);
    EXPECT_EQ(atlas->getItemsPerColumn(), 2);
    atlas->setString("12345");
    EXPECT_EQ(atlas->getContentSize(), Size(40, 16));

    LabelAtlas* fromFile = LabelAtlas::create("99", fixture("digits.plist"));
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(fromFile->getMapStartChar(), '0');
    EXPECT_EQ(fromFile->getContentSize(), Size(16, 16));

    LogCapture log;
    EXPECT_EQ(LabelAtlas::create("1", fixture("sheet.plist")), nullptr) << "no version 1 definition";
    EXPECT_EQ(AtlasNode::create(fixture("sheet.png"), 0, 8, 1), nullptr);
    EXPECT_EQ(LabelAtlas::create()->getContentSize(), Size(0, 0));
}

TEST_F(Labels, RenderTexturesHoldTheirClearColourAndSaveIt) {
    TempFolder folder;
    FileUtils* files = FileUtils::getInstance();
    const std::string writable = files->getWritablePath();
    files->setWritablePath(folder.path("") );

    RenderTexture* rt = RenderTexture::create(4, 2);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->getTexture()->getPixelsWide(), 4);
    ASSERT_NE(rt->getSprite(), nullptr);
    EXPECT_TRUE(rt->getSprite()->isFlippedY());
    EXPECT_EQ(rt->getSprite()->getTexture(), rt->getTexture());

    rt->beginWithClear(1, 0, 0, 1);
    EXPECT_TRUE(rt->isDrawing());
    rt->end();
    Image* image = rt->newImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 4);
    EXPECT_EQ(image->getData()[0], 255);
    EXPECT_EQ(image->getData()[3], 255);

    std::string called;
    EXPECT_TRUE(rt->saveToFile("shot.png", true, [&](RenderTexture*, const std::string& path) { called = path; }));
    EXPECT_EQ(called, folder.path("shot.png"));
    Image back;
    ASSERT_TRUE(back.initWithImageFile(folder.path("shot.png")));
    EXPECT_TRUE(back.hasAlpha());
    EXPECT_EQ(back.getData()[0], 255);
    EXPECT_TRUE(rt->saveToFile("shot.jpg", Image::Format::JPG));
    ASSERT_TRUE(back.initWithImageFile(folder.path("shot.jpg")));
    EXPECT_FALSE(back.hasAlpha());
    rt->clear(0, 0, 1, 0.5f);
    EXPECT_TRUE(rt->saveToFile("rgb.png", false));
    ASSERT_TRUE(back.initWithImageFile(folder.path("rgb.png")));
    EXPECT_FALSE(back.hasAlpha());
    EXPECT_EQ(back.getData()[2], 255);

    LogCapture log;
    EXPECT_FALSE(rt->saveToFile("x.png", Image::Format::TGA));
    EXPECT_FALSE(rt->saveToFile("x.bmp"));
    EXPECT_EQ(RenderTexture::create(0, 10), nullptr);
    EXPECT_EQ(RenderTexture::create(20000, 10), nullptr);
    files->setWritablePath(writable);
}
