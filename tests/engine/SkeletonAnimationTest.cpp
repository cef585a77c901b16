// The skeleton runtime's tracks: queued entries, loops, key events and listeners that change the
// tracks while they are told. The node plays in a running scene, advanced by director frames.
#include "engine/2d/Scene.h"
#include "engine/spine/SkeletonAnimation.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using spine::SkeletonAnimation;

namespace {

class SkeletonAnimationTest : public nodetest::EngineTest {
protected:
    void SetUp() override {
        // The process id keeps test processes that run side by side from overwriting each other's
        // file.
        path = ::testing::TempDir() + "skeleton-" + std::to_string(getpid()) + ".json";
        FILE* out = std::fopen(path.c_str(), "w");
        // An animation lasts until its latest key: 1 second for "walk", with its event halfway,
        // and 0.5 for "jump". The times expected in the tests follow from these.
        std::fputs(R"({"bones": [{"name": "root"}], "events": {"step": {}},
                       "animations": {
                         "walk": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1}]}},
                                  "events": [{"time": 0.5, "name": "step"}]},
                         "jump": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 0.5}]}}}}})", out);
        std::fclose(out);
        node = SkeletonAnimation::createWithFile(path, "atlas");
        // The fixture holds its own reference until TearDown, so the pointer stays valid whatever
        // happens to the scene.
        node->retain();
        node->setStartListener([this](int track) { note("start", track); });
        // By the time the end is told the track has no current entry, so note writes "end -" and
        // not the name of the animation that ended.
        node->setEndListener([this](int track) { note("end", track); });
        node->setCompleteListener([this](int track, int loops) { note("complete" + std::to_string(loops), track); });
        node->setEventListener([this](int track, spine::Event* e) { note(e->data->name, track); });
        play(node);
    }
    void TearDown() override {
        node->release();
        std::remove(path.c_str());
        nodetest::EngineTest::TearDown();
    }
    // Puts the node on the running scene; from the next frame on it advances with the frames.
    void play(spine::SkeletonAnimation* played) {
        // The first call starts a scene, and the empty frame lets the director make it the running
        // one without spending animation time. Later calls add to the same scene.
        if (!scene) {
            scene = tavik2d::Scene::create();
            director()->runWithScene(scene);
            frame(0);
        }
        scene->addChild(played);
    }
    // "<what> <animation of the track's current entry>"
    void note(const std::string& what, int track) {
        const spine::TrackEntry* entry = node->getCurrent(track);
        journal.push_back(what + " " + (entry ? entry->animation->name : "-"));
    }

    std::string path;
    SkeletonAnimation* node = nullptr;
    tavik2d::Scene* scene = nullptr;
    std::vector<std::string> journal;
};

TEST_F(SkeletonAnimationTest, AQueuedEntryTakesOverAtTheEndOfThePrevious) {
    node->setAnimation(0, "walk", false);
    node->addAnimation(0, "jump", false);
    // Two seconds are enough for the 1.0 of "walk" and the 0.5 of "jump". No end is expected for
    // "jump", because a finished entry stays on its track when nothing follows it.
    for (int i = 0; i < 8; ++i) frame(0.25f);
    const std::vector<std::string> expected = {"start walk", "step walk", "complete1 walk", "end -",
                                               "start jump", "complete1 jump"};
    EXPECT_EQ(journal, expected);
}

TEST_F(SkeletonAnimationTest, AStepOverSeveralLoopsReportsEveryPass) {
    node->setAnimation(0, "walk", true);
    // Moves off zero first, so the long step starts in the middle of a pass.
    frame(0.1f);
    frame(2.2f);  // 0.1 -> 2.3: the events at 0.5, 1.5 and ends at 1, 2
    // Each pass in its order: its key events, then its end.
    const std::vector<std::string> expected = {"start walk", "step walk", "complete1 walk", "step walk",
                                               "complete2 walk"};
    EXPECT_EQ(journal, expected);
}

TEST_F(SkeletonAnimationTest, AListenerThatClearsTheTrackEndsTheReports) {
    // Takes the place of the fixture's event listener, so "event" appears in the journal where
    // "step walk" would have been.
    node->setEventListener([this](int track, spine::Event*) {
        journal.push_back("event");
        // Clears the track at 0.5, in the middle of a step of 3 seconds. The ends at 1, 2 and 3
        // and the events at 1.5 and 2.5 must then go unreported.
        node->clearTrack(track);
    });
    node->setAnimation(0, "walk", true);
    frame(3.0f);
    const std::vector<std::string> expected = {"start walk", "event", "end -"};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(node->getCurrent(0), nullptr);
}

TEST_F(SkeletonAnimationTest, AnEntrysOwnListenersHearItAfterTheNodes) {
    spine::TrackEntry* walk = node->setAnimation(0, "walk", false);
    // Set after setAnimation has returned, and still in time: the start is told later, not from
    // inside that call.
    node->setTrackStartListener(walk, [this](int) { journal.push_back("own start"); });
    node->setTrackEventListener(walk, [this](int, spine::Event*) { journal.push_back("own step"); });
    node->setTrackCompleteListener(walk, [this](int, int loops) { journal.push_back("own complete" + std::to_string(loops)); });
    node->setTrackEndListener(walk, [this](int) { journal.push_back("own end"); });
    node->addAnimation(0, "jump", false);
    // The 1.25 seconds go past the end of "walk" but not that of "jump". The listeners belong to
    // the entry, so the start of "jump" is heard by the node's listener alone.
    for (int i = 0; i < 5; ++i) frame(0.25f);
    const std::vector<std::string> expected = {"start walk", "own start", "step walk", "own step", "complete1 walk",
                                               "own complete1", "end -", "own end", "start jump"};
    EXPECT_EQ(journal, expected);
}

TEST_F(SkeletonAnimationTest, UnknownAnimationsAndUnreadableFilesGiveNoEntry) {
    EXPECT_EQ(node->setAnimation(0, "fly", true), nullptr);
    // A file that cannot be read still gives a node. It can be added and advanced like another
    // one, but finds no animation by name.
    SkeletonAnimation* empty = SkeletonAnimation::createWithFile(path + ".missing", "atlas");
    play(empty);
    EXPECT_EQ(empty->setAnimation(0, "walk", true), nullptr);
    frame(1.0f);
    EXPECT_TRUE(journal.empty());
}

} // namespace
