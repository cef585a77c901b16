// Particle systems: emission over time up to the total, ageing, stopping, removal when done,
// the property-list form and the presets.
#include "engine/2d/ParticleBatchNode.h"
#include "engine/2d/Particles.h"
#include "engine/2d/Scene.h"
#include "tests/engine/NodeTestSupport.h"
#include "tests/lib/TempFolder.h"

#include <gtest/gtest.h>

using namespace tavik2d;
using Particles = nodetest::EngineTest;

namespace {

// Particle systems are built with a known total, rate and life, then stepped by hand with
// update(), so the number alive after each step can be worked out from rate and time. One test
// lets the director's frames do the stepping instead. The others check what sets a system up, a
// property list or a preset, and what holds it, a parent that it leaves when done or a batch node.
ParticleSystem* emitter(int total, float rate, float life) {
    ParticleSystem* ps = ParticleSystem::createWithTotalParticles(total);
    ps->setEmissionRate(rate);
    ps->setLife(life);
    return ps;
}

} // namespace

TEST_F(Particles, EmitAtTheRateUpToTheTotalAndDieAtTheEndOfTheirLife) {
    // At 10 particles a second one is due every 0.1 s, and each lives 1 s.
    ParticleSystem* ps = emitter(5, 10, 1);
    ps->update(0.35f);  // 3.5 particles' worth of time
    EXPECT_EQ(ps->getParticleCount(), 3);
    EXPECT_FALSE(ps->isFull());
    // Born at 0.1, 0.2 and 0.3 s into the frame, each has lived the rest of it.
    ASSERT_EQ(ps->getParticles().size(), 3u);
    // The first, born at 0.1 s, has lived 0.25 s of its second when the frame ends at 0.35 s, so
    // 0.75 s remain. The third, born at 0.3 s, has 0.95 s left.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ps->getParticles()[i].timeToLive, 0.75f + 0.1f * i, 1e-5f);
    // By 0.7 s seven particles would be due, but the total stops the count at five. The two new
    // ones are born at 0.4 and 0.5 s.
    ps->update(0.35f);
    EXPECT_EQ(ps->getParticleCount(), 5);
    EXPECT_TRUE(ps->isFull());
    EXPECT_FALSE(ps->addParticle());
    ps->stopSystem();  // no more are born; those there live their life out
    ps->update(0.65f);  // at 1.35 s the three born by 0.3 s reach the end of their life
    // The two left were born at 0.4 and 0.5 s and last until 1.4 and 1.5 s.
    EXPECT_EQ(ps->getParticleCount(), 2);
    ps->update(1.0f);
    EXPECT_EQ(ps->getParticleCount(), 0);
    EXPECT_FALSE(ps->isActive());
}

TEST_F(Particles, ADurationStopsEmissionAndResetStartsAgain) {
    ParticleSystem* ps = emitter(100, 10, 5);
    ps->setDuration(0.5f);
    ps->update(0.3f);
    EXPECT_TRUE(ps->isActive());
    // This step reaches 0.6 s and so crosses the duration of 0.5 s.
    ps->update(0.3f);
    EXPECT_FALSE(ps->isActive());
    // The count is taken as it stands, so the test does not depend on how many births the frame
    // that crosses the end allows. With a life of 5 s nothing dies by 0.9 s, so an equal count
    // later means that nothing was born.
    const int emitted = ps->getParticleCount();
    ps->update(0.3f);
    EXPECT_EQ(ps->getParticleCount(), emitted);  // stopped: no more, the living ones go on
    ps->resetSystem();
    EXPECT_TRUE(ps->isActive());
    // 0.05 s at 10 a second is half a particle. The old ones had more than 4 s left, so a count of
    // zero shows that the reset ended them.
    ps->update(0.05f);  // the old particles die, nothing is due yet
    EXPECT_EQ(ps->getParticleCount(), 0);
}

TEST_F(Particles, AFinishedSystemRemovesItselfWhenAsked) {
    Node* parent = Node::create();
    ParticleSystem* ps = emitter(10, 100, 0.2f);
    ps->setDuration(0.1f);
    ps->setAutoRemoveOnFinish(true);
    parent->addChild(ps);
    // Emission ends at 0.1 s and the last life at about 0.3 s, well within ten steps of 0.15 s.
    // The parent is asked before each step, so a system that has removed itself is not updated
    // again.
    for (int i = 0; i < 10 && parent->getChildrenCount(); ++i) ps->update(0.15f);
    EXPECT_EQ(parent->getChildrenCount(), 0);
}

