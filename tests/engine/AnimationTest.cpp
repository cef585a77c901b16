// Animations from property lists and the Animate action stepping a sprite through its frames.
#include "engine/2d/Animation.h"
#include "engine/2d/AnimationCache.h"
#include "engine/2d/AnimationFrame.h"
#include "engine/2d/Scene.h"
#include "engine/2d/Sprite.h"
#include "engine/2d/SpriteFrame.h"
#include "engine/2d/SpriteFrameCache.h"
#include "engine/actions/Animate.h"
#include "engine/base/Log.h"
#include "engine/platform/PropertyList.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace tavik2d;

namespace {

// Looks below the directory in SIM_SOURCE_DIR, or below the working directory when the variable is
// not set, so without it the tests have to start in the source root.
std::string fixture(const std::string& name) {
    const char* root = std::getenv("SIM_SOURCE_DIR");
    return std::string(root ? root : ".") + "/tests/lua/fixtures/sprites/" + name;
}

// Fixture for tests that load sheets and animations into shared caches and step a sprite through
// them. The caches are singletons that would outlive a test, so they are destroyed after each one,
// before the base class takes down the rest.
class Animations : public nodetest::EngineTest {
protected:
    void TearDown() override {
        AnimationCache::destroyInstance();
        SpriteFrameCache::destroyInstance();
        nodetest::EngineTest::TearDown();
    }
    // Four frames of one texture, a pixel apart.
    Vector<SpriteFrame*> frames(int count) {
        // The frames share one texture and differ only in x, from 0 upwards, which is enough to
        // tell them apart when a sprite shows one.
        Texture2D* texture = director()->getTextureCache()->addImage(fixture("sheet.png"));
        Vector<SpriteFrame*> list;
        for (int i = 0; i < count; ++i)
            list.pushBack(SpriteFrame::createWithTexture(texture, Rect(static_cast<float>(i), 0, 8, 8)));
        return list;
    }
};

} // namespace

// Loads one animation from each format, and the order matters: the old format names frames without
// their sheet, so red.png is found only because walk.plist has already put it into the frame
// cache.
TEST_F(Animations, AFileOfFormatTwoLoadsItsSheetsAndItsAnimations) {
    AnimationCache* cache = AnimationCache::getInstance();
    cache->addAnimationsWithFile(fixture("walk.plist"));
    Animation* walk = cache->getAnimation("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.1f);
    EXPECT_EQ(walk->getLoops(), 2u);
    EXPECT_TRUE(walk->getRestoreOriginalFrame());
    // Two frames make three units, so they do not all last one unit. Three units of 0.1 s give the
    // 0.3 s below; the two loops are not part of that duration.
    EXPECT_FLOAT_EQ(walk->getTotalDelayUnits(), 3);
    EXPECT_FLOAT_EQ(walk->getDuration(), 0.3f);
    ASSERT_EQ(walk->getFrames().size(), 2);
    AnimationFrame* second = walk->getFrames().at(1);
    // Compares pointers: the animation must use the very frame held by the cache, not a copy with
    // the same rectangle.
    EXPECT_EQ(second->getSpriteFrame(), SpriteFrameCache::getInstance()->getSpriteFrameByName("blue.png"));
    EXPECT_EQ(second->getUserInfo().at("step").asString(), "right");
    EXPECT_TRUE(walk->getFrames().at(0)->getUserInfo().empty());

    // Format 1: frame names and one delay; frames missing from the frame cache are left out.
    const std::string text = R"(<plist><dict><key>animations</key><dict><key>old</key><dict>
        <key>delay</key><real>0.5</real>
        <key>frames</key><array><string>red.png</string><string>gone.png</string></array>
        </dict></dict></dict></plist>)";
    // Starts capturing before the calls whose messages are checked; the later check for the
    // missing file uses the same capture.
    LogCapture log;
    cache->addAnimationsWithDictionary(parsePropertyList(text).asValueMap(), "");
    Animation* old = cache->getAnimation("old");
    ASSERT_NE(old, nullptr);
    // Of the two names only red.png is known. The animation is still created from what was found,
    // and the log tells that something was left out.
    EXPECT_EQ(old->getFrames().size(), 1);
    EXPECT_FLOAT_EQ(old->getDelayPerUnit(), 0.5f);
    EXPECT_TRUE(log.contains("some frames of 'old'"));

    cache->addAnimationsWithFile(fixture("missing.plist"));
    EXPECT_TRUE(log.contains("cannot read animations"));
    cache->removeAnimation("walk");
    EXPECT_EQ(cache->getAnimation("walk"), nullptr);
}

