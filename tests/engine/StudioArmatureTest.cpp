// Scene-editor armatures: bone trees built from stored data, movement playback with its events,
// and asynchronous armature loading.
#include "engine/base/Log.h"
#include "engine/studio/Studio.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace tavikstudio;
using nodetest::EngineTest;

namespace {

// Builds small armatures from data registered with the shared ArmatureDataManager, then steps
// their animations by hand and compares what the listeners heard. Data flows from movement()
// through hero() into the manager, and Armature::create finds it there by name, so registration
// has to come first. Playback tests attach a Journal before play(), because the start event is
// sent from inside that call. The manager outlives a single armature, which is why TearDown
// destroys it and why a loop that reuses a name removes its data first. The loading tests go
// through the manager's file functions instead.
class StudioArmatureTest : public EngineTest {
protected:
    void TearDown() override {
        // The manager is a singleton, so without this the data registered by one test would still
        // be found by the next one.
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
        // With the default empty event the frame reports nothing: the test that plays "a" and "b"
        // expects movement entries alone.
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
        // Both entries share the key "hero", which is also the name passed to create() below; the
        // armature finds its bones and its movements by that key.
        ArmatureDataManager::getInstance()->addArmatureData("hero", data);
        ArmatureDataManager::getInstance()->addAnimationData("hero", animation);
        return Armature::create("hero");
    }

    // Writes both kinds of event into one list, so their relative order is checked too. A movement
    // event reads id:type, as in "walk:0", and a frame event reads bone@frame:event, as in
    // "arm@5:step". The callbacks hold a pointer to the journal, so it must stay in place while
    // the animation can still report.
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

    // Each update passes a sixtieth of a second, which moves the playhead by one frame: three
    // updates after play() leave the frame index at 3.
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
    // "body" is the single top bone although "arm" was added first, so the order of the stored
    // bones does not decide the tree.
    EXPECT_EQ(armature->getTopBones().size(), 1);
    EXPECT_EQ(arm->getArmature(), armature);
}

TEST_F(StudioArmatureTest, PlaybackReportsStartFrameEventsAndTheEnd) {
    struct Case {
        bool loop;
        int frames;
        std::vector<std::string> expected;
    };
    // The movement is 10 frames long. Played once, 12 updates pass the event at 5 and the end at
    // 10, and the two left over add nothing. Looping, 21 updates cover two passes: each reports
    // the event, again with origin 5 and not 15, and ends with type 2, while the start is not
    // reported a second time.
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
        // Frees the name "hero" so that the next case builds its armature from its own data.
        ArmatureDataManager::getInstance()->removeArmatureData("hero");
    }
}

TEST_F(StudioArmatureTest, PlayingByNamesRunsEachMovementInTurn) {
    Armature* armature = hero({movement("a", 2, false), movement("b", 2, false)});
    Journal journal;
    journal.listen(armature->getAnimation());
    // Index 7 is out of range for two movements and is skipped without ending the list, so "b" (1)
    // is followed directly by "a" (0).
    armature->getAnimation()->playWithIndexes({1, 7, 0}, -1, false);
    // Two movements of two frames need four updates; the rest show that nothing follows the last
    // one.
    run(armature->getAnimation(), 6);
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"b:0", "b:1", "a:0", "a:1"}));
    EXPECT_EQ(armature->getAnimation()->getCurrentMovementID(), "");
}

TEST_F(StudioArmatureTest, AListenerMayDropItsAnimationWhileItRuns) {
    Armature* armature = hero({movement("walk", 1, false)});
    // The listener takes the animation away from the armature in the middle of a call, so the test
    // holds its own reference until the release at the end.
    armature->retain();
    int calls = 0;
    // The listener clears the very function that is running and then drops the animation that
    // called it, so play() has to get through its remaining steps after both are gone.
    armature->getAnimation()->setMovementEventCallFunc([&](Armature* a, MovementEventType, const std::string&) {
        ++calls;
        a->getAnimation()->setMovementEventCallFunc(nullptr);
        a->setAnimation(nullptr);
    });
    armature->getAnimation()->play("walk");
    // No update has run yet: the one call is the start event sent by play() itself.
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
    // One reference is the test's own from new, the other is held by the loader while reports are
    // outstanding.
    EXPECT_EQ(target->getReferenceCount(), 2u);
    // The call reports nothing before it returns; the reports arrive as frames are run.
    EXPECT_TRUE(target->reports.empty());
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(target->reports, (std::vector<float>{0.5f, 1.f}));
    EXPECT_TRUE(ArmatureDataManager::getInstance()->isArmatureFileLoaded("hero.json"));
    // After the report of 1 the loader has given its reference back, and the test's own is the
    // last.
    EXPECT_EQ(target->getReferenceCount(), 1u);
    target->release();
}

