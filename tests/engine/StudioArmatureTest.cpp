// Scene-editor armatures: bone trees built from stored data, movement playback with its events,
// and asynchronous armature loading.
#include "engine/studio/Studio.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tavikstudio;
using nodetest::EngineTest;

namespace {

class StudioArmatureTest : public EngineTest {
protected:
    void TearDown() override {
        ArmatureDataManager::destroyInstance();
        EngineTest::TearDown();
    }

    // A movement of `frames` frames whose bone "arm" sends `event` at frame `eventFrame`.
    static MovementData* movement(const std::string& name, int frames, bool loop, const std::string& event = "",
                                  int eventFrame = 0) {
        MovementData* data = MovementData::create();
        data->name = name;
        data->duration = frames;
        data->loop = loop;
        MovementBoneData* track = MovementBoneData::create();
        track->name = "arm";
        FrameData* frame = FrameData::create();
        frame->frameID = eventFrame;
        frame->strEvent = event;
        track->addFrameData(frame);
        data->addMovementBoneData(track);
        return data;
    }

    // An armature "hero" with bones body > arm, and the movements given.
    static Armature* hero(std::vector<MovementData*> movements) {
        ArmatureData* data = ArmatureData::create();
        data->name = "hero";
        BoneData* arm = BoneData::create();  // listed before its parent on purpose
        arm->name = "arm";
        arm->parentName = "body";
        BoneData* body = BoneData::create();
        body->name = "body";
        data->addBoneData(arm);
        data->addBoneData(body);
        AnimationData* animation = AnimationData::create();
        for (MovementData* m : movements) animation->addMovement(m);
        ArmatureDataManager::getInstance()->addArmatureData("hero", data);
        ArmatureDataManager::getInstance()->addAnimationData("hero", animation);
        return Armature::create("hero");
    }

    struct Journal {
        std::vector<std::string> entries;
        void listen(ArmatureAnimation* animation) {
            animation->setMovementEventCallFunc([this](Armature*, MovementEventType type, const std::string& id) {
                entries.push_back(id + ":" + std::to_string(static_cast<int>(type)));
            });
            animation->setFrameEventCallFunc([this](Bone* bone, const std::string& name, int origin, int) {
                entries.push_back((bone ? bone->getName() : std::string("?")) + "@" + std::to_string(origin) + ":" + name);
            });
        }
    };

    static void run(ArmatureAnimation* animation, int frames) {
        for (int i = 0; i < frames; ++i) animation->update(1.f / 60);
    }
};

TEST_F(StudioArmatureTest, StoredDataBuildsTheBoneTreeParentsFirst) {
    Armature* armature = hero({});
    ASSERT_NE(armature, nullptr);
    Bone* body = armature->getBone("body");
    Bone* arm = armature->getBone("arm");
    ASSERT_NE(body, nullptr);
    ASSERT_NE(arm, nullptr);
    EXPECT_EQ(arm->getParentBone(), body);
    EXPECT_EQ(armature->getTopBones().size(), 1);
    EXPECT_EQ(arm->getArmature(), armature);
}

TEST_F(StudioArmatureTest, PlaybackReportsStartFrameEventsAndTheEnd) {
    struct Case {
        bool loop;
        int frames;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {false, 12, {"walk:0", "arm@5:step", "walk:1"}},
        {true, 21, {"walk:0", "arm@5:step", "walk:2", "arm@5:step", "walk:2"}},
    };
    for (const Case& c : cases) {
        Armature* armature = hero({movement("walk", 10, c.loop, "step", 5)});
        Journal journal;
        journal.listen(armature->getAnimation());
        armature->getAnimation()->play("walk");
        run(armature->getAnimation(), c.frames);
        EXPECT_EQ(journal.entries, c.expected) << (c.loop ? "looping" : "once");
        ArmatureDataManager::getInstance()->removeArmatureData("hero");
    }
}

TEST_F(StudioArmatureTest, PlayingByNamesRunsEachMovementInTurn) {
    Armature* armature = hero({movement("a", 2, false), movement("b", 2, false)});
    Journal journal;
    journal.listen(armature->getAnimation());
    armature->getAnimation()->playWithIndexes({1, 7, 0}, -1, false);
    run(armature->getAnimation(), 6);
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"b:0", "b:1", "a:0", "a:1"}));
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "");
}

TEST_F(StudioArmatureTest, AListenerMayDropItsAnimationWhileItRuns) {
    Armature* armature = hero({movement("walk", 1, false)});
    armature->retain();
    int calls = 0;
    armature->getAnimation()->setMovementEventCallFunc([&](Armature* a, MovementEventType, const std::string&) {
        ++calls;
        a->getAnimation()->setMovementEventCallFunc(nullptr);
        a->setAnimation(nullptr);
    });
    armature->getAnimation()->play("walk");
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(armature->getAnimation(), nullptr);
    armature->release();
}

// Counts the progress reports it hears.
class ProgressTarget : public tavik2d::Ref {
public:
    void onProgress(float progress) { reports.push_back(progress); }
    std::vector<float> reports;
};

TEST_F(StudioArmatureTest, AsynchronousLoadingKeepsItsTargetUntilTheLastReport) {
    auto* target = new ProgressTarget();
    ArmatureDataManager::getInstance()->addArmatureFileInfoAsync(
        "hero.png", "hero.plist", "hero.json", target, static_cast<SEL_ProgressFunc>(&ProgressTarget::onProgress));
    EXPECT_EQ(target->getReferenceCount(), 2u);
    EXPECT_TRUE(target->reports.empty());
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(target->reports, (std::vector<float>{0.5f, 1.f}));
    EXPECT_TRUE(ArmatureDataManager::getInstance()->isArmatureFileLoaded("hero.json"));
    EXPECT_EQ(target->getReferenceCount(), 1u);
    target->release();
}

} // namespace
