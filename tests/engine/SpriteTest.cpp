// Sprite frames from sprite sheets, sprites from files, frames and textures, and batch nodes.
#include "engine/2d/AutoPolygon.h"
#include "engine/2d/PolygonInfo.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteBatchNode.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace tavik2d;

namespace {

// The sprite-sheet fixtures shared with the Lua tests: sheet.png is 64 x 32 pixels.
std::string fixture(const std::string& name) {
    // Without the variable the path starts at the current directory, so the tests then have to run
    // from the source root.
    const char* root = std::getenv("SIM_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/lua/fixtures/sprites/" + name;
}

class Sprites : public nodetest::EngineTest {
protected:
    void TearDown() override {
        // The cache is shared by the whole process. Dropping it before the engine goes down keeps
        // one test's frames from being found by the next.
        SpriteFrameCache::destroyInstance();
        nodetest::EngineTest::TearDown();
    }
    // Fetched on each use, since a stored pointer would not survive destroyInstance.
    SpriteFrameCache* frames() { return SpriteFrameCache::getInstance(); }
};

// A sheet of one frame per format, around a texture of the test's.
std::string sheet(int format, const std::string& frame) {
    // The frame is always called "f", and the metadata names no texture, which is why the tests
    // pass one in along with the text.
    return "<plist><dict><key>frames</key><dict><key>f</key><dict>" + frame +
           "</dict></dict><key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) +
           "</integer></dict></dict></plist>";
}

} // namespace

TEST_F(Sprites, SheetsOfEveryFormatGiveFramesInPixelsAndPoints) {
    struct Case {
        int format;
        // The cases spell the same frame in the keys of their format: rectangle (2, 4, 10, 12),
        // offset (1, -1), original size 14 x 16. Format 0 gives a width of -14, whose sign must be
        // dropped. Format 3 takes only the origin from textureRect, so its size of 99 x 99 must
        // not show up.
        std::string frame;
        bool rotated;
    } cases[] = {
        {0, "<key>x</key><real>2</real><key>y</key><real>4</real><key>width</key><real>10</real>"
            "<key>height</key><real>12</real><key>offsetX</key><real>1</real><key>offsetY</key><real>-1</real>"
            "<key>originalWidth</key><integer>-14</integer><key>originalHeight</key><integer>16</integer>",
         false},
        {1, "<key>frame</key><string>{{2,4},{10,12}}</string><key>offset</key><string>{1,-1}</string>"
            "<key>sourceSize</key><string>{14,16}</string>",
         false},
        {2, "<key>frame</key><string>{{2,4},{10,12}}</string><key>offset</key><string>{1,-1}</string>"
            "<key>rotated</key><true/><key>sourceSize</key><string>{14,16}</string>",
         true},
        {3, "<key>spriteSize</key><string>{10,12}</string><key>spriteOffset</key><string>{1,-1}</string>"
            "<key>spriteSourceSize</key><string>{14,16}</string><key>textureRect</key><string>{{2,4},{99,99}}</string>"
            "<key>textureRotated</key><true/><key>aliases</key><array><string>alias</string></array>",
         true},
    };
    // With a factor of 2, points are half the pixels: the rectangle (2, 4, 10, 12) becomes (1, 2,
    // 5, 6), and the offset and original size are halved likewise.
    director()->setContentScaleFactor(2);
    Texture2D* texture = director()->getTextureCache()->addImage(fixture("sheet.png"));
    ASSERT_NE(texture, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // Each round uses the same frame name, so a frame left from the round before could hide a
        // sheet that failed to load.
        frames()->removeSpriteFrames();
        frames()->addSpriteFramesWithFileContent(sheet(c.format, c.frame), texture);
        SpriteFrame* frame = frames()->getSpriteFrameByName("f");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getRectInPixels(), Rect(2, 4, 10, 12));
        EXPECT_EQ(frame->getRect(), Rect(1, 2, 5, 6));
        EXPECT_EQ(frame->getOffsetInPixels(), Vec2(1, -1));
        EXPECT_EQ(frame->getOffset(), Vec2(0.5f, -0.5f));
        EXPECT_EQ(frame->getOriginalSizeInPixels(), Size(14, 16));
        EXPECT_EQ(frame->getOriginalSize(), Size(7, 8));
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_EQ(frame->getTexture(), texture);
    }
    // The loop's last sheet, in format 3, is still in the cache. It is the only one with an alias,
    // which has to lead to the same frame object.
    EXPECT_EQ(frames()->getSpriteFrameByName("alias"), frames()->getSpriteFrameByName("f"));
    LogCapture log;
    EXPECT_EQ(frames()->getSpriteFrameByName("nothing"), nullptr);
    EXPECT_TRUE(log.contains("no frame named 'nothing'"));
    // An unknown format is reported in the log and adds nothing, even when a texture is given.
    frames()->addSpriteFramesWithFileContent(sheet(7, ""), texture);
    EXPECT_TRUE(log.contains("format 7 is not supported"));
}