// The total of delay units has to follow each change to the list. Frames count one unit each
// unless set otherwise.
TEST_F(Animations, UnitsAndDefaultsOfBuiltAnimations) {
    Animation* animation = Animation::createWithSpriteFrames(frames(3));
    EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), 0);
    EXPECT_EQ(animation->getLoops(), 1u);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 3);
    animation->getFrames().at(0)->setDelayUnits(4);
    Vector<AnimationFrame*> kept = animation->getFrames();
    // Setting the frames sums their units anew: 4 + 1 + 1 = 6, where the total was 3 before.
    animation->setFrames(kept);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 6) << "the units follow the frames set";
    // A null frame is ignored. Only the frame from the file counts, so the total goes from 6 to 7
    // and the list to four frames.
    animation->addSpriteFrame(nullptr);
    animation->addSpriteFrameWithFile(fixture("sheet.png"));
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 7);
    EXPECT_EQ(animation->getFrames().back()->getSpriteFrame()->getRect(), Rect(0, 0, 64, 32));
    Animation* copy = animation->clone();
    EXPECT_EQ(copy->getFrames().size(), 4);
    EXPECT_FLOAT_EQ(copy->getTotalDelayUnits(), 7);
}

// One loop is 1 + 2 + 1 units of 0.1 s, so frame 0 shows until 0.1 s, frame 1 until 0.3 s and
// frame 2 until 0.4 s; the second loop repeats this up to 0.8 s. The steps stay clear of these
// borders, where rounding could pick either frame.
TEST_F(Animations, AnimateShowsEachFrameAtItsShareOfTheTimeAndRestoresTheOriginal) {
    Vector<SpriteFrame*> list = frames(3);
    Animation* animation = Animation::createWithSpriteFrames(list, 0.1f, 2);
    animation->setRestoreOriginalFrame(true);
    animation->getFrames().at(1)->setDelayUnits(2);  // frame 1 lasts twice as long
    // Hands the frames back so that the animation counts the changed units; the duration checked
    // below relies on a total of 4.
    animation->setFrames(Vector<AnimationFrame*>(animation->getFrames()));
    animation->retain();  // frames drain the autorelease pool

    Scene* scene = Scene::create();
    // The starting rectangle at x = 40 matches none of the three frames, so the check at the end
    // can tell a restored sprite from one left on its last frame.
    Sprite* sprite = Sprite::createWithTexture(list.at(0)->getTexture(), Rect(40, 0, 8, 8));
    scene->addChild(sprite);
    director()->runWithScene(scene);
    frame();

    Animate* animate = Animate::create(animation);
    animate->retain();  // looked at after it ends
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f) << "4 units of 0.1 s, twice";
    sprite->runAction(animate);
    struct Step {
        float dt;
        int frame;
    } steps[] = {{0, 0}, {0.05f, 0}, {0.1f, 1}, {0.2f, 2}, {0.1f, 0}, {0.1f, 1}, {0.2f, 2}};
    for (const Step& step : steps) {
        frame(step.dt);
        // Adds the expected frame index to the message when one of the checks in this round fails.
        SCOPED_TRACE(step.frame);
        EXPECT_EQ(animate->getCurrentFrameIndex(), step.frame);
        EXPECT_TRUE(sprite->isFrameDisplayed(list.at(step.frame)));
    }
    // Brings the time to 0.95 s, past the end at 0.8 s, so the action finishes and puts the
    // original frame back.
    frame(0.2f);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0);
    EXPECT_EQ(sprite->getTextureRect(), Rect(40, 0, 8, 8)) << "the original frame is back";

    Animate* backwards = animate->reverse();
    ASSERT_NE(backwards, nullptr);
    // The reversed action has an animation with the frames in opposite order, so its first frame
    // has the rectangle of the last one in the list.
    EXPECT_TRUE(backwards->getAnimation()->getFrames().at(0)->getSpriteFrame()->getRect().equals(list.at(2)->getRect()));
    Node* plain = Node::create();
    scene->addChild(plain);
    plain->runAction(Animate::create(animation));
    frame(0.5f);  // a target that is no sprite is left alone
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    // Gives back the two references taken above, which kept the action and the animation alive
    // across the frames.
    animate->release();
    animation->release();
}