// Each fault of an armature file is logged; what is sound in the file is read all the same.
TEST_F(StudioArmatureTest, BadArmatureFilesAreLoggedAndReadWhereSound) {
    struct Case {
        const char* what;
        const char* extension;
        const char* content;  // null: no file at all
        const char* logged;
        std::vector<std::string> armatures;
    };
    const Case cases[] = {
        {"missing", ".ExportJson", nullptr, "cannot be read", {}},
        {"binary", ".csb", "\x01\x02", "only the JSON form", {}},
        {"malformed", ".json", "{\"armature_data\": [", "is not valid JSON", {}},
        {"not an object", ".json", "[1]", "does not hold a JSON object", {}},
        {"nameless armature", ".json", R"({"armature_data": [{"bone_data": []}, {"name": "kept"}]})",
         "an armature without a name is left out", {"kept"}},
        {"missing parent", ".json", R"({"armature_data": [{"name": "a", "bone_data": [{"name": "b", "parent": "c"}]}]})",
         "names the parent bone c, which it does not have", {"a"}},
        {"missing display", ".json",
         R"({"armature_data": [{"name": "a", "bone_data": [{"name": "b"}]}],
             "animation_data": [{"name": "a", "mov_data": [{"name": "m", "mov_bone_data": [
               {"name": "b", "frame_data": [{"dI": 2}]}]}]}]})",
         "shows the display 2, which the bone does not have", {"a"}},
        {"missing bone", ".json",
         R"({"armature_data": [{"name": "a"}],
             "animation_data": [{"name": "a", "mov_data": [{"name": "m", "mov_bone_data": [{"name": "z"}]}]}]})",
         "moves the bone z, which the armature does not have", {"a"}},
    };
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    for (const Case& c : cases) {
        const std::string path = (folder / (std::string("armature-test-") + c.what + c.extension)).string();
        // The stream is a temporary, so it is closed and its content written out at the end of
        // this statement, before the manager reads the file.
        if (c.content) std::ofstream(path, std::ios::binary) << c.content;
        tavik2d::LogCapture logged;
        ArmatureDataManager* manager = ArmatureDataManager::getInstance();
        manager->addArmatureFileInfo(path);
        EXPECT_TRUE(logged.contains(c.logged)) << c.what << ": " << logged.text();
        std::vector<std::string> loaded;
        for (auto& entry : manager->getArmatureDatas()) loaded.push_back(entry.first);
        EXPECT_EQ(loaded, c.armatures) << c.what;
        // An armature whose file had a fault, such as a parent bone that does not exist, can still
        // be created.
        for (const std::string& name : loaded) EXPECT_NE(Armature::create(name), nullptr) << c.what;
        manager->removeArmatureFileInfo(path);
        // Removing a file by its path also removes the armatures read from it, so the next case
        // starts with an empty list.
        EXPECT_TRUE(manager->getArmatureDatas().empty()) << c.what;
        std::remove(path.c_str());
    }
}

// Bones whose parents form a loop are all made, the first one reached at the top.
TEST_F(StudioArmatureTest, ALoopOfParentBonesIsBrokenAtTheTop) {
    ArmatureData* data = ArmatureData::create();
    // The first letter is the bone and the second its parent: "ab" is bone a under b, "ba" is bone
    // b under a.
    for (const char* pair : {"ab", "ba"}) {
        BoneData* bone = BoneData::create();
        bone->name = std::string(1, pair[0]);
        bone->parentName = std::string(1, pair[1]);
        data->addBoneData(bone);
    }
    ArmatureDataManager::getInstance()->addArmatureData("loop", data);
    // The loop is noticed when the armature is created, not when its data is added, so capturing
    // starts here.
    tavik2d::LogCapture logged;
    Armature* armature = Armature::create("loop");
    ASSERT_NE(armature, nullptr);
    ASSERT_NE(armature->getBone("a"), nullptr);
    EXPECT_EQ(armature->getBone("a")->getParentBone(), nullptr);
    EXPECT_EQ(armature->getBone("b")->getParentBone(), armature->getBone("a"));
    EXPECT_TRUE(logged.contains("loop of parent bones"));
}

TEST_F(StudioArmatureTest, PauseHoldsThePlayheadResumeGoesOnStopEndsWithoutAnEvent) {
    Armature* armature = hero({movement("walk", 10, false, "step", 5)});
    ArmatureAnimation* animation = armature->getAnimation();
    Journal journal;
    journal.listen(animation);
    animation->play("walk");
    run(animation, 3);
    animation->pause();
    EXPECT_FALSE(animation->isPlaying());
    // If the pause did not hold, these five updates would carry the playhead from 3 to 8, past the
    // event at 5.
    run(animation, 5);
    EXPECT_EQ(animation->getCurrentFrameIndex(), 3);
    animation->resume();
    // Two updates from 3 reach frame 5, and the event is reported on arriving there.
    run(animation, 2);
    EXPECT_EQ(animation->getCurrentFrameIndex(), 5);
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"walk:0", "arm@5:step"}));
    animation->stop();
    // From frame 5, ten more updates would pass the end at 10 and add an end event if stop() had
    // left the movement running.
    run(animation, 10);
    EXPECT_FALSE(animation->isPlaying());
    EXPECT_EQ(animation->getCurrentMovementID(), "");
    EXPECT_EQ(journal.entries.size(), 2u) << "no event after stop";
}

} // namespace