TEST_F(Sprites, ASheetFileLoadsOnceWithTheTextureItNamesAndCanBeRemoved) {
    const std::string plist = fixture("sheet.plist");
    EXPECT_FALSE(frames()->isSpriteFramesWithFileLoaded(plist));
    frames()->addSpriteFramesWithFile(plist);
    EXPECT_TRUE(frames()->isSpriteFramesWithFileLoaded(plist));
    ASSERT_EQ(frames()->getSpriteFrameCount(), 2u);
    SpriteFrame* blue = frames()->getSpriteFrameByName("blue.png");
    ASSERT_NE(blue, nullptr);
    EXPECT_TRUE(blue->isRotated());
    EXPECT_EQ(blue->getRect(), Rect(32, 0, 30, 32));
    // Adding the image again returns the texture already cached, so equal pointers show that the
    // sheet loaded its texture through the same cache.
    EXPECT_EQ(blue->getTexture(), director()->getTextureCache()->addImage(fixture("sheet.png")));

    // A frame replaced by hand stays: loading again reads nothing.
    SpriteFrame* mine = SpriteFrame::create(fixture("sheet.png"), Rect(0, 0, 1, 1));
    frames()->addSpriteFrame(mine, "red.png");
    // The sheet still counts as loaded, so its own "red.png" does not overwrite the replacement.
    frames()->addSpriteFramesWithFile(plist);
    EXPECT_EQ(frames()->getSpriteFrameByName("red.png"), mine);

    mine->retain();
    // New objects are also held by the pool until it is cleared. Without this step a frame could
    // look used although only the cache still needs it.
    pool.clear();
    // The blue frame is held by the cache alone and goes. The replacement survives through the
    // extra reference taken above.
    frames()->removeUnusedSpriteFrames();
    EXPECT_EQ(frames()->getSpriteFrameCount(), 1u) << "only the frame held elsewhere stays";
    EXPECT_FALSE(frames()->isSpriteFramesWithFileLoaded(plist)) << "a sheet that lost frames loads again";
    mine->release();

    frames()->addSpriteFramesWithFile(plist);
    // Removal goes by the frame names in the sheet. It also makes the file loadable again, which
    // the next call relies on.
    frames()->removeSpriteFramesFromFile(plist);
    EXPECT_EQ(frames()->getSpriteFrameCount(), 0u);
    frames()->addSpriteFramesWithFile(plist);
    // This removal goes by texture instead, and both frames of the sheet use this one.
    frames()->removeSpriteFramesFromTexture(director()->getTextureCache()->addImage(fixture("sheet.png")));
    EXPECT_EQ(frames()->getSpriteFrameCount(), 0u);

    LogCapture log;
    frames()->addSpriteFramesWithFile(fixture("missing.plist"));
    // An image is not a property list, so this file exists but still adds no frames.
    frames()->addSpriteFramesWithFile(fixture("sheet.png"));
    EXPECT_EQ(frames()->getSpriteFrameCount(), 0u);
    EXPECT_TRUE(log.contains("cannot read the sprite sheet"));
}