TEST_F(Particles, ARunningSystemIsDrivenByTheFrames) {
    Scene* scene = Scene::create();
    ParticleSystem* ps = emitter(50, 20, 10);
    scene->addChild(ps);
    director()->runWithScene(scene);
    // Four frames of 0.25 s at 20 a second allow at most 20 births, and none dies within a life of
    // 10 s. The lower bound leaves room for frame time that does not reach the system.
    for (int i = 0; i < 4; ++i) frame(0.25f);
    EXPECT_GT(ps->getParticleCount(), 10);
    EXPECT_LE(ps->getParticleCount(), 20);
}

TEST_F(Particles, APropertyListSetsTheEmitter) {
    TempFolder dir;
    const std::string file = dir.write("fx/fire.plist", R"(<?xml version="1.0"?><plist><dict>
        <key>maxParticles</key><real>50</real>
        <key>particleLifespan</key><real>2</real>
        <key>duration</key><real>-1</real>
        <key>angle</key><real>90</real>
        <key>emitterType</key><integer>1</integer>
        <key>maxRadius</key><real>100</real>
        <key>minRadius</key><real>10</real>
        <key>startColorRed</key><real>1</real>
        <key>startColorAlpha</key><real>0.5</real>
        <key>blendFuncSource</key><integer>770</integer>
        <key>blendFuncDestination</key><integer>1</integer>
        <key>textureFileName</key><string>fire.png</string>
      </dict></plist>)");
    ParticleSystemQuad* ps = ParticleSystemQuad::create(file);
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->getTotalParticles(), 50);
    // 50 particles over a life of 2 s give 25 a second. The list itself holds no rate.
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 25);  // the total over one life
    EXPECT_EQ(ps->getDuration(), ParticleSystem::DURATION_INFINITY);
    EXPECT_EQ(ps->getEmitterMode(), 1);
    // The larger radius of the list is where particles start and the smaller one where they end.
    EXPECT_FLOAT_EQ(ps->getStartRadius(), 100);
    EXPECT_FLOAT_EQ(ps->getEndRadius(), 10);
    // Green and blue are not in the list and come out as 0.
    EXPECT_EQ(ps->getStartColor(), Color4F(1, 0, 0, 0.5f));
    EXPECT_TRUE(ps->isBlendAdditive());
    // "fire.plist" has 10 characters, so cutting them leaves the folder with its slash: the
    // texture is looked for beside the list.
    EXPECT_EQ(ps->getTextureFileName(), file.substr(0, file.size() - 10) + "fire.png");
    ps->update(0.5f);
    // Half a second at 25 a second is 12.5, and only whole particles are born.
    EXPECT_EQ(ps->getParticleCount(), 12);

    EXPECT_EQ(ParticleSystemQuad::create(dir.path("missing.plist")), nullptr);
    ValueMap empty;
    // An empty map still gives a system, one with no room for particles, while a missing file
    // gives nullptr.
    EXPECT_EQ(ParticleSystemQuad::create(empty)->getTotalParticles(), 0);
}

TEST_F(Particles, PresetsHaveTheirOwnNumbersUnlessGivenOne) {
    ParticleExplosion* explosion = ParticleExplosion::create();
    ASSERT_NE(explosion, nullptr);
    EXPECT_EQ(explosion->getTotalParticles(), 700);
    EXPECT_FLOAT_EQ(explosion->getDuration(), 0.1f);
    // A given total replaces only the preset's own number; the endless duration and the additive
    // blending stay.
    ParticleFire* fire = ParticleFire::createWithTotalParticles(10);
    EXPECT_EQ(fire->getTotalParticles(), 10);
    EXPECT_EQ(fire->getDuration(), ParticleSystem::DURATION_INFINITY);
    EXPECT_TRUE(fire->isBlendAdditive());
    // init() through the base runs the preset's own.
    Node* asNode = new ParticleSnow();
    asNode->autorelease();
    EXPECT_TRUE(asNode->init());
    EXPECT_EQ(static_cast<ParticleSnow*>(asNode)->getTotalParticles(), 700);
}

TEST_F(Particles, ABatchNodeTakesSystemsAtAnIndex) {
    ParticleBatchNode* batch = ParticleBatchNode::create("stars.png");
    EXPECT_EQ(batch->getCapacity(), ParticleBatchNode::DEFAULT_CAPACITY);
    ParticleSystem* a = emitter(1, 1, 1);
    ParticleSystem* b = emitter(1, 1, 1);
    batch->insertChild(a, 0);
    // Inserting at 0 again pushes the first system to index 1.
    batch->insertChild(b, 0);
    EXPECT_EQ(batch->getChildren().at(0), b);
    EXPECT_EQ(b->getBatchNode(), batch);
    batch->removeChildAtIndex(5, true);  // ignored
    batch->removeChildAtIndex(0, true);
    EXPECT_EQ(batch->getChildrenCount(), 1);
    // Leaving the batch also clears the system's link back to it.
    EXPECT_EQ(b->getBatchNode(), nullptr);
}