TEST_F(Sprites, SpritesTakeTheirRectangleFromTheFileTheTextureOrTheFrame) {
    Sprite* whole = Sprite::create(fixture("sheet.png"));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->getTextureRect(), Rect(0, 0, 64, 32));
    EXPECT_EQ(whole->getContentSize(), Size(64, 32));
    EXPECT_EQ(whole->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // Sprites report the resolved path, so the expected name has to go through the same lookup.
    const std::string sheet = FileUtils::getInstance()->fullPathForFilename(fixture("sheet.png"));
    EXPECT_EQ(whole->getFileName(), sheet);
    EXPECT_EQ(whole->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED) << "decoded alpha is straight";

    Sprite* part = Sprite::create(fixture("sheet.png"), Rect(8, 0, 16, 8));
    EXPECT_EQ(part->getContentSize(), Size(16, 8));
    Sprite* rotated = Sprite::createWithTexture(whole->getTexture(), Rect(0, 0, 4, 8), true);
    EXPECT_TRUE(rotated->isTextureRectRotated());
    // The file name follows the texture shown, whichever way the sprite got it.
    EXPECT_EQ(rotated->getFileName(), sheet);
    Sprite* plain = Sprite::createWithTexture(Texture2D::create());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getFileName(), "");

    {
        LogCapture log;
        EXPECT_EQ(Sprite::create(fixture("missing.png")), nullptr);
        EXPECT_EQ(Sprite::create(""), nullptr);
        EXPECT_EQ(Sprite::createWithSpriteFrameName("nothing"), nullptr);
        EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    }

    PolygonInfo polygon = AutoPolygon::generatePolygon(fixture("sheet.png"), Rect(0, 0, 16, 8));
    Sprite* shaped = Sprite::create(polygon);
    ASSERT_NE(shaped, nullptr);
    // The content size comes from the rectangle given to the polygon, not from the 64 x 32
    // texture. Two triangles are what it takes to cover that rectangle.
    EXPECT_EQ(shaped->getContentSize(), Size(16, 8));
    EXPECT_EQ(shaped->getPolygonInfo().getTriaglesCount(), 2u);
    EXPECT_EQ(shaped->getTexture(), whole->getTexture());

    // A trimmed frame: the content is the original size, the drawn rectangle sits at its offset.
    auto* frame = SpriteFrame::createWithTexture(whole->getTexture(), Rect(0, 0, 10, 20), false, Vec2(3, -2),
                                                 Size(20, 30));
    Sprite* trimmed = Sprite::createWithSpriteFrame(frame);
    EXPECT_EQ(trimmed->getContentSize(), Size(20, 30));
    // The trimmed part is centred in the original size and then shifted: ((20 - 10) / 2 + 3, (30 -
    // 20) / 2 - 2) = (8, 3).
    EXPECT_EQ(trimmed->getOffsetPosition(), Vec2(8, 3));
    EXPECT_TRUE(trimmed->isFrameDisplayed(frame));
    EXPECT_EQ(trimmed->getSpriteFrame(), frame);
    // Flipping negates the shift but not the centring, so x becomes 5 - 3 = 2. The vertical flip
    // below likewise gives 5 + 2 = 7.
    trimmed->setFlippedX(true);
    EXPECT_EQ(trimmed->getOffsetPosition(), Vec2(2, 3)) << "the offset mirrors";
    trimmed->setFlippedY(true);
    EXPECT_EQ(trimmed->getOffsetPosition(), Vec2(2, 7));

    // A sprite made from a texture describes its own frame.
    SpriteFrame* own = part->getSpriteFrame();
    EXPECT_EQ(own->getRect(), Rect(8, 0, 16, 8));
    // A frame counts as displayed when it matches what the sprite shows. The trimmed frame has the
    // same texture but another rectangle, so it does not match.
    EXPECT_TRUE(part->isFrameDisplayed(own));
    EXPECT_FALSE(part->isFrameDisplayed(frame));

    frames()->addSpriteFrame(frame, "trim");
    // Switching frames also changes the content size, from the whole texture's 64 x 32 to the
    // frame's original 20 x 30.
    whole->setSpriteFrame("trim");
    EXPECT_EQ(whole->getContentSize(), Size(20, 30));
    LogCapture log;
    whole->setSpriteFrame("nothing");
    EXPECT_EQ(whole->getSpriteFrame(), frame) << "an unknown name changes nothing";
    // A texture set by file name replaces the frame's rectangle with the full texture.
    whole->setTexture(fixture("sheet.png"));
    EXPECT_EQ(whole->getTextureRect(), Rect(0, 0, 64, 32));
    // Null is a valid argument here and leaves the sprite without a texture.
    whole->setTexture(static_cast<Texture2D*>(nullptr));
    EXPECT_EQ(whole->getTexture(), nullptr);
}

TEST_F(Sprites, BatchNodesNumberTheirSpritesInDrawingOrder) {
    SpriteBatchNode* batch = SpriteBatchNode::create(fixture("sheet.png"));
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29);
    Texture2D* texture = batch->getTexture();
    // The sprites have to share the batch's texture, since the batch refuses others, as shown
    // further down.
    auto sprite = [&] { return Sprite::createWithTexture(texture); };

    Sprite* a = sprite();
    Sprite* b = sprite();
    Sprite* c = sprite();
    Sprite* under = sprite();  // a child of b drawn before b
    batch->addChild(a, 2);
    batch->addChild(b, 1);
    b->addChild(under, -1);
    batch->addChild(c, 3);
    EXPECT_EQ(a->getBatchNode(), batch);
    EXPECT_EQ(under->getBatchNode(), batch) << "children of batched sprites join the batch";
    // Descendants include the child of b, while the batch's own children are only three.
    EXPECT_EQ(batch->getDescendants().size(), 4u);

    // The indexes are read after this call, which sorts the children and numbers them depth first.
    // Orders 1, 2 and 3 put b, a and c in a row, and the child of b at -1 goes in front of its
    // parent.
    batch->sortAllChildren();
    EXPECT_EQ(under->getAtlasIndex(), 0);
    EXPECT_EQ(b->getAtlasIndex(), 1);
    EXPECT_EQ(a->getAtlasIndex(), 2);
    EXPECT_EQ(c->getAtlasIndex(), 3);
    EXPECT_EQ(batch->getDescendants().front(), under);
    // Follows the last child down and does not look for the largest number: b itself is at 1, but
    // its only child is at 0.
    EXPECT_EQ(batch->highestAtlasIndexInChild(b), 0) << "its last child";
    EXPECT_EQ(batch->atlasIndexForChild(c, 3), 3);

    // Takes the child of b out along with it. The two freed places are closed up, so a moves from
    // 2 to 0 and c from 3 to 1.
    batch->removeChild(b, true);
    EXPECT_EQ(b->getBatchNode(), nullptr);
    EXPECT_EQ(under->getBatchNode(), nullptr);
    EXPECT_EQ(b->getAtlasIndex(), Sprite::INDEX_NOT_INITIALIZED);
    EXPECT_EQ(a->getAtlasIndex(), 0);
    EXPECT_EQ(c->getAtlasIndex(), 1);

    LogCapture log;
    // Three refusals, each with its own message: a node that is no sprite, a sprite without the
    // batch's texture, and such a sprite added below a batched one. The counts afterwards show
    // that none got in.
    batch->addChild(Node::create());
    batch->addChild(Sprite::create());
    a->addChild(Sprite::create());
    EXPECT_EQ(batch->getChildrenCount(), 2);
    EXPECT_EQ(a->getChildrenCount(), 0);
    EXPECT_TRUE(log.contains("only sprites can be children of a batch node"));
    EXPECT_TRUE(log.contains("does not use the batch node's texture"));
    EXPECT_TRUE(log.contains("must use the same texture"));

    // With a and c still there this makes 42 sprites, more than the first capacity of 29, so the
    // atlas has to grow while sprites are being added.
    for (int i = 0; i < 40; ++i) batch->addChild(sprite());
    EXPECT_GE(batch->getTextureAtlas()->getCapacity(), 42) << "the atlas grows past its first capacity";
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_TRUE(batch->getDescendants().empty());
    // Emptying the batch must also detach its sprites, or they would go on pointing to a batch
    // that no longer draws them.
    EXPECT_EQ(a->getBatchNode(), nullptr);
}
