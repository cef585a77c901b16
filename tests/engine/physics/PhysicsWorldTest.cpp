// 2D physics in frames the director steps: gravity, contacts and their bit masks, ray casts,
// queries, joints, and the lifetimes of what scripts hold without reference counts.
#include "engine/2d/Node.h"
#include "engine/2d/Scene.h"
#include "engine/app/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsContact.h"
#include "engine/physics/PhysicsJoint.h"
#include "engine/physics/PhysicsShape.h"
#include "engine/physics/PhysicsWorld.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace tavik2d;

namespace {

// Runs small physics scenes through the director and checks where the bodies end up and which
// events they raise. Each test starts with an entered scene that has its own world; place() hangs
// a body on a node there, and frames() lets the director step the world, after which the nodes
// show the bodies' places. Contacts come back through event listeners that write to a journal
// owned by the test. Tests of queries or manual stepping switch automatic stepping off and call
// the world directly. The last test needs no scene and works on polygon moments alone.
class Physics : public nodetest::EngineTest {
protected:
    void SetUp() override {
        scene = createSceneWithPhysics();
        world = scene->getPhysicsWorld();
        director()->runWithScene(scene);
        // Spent here so that the frames a test counts all run with the scene already entered.
        frame();  // the scene enters
    }

    // A node at position carrying body, in the running scene.
    Node* place(PhysicsBody* body, const Vec2& position) {
        // The position is set before the body is attached and the node enters the scene, so the
        // body starts out in its final place. The returned pointer is borrowed: a test that uses
        // the node after removing it from the scene has to retain it first.
        Node* node = Node::create();
        node->setPosition(position);
        node->setPhysicsBody(body);
        scene->addChild(node);
        return node;
    }

    // With the default length, 60 frames make one second of simulated time.
    void frames(int count, float dt = 1.f / 60) {
        for (int i = 0; i < count; ++i) frame(dt);
    }

    // A listener of every contact at fixed priority 1; its begin answers `collide`.
    EventListenerPhysicsContact* listen(std::vector<std::string>* journal, bool collide = true) {
        // The callbacks keep the bare journal pointer, so the journal must outlive every contact
        // the listener can still hear. A fixed-priority listener is tied to no node; a test that
        // loops over cases has to remove it by hand.
        auto* listener = EventListenerPhysicsContact::create();
        listener->onContactBegin = [journal, collide](PhysicsContact&) {
            journal->push_back("begin");
            return collide;
        };
        listener->onContactSeparate = [journal](PhysicsContact&) { journal->push_back("separate"); };
        director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        return listener;
    }

    // Both pointers are borrowed: the scene owns the world, and the test releases neither.
    Scene* scene = nullptr;
    PhysicsWorld* world = nullptr;
};

// The ground: a static segment along y = 0 from x = -500 to 500.
PhysicsBody* ground() {
    return PhysicsBody::createEdgeSegment(Vec2(-500, 0), Vec2(500, 0));
}

} // namespace

TEST_F(Physics, ABodyFallsUnderGravityWithTheFrames) {
    Node* ball = place(PhysicsBody::createCircle(10), Vec2(100, 300));
    // Stepping in 60 pieces misses the exact 49 by at most 98 / 120, about 0.8 units, which the
    // tolerance of 2 covers.
    frames(60);
    // One second of gravity 98 down: about 49 units, and a speed of about 98.
    EXPECT_NEAR(ball->getPositionY(), 300 - 49, 2);
    EXPECT_FLOAT_EQ(ball->getPositionX(), 100);
    EXPECT_NEAR(ball->getPhysicsBody()->getVelocity().y, -98, 1);
    EXPECT_EQ(ball->getPhysicsBody()->getWorld(), world);
}

TEST_F(Physics, TheSameFramesGiveTheSamePlaces) {
    auto run = [this](float x) {
        Node* box = place(PhysicsBody::createBox(Size(20, 20)), Vec2(x, 200));
        // The impulse is horizontal but acts 5 above the centre, so it spins the box as well as
        // pushing it. Without the spin the comparison of rotations would prove nothing, which is
        // why the last check wants it nonzero.
        box->getPhysicsBody()->applyImpulse(Vec2(30, 0), Vec2(0, 5));
        return box;
    };
    Node* a = run(-100);
    Node* b = run(100);
    frames(30);
    // Compared exactly, with no tolerance: the same start and impulse must give identical results,
    // wherever the box stands along x.
    EXPECT_EQ(a->getPositionY(), b->getPositionY());
    EXPECT_EQ(a->getPositionX() + 200, b->getPositionX());
    EXPECT_EQ(a->getRotation(), b->getRotation());
    EXPECT_NE(a->getRotation(), 0);
}

TEST_F(Physics, TimeStandsStillWhenPausedOrStoppedAndStepsByHand) {
    Node* ball = place(PhysicsBody::createCircle(10), Vec2(0, 300));
    director()->pause();
    frames(10);
    EXPECT_EQ(ball->getPositionY(), 300);
    director()->resume();
    // From here frames still pass but leave the world alone; only step() moves it.
    world->setAutoStep(false);
    frames(10);
    EXPECT_EQ(ball->getPositionY(), 300);
    // The library moves by the velocity a step starts with: the second step moves a body at rest.
    world->step(0.25f);
    world->step(0.25f);
    EXPECT_LT(ball->getPositionY(), 300);
    const float y = ball->getPositionY();
    // The speed scales the time of a step, so at 0 even a step of half a second moves nothing.
    world->setSpeed(0);
    world->step(0.5f);
    EXPECT_EQ(ball->getPositionY(), y);
}

TEST_F(Physics, AMovedNodeMovesItsBody) {
    Node* ball = place(PhysicsBody::createCircle(10), Vec2(0, 300));
    PhysicsBody* body = ball->getPhysicsBody();
    // With gravity on, the two frames below would pull the ball off (50, 60) and the exact
    // comparisons would fail.
    body->setGravityEnable(false);
    ball->setPosition(Vec2(50, 60));
    // The body follows at once, before any frame has run.
    EXPECT_EQ(body->getPosition(), Vec2(50, 60));
    // These frames check the other direction: a step must not put the node back where the body
    // used to be.
    frames(2);
    EXPECT_EQ(ball->getPosition(), Vec2(50, 60));
    EXPECT_EQ(body->getPosition(), Vec2(50, 60));
}

TEST_F(Physics, ContactsBeginAndSeparateWhenTheBitMasksAskForThem) {
    struct Case {
        int categoryA, contactTestB;
        std::vector<std::string> heard;
    };
    // A contact is heard when the box's category and the ground's contact-test mask share a bit: 2
    // & 2 is 2, but 2 & 4 is 0. The box's own contact-test mask keeps its default, so it adds
    // nothing in any case.
    const Case cases[] = {
        {1, 0, {}},                    // the default contact-test mask hears nothing
        {2, 2, {"begin"}},             // the box's category meets the ground's contact-test mask
        {2, 4, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> journal;
        EventListenerPhysicsContact* listener = listen(&journal);
        Node* floor = place(ground(), Vec2::ZERO);
        // No bounce: one begin, one separation.
        Node* box = place(PhysicsBody::createBox(Size(20, 20), PhysicsMaterial(0.1f, 0, 0.5f)), Vec2(0, 30));
        box->getPhysicsBody()->setCategoryBitmask(c.categoryA);
        floor->getPhysicsBody()->setContactTestBitmask(c.contactTestB);
        // The box's underside starts 20 above the ground and lands after about 0.64 seconds, some
        // 38 frames, so it is at rest when the second is over.
        frames(60);
        EXPECT_EQ(journal, c.heard) << "category " << c.categoryA << ", contact test " << c.contactTestB;
        EXPECT_NEAR(box->getPositionY(), 10, 1) << "the box rests on the ground";
        // Removing a box that still touches the ground ends the contact, so the separation arrives
        // only now, after the journal was compared.
        box->removeFromParent();
        // An unheard case leaves the journal empty, and back() on an empty vector is undefined.
        if (!c.heard.empty()) EXPECT_EQ(journal.back(), "separate");
        floor->removeFromParent();
        // The listener points to this round's journal, which dies with the round; left registered,
        // it would write into a dead vector during the next case.
        director()->getEventDispatcher()->removeEventListener(listener);
    }
}

TEST_F(Physics, ABeginAnsweredFalseLetsTheShapesPass) {
    std::vector<std::string> journal;
    listen(&journal, false);
    Node* floor = place(ground(), Vec2::ZERO);
    // With all bits set, the mask meets any category that is not 0, so the box can keep its
    // default.
    floor->getPhysicsBody()->setContactTestBitmask(-1);
    Node* box = place(PhysicsBody::createBox(Size(20, 20)), Vec2(0, 30));
    frames(90);
    // A separation is still reported for a pair that never collided, once the shapes no longer
    // overlap.
    EXPECT_EQ(journal, std::vector<std::string>({"begin", "separate"}));
    // Below -10 the whole box, 20 high, has passed the ground line. An unhindered fall of 1.5
    // seconds takes it to about -80.
    EXPECT_LT(box->getPositionY(), -10);
}

TEST_F(Physics, CollisionBitMasksAndGroupsDecideWhetherShapesCollide) {
    struct Case {
        int collisionA, groupA, groupB;
        bool rests;
    };
    // With group 0 the masks decide, and a 0 on the box's side alone is enough to let it through.
    // A shared group outranks the masks: 3 and 3 collide although the mask is 0, and -3 and -3
    // pass although it has every bit set.
    const Case cases[] = {{-1, 0, 0, true}, {0, 0, 0, false}, {0, 3, 3, true}, {-1, -3, -3, false}};
    for (const Case& c : cases) {
        Node* floor = place(ground(), Vec2::ZERO);
        Node* box = place(PhysicsBody::createBox(Size(20, 20)), Vec2(0, 30));
        box->getPhysicsBody()->setCollisionBitmask(c.collisionA);
        box->getPhysicsBody()->setGroup(c.groupA);
        floor->getPhysicsBody()->setGroup(c.groupB);
        frames(90);
        EXPECT_EQ(box->getPositionY() > 0, c.rests) << c.collisionA << " " << c.groupA << " " << c.groupB;
        box->removeFromParent();
        floor->removeFromParent();
    }
}

TEST_F(Physics, ARayCastReportsTheShapesItCrossesNearestFirst) {
    Node* near = place(PhysicsBody::createBox(Size(20, 20)), Vec2(100, 0));
    Node* far = place(PhysicsBody::createCircle(10), Vec2(200, 0));
    // No frame runs between placing the bodies and casting the ray, so the world has to find them
    // where they were just put.
    world->setAutoStep(false);
    std::vector<PhysicsRayCastInfo> hits;
    // The info arrives by reference, so it is copied for the checks after the cast. Returning true
    // asks for the next shape.
    auto all = [&hits](PhysicsWorld&, const PhysicsRayCastInfo& info, void*) {
        hits.push_back(info);
        return true;
    };
    world->rayCast(all, Vec2(0, 0), Vec2(400, 0), nullptr);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].shape, near->getPhysicsBody()->getFirstShape());
    EXPECT_NEAR(hits[0].contact.x, 90, 1e-3);
    EXPECT_NEAR(hits[0].contact.y, 0, 1e-3);
    EXPECT_NEAR(hits[0].normal.x, -1, 1e-3);
    // The fraction is measured along the whole ray: the box's left face is at 90 of 400, so 0.225,
    // and the circle's edge at 190 gives 0.475.
    EXPECT_NEAR(hits[0].fraction, 90.f / 400, 1e-5);
    EXPECT_EQ(hits[0].end, Vec2(400, 0));
    EXPECT_EQ(hits[1].shape, far->getPhysicsBody()->getFirstShape());
    EXPECT_NEAR(hits[1].fraction, 190.f / 400, 1e-5);

    hits.clear();
    world->rayCast([&hits](PhysicsWorld&, const PhysicsRayCastInfo& info, void*) {
        hits.push_back(info);
        return false;  // the first is enough
    }, Vec2(0, 0), Vec2(400, 0), nullptr);
    EXPECT_EQ(hits.size(), 1u);
    hits.clear();
    // Both shapes reach up only to y = 10, so a ray at 50 crosses neither.
    world->rayCast(all, Vec2(0, 50), Vec2(400, 50), nullptr);
    EXPECT_TRUE(hits.empty());
}

TEST_F(Physics, PointAndRectangleQueriesFindWhatIsThere) {
    Node* box = place(PhysicsBody::createBox(Size(20, 20)), Vec2(100, 100));
    Node* ball = place(PhysicsBody::createCircle(10), Vec2(300, 100));
    world->setAutoStep(false);
    PhysicsShape* boxShape = box->getPhysicsBody()->getFirstShape();
    PhysicsShape* ballShape = ball->getPhysicsBody()->getFirstShape();

    auto collectAt = [this](const Rect& rect) {
        std::vector<PhysicsShape*> found;
        world->queryRect([&found](PhysicsWorld&, PhysicsShape& shape, void*) {
            found.push_back(&shape);
            return true;
        }, rect, nullptr);
        return found;
    };
    // This rectangle lies wholly inside the box, which spans 90 to 110, and crosses none of its
    // edges; it must still count as a hit.
    EXPECT_EQ(collectAt(Rect(95, 95, 10, 10)), std::vector<PhysicsShape*>({boxShape}));
    EXPECT_EQ(collectAt(Rect(0, 0, 400, 200)).size(), 2u);
    // Covers x from 150 to 200, the gap between the box's side at 110 and the ball's edge at 290.
    EXPECT_TRUE(collectAt(Rect(150, 0, 50, 200)).empty());

    std::vector<PhysicsShape*> found;
    world->queryPoint([&found](PhysicsWorld&, PhysicsShape& shape, void*) {
        found.push_back(&shape);
        return true;
    }, Vec2(305, 100), nullptr);
    EXPECT_EQ(found, std::vector<PhysicsShape*>({ballShape}));
    EXPECT_EQ(world->getShape(Vec2(100, 108)), boxShape);
    EXPECT_EQ(world->getShape(Vec2(150, 100)), nullptr);
    EXPECT_EQ(world->getShapes(Vec2(300, 100)).size(), 1u);
    EXPECT_TRUE(world->getShapes(Vec2(0, 0)).empty());
    // Near a corner, 12.7 from the centre: inside a square of half-width 10, but outside a circle
    // of radius 10.
    EXPECT_TRUE(boxShape->containsPoint(Vec2(109, 91)));
    EXPECT_FALSE(boxShape->containsPoint(Vec2(111, 100)));
}

TEST_F(Physics, AJointHoldsTwoBodiesTogetherUntilRemoved) {
    Node* anchor = place(PhysicsBody::createCircle(5), Vec2(0, 200));
    anchor->getPhysicsBody()->setDynamic(false);
    Node* weight = place(PhysicsBody::createCircle(5), Vec2(60, 200));
    // No length is passed. The rod takes it from where the bodies stand now, 60 apart, so they
    // must be placed before this call.
    PhysicsJoint* rod = PhysicsJointDistance::construct(anchor->getPhysicsBody(), weight->getPhysicsBody(),
                                                        Vec2::ZERO, Vec2::ZERO);
    ASSERT_NE(rod, nullptr);
    // construct() only builds the joint; it acts on the bodies once the world has it.
    world->addJoint(rod);
    frames(120);
    // The weight swings on its rod: always 60 from the anchor, and below it by now.
    EXPECT_NEAR(weight->getPosition().distance(anchor->getPosition()), 60, 0.5);
    EXPECT_LT(weight->getPositionY(), 200);
    EXPECT_EQ(anchor->getPosition(), Vec2(0, 200));
    EXPECT_EQ(weight->getPhysicsBody()->getJoints(), std::vector<PhysicsJoint*>({rod}));

    // The test does not touch rod again after this, since a removed joint comes to its end.
    world->removeJoint(rod);
    EXPECT_TRUE(weight->getPhysicsBody()->getJoints().empty());
    // Two seconds of free fall cover about 196 units, well past the 100 asked for.
    frames(120);
    EXPECT_GT(weight->getPosition().distance(anchor->getPosition()), 100);
}

TEST_F(Physics, AFixedJointWeldsAndAPinTurnsAroundItsPivot) {
    Node* a = place(PhysicsBody::createBox(Size(10, 10)), Vec2(0, 100));
    Node* b = place(PhysicsBody::createBox(Size(10, 10)), Vec2(10, 100));
    // The pivot is in world coordinates: (5, 100) is the middle of the side the two boxes share.
    world->addJoint(PhysicsJointFixed::construct(a->getPhysicsBody(), b->getPhysicsBody(), Vec2(5, 100)));
    // Pushes up at the left end of a, so the pair turns as well as rises; the weld must keep both
    // the distance and the common angle.
    a->getPhysicsBody()->applyImpulse(Vec2(0, 50), Vec2(-5, 0));
    frames(30);
    EXPECT_NEAR(a->getPosition().distance(b->getPosition()), 10, 0.2);
    EXPECT_NEAR(a->getRotation(), b->getRotation(), 0.5);

    Node* hub = place(PhysicsBody::createCircle(5), Vec2(0, -100));
    hub->getPhysicsBody()->setDynamic(false);
    Node* arm = place(PhysicsBody::createBox(Size(40, 4)), Vec2(20, -100));
    PhysicsJoint* pin = PhysicsJointPin::construct(hub->getPhysicsBody(), arm->getPhysicsBody(), Vec2(0, -100));
    // The arm spans x from 0 to 40 and so starts inside the hub of radius 5; colliding, the two
    // would be pushed apart against the pin. Set before the joint enters the world.
    pin->setCollisionEnable(false);  // the hub overlaps the arm
    world->addJoint(pin);
    frames(30);
    EXPECT_NEAR(arm->getPosition().distance(Vec2(0, -100)), 20, 0.5);
    EXPECT_GT(arm->getRotation(), 10);  // clockwise: the free end went down
}

TEST_F(Physics, ChangesFromAContactListenerWaitForTheEndOfTheStep) {
    Node* floor = place(ground(), Vec2::ZERO);
    floor->getPhysicsBody()->setContactTestBitmask(-1);
    Node* box = place(PhysicsBody::createBox(Size(20, 20)), Vec2(0, 30));
    // The listener takes the box out of the scene, which drops the scene's hold on it, while the
    // checks after the frames still read it.
    box->retain();
    auto* listener = EventListenerPhysicsContact::create();
    listener->onContactBegin = [this, box](PhysicsContact& contact) {
        EXPECT_NE(contact.getContactData(), nullptr);
        box->removeFromParent();  // the body leaves the world while it steps
        world->step(1);           // refused: the world is stepping
        return true;
    };
    director()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    frames(60);
    // Only the ground is left: the removal asked for during the step was carried out after it.
    EXPECT_EQ(world->getAllBodies().size(), 1u);
    EXPECT_EQ(box->getPhysicsBody()->getWorld(), nullptr);
    box->release();
}

TEST_F(Physics, MassAndMomentFollowTheShapes) {
    PhysicsBody* body = PhysicsBody::create();
    EXPECT_EQ(body->getMass(), PhysicsBody::MASS_DEFAULT);
    // Mass is density times area, 2 x 314.159 for radius 10, and the body takes over the sum of
    // its shapes.
    PhysicsShape* circle = body->addShape(PhysicsShapeCircle::create(10, PhysicsMaterial(2, 0, 0)));
    EXPECT_NEAR(body->getMass(), 2 * 314.159f, 0.01);
    EXPECT_NEAR(body->getMoment(), circle->getMoment(), 0.01);
    circle->setMass(5);
    EXPECT_NEAR(body->getMass(), 5, 1e-4);
    // With its last shape gone the body falls back to the default mass rather than 0.
    body->removeShape(circle);
    EXPECT_EQ(body->getMass(), PhysicsBody::MASS_DEFAULT);
    EXPECT_EQ(circle->getBody(), nullptr);
    body->setMass(-1);  // refused
    EXPECT_EQ(body->getMass(), PhysicsBody::MASS_DEFAULT);
    EXPECT_EQ(PhysicsShapePolygon::create(nullptr, 0), nullptr);
    const Vec2 two[] = {Vec2(0, 0), Vec2(1, 1)};
    // Two points enclose no area, so no shape is made, just as for the null array.
    EXPECT_EQ(PhysicsShapePolygon::create(two, 2), nullptr);
}

namespace {

// The hook is a plain function that carries no state, so its list is a function static. It
// outlives a test and has to be cleared before use. The pointers in it serve only for comparison,
// as the objects behind them have ended.
std::vector<std::pair<PhysicsPlainObject, void*>>& forgotten() {
    static std::vector<std::pair<PhysicsPlainObject, void*>> list;
    return list;
}

void remember(PhysicsPlainObject kind, void* object) {
    forgotten().emplace_back(kind, object);
}

} // namespace

TEST_F(Physics, JointsAndWorldsTellTheScriptSideWhenTheyEnd) {
    forgotten().clear();
    setPhysicsForgetHook(remember);
    Scene* other = createSceneWithPhysics();
    other->retain();
    PhysicsWorld* otherWorld = other->getPhysicsWorld();
    PhysicsBody* a = PhysicsBody::create();
    PhysicsBody* b = PhysicsBody::create();
    // Keeps both bodies past the clearing of the pool, so their joint lists can be read once the
    // world is gone.
    a->retain();
    b->retain();
    PhysicsJoint* kept = PhysicsJointGear::construct(a, b, 0, 2);
    PhysicsJoint* dropped = PhysicsJointMotor::construct(a, b, 1);
    otherWorld->addJoint(kept);
    otherWorld->addJoint(dropped);
    otherWorld->removeJoint(dropped);
    other->release();  // the world and its joint end with the scene
    // Lets go of the references the pool still holds, so that everything due to end has reported
    // before the list is compared.
    pool.clear();
    // Unhooked before the checks, so that the fixture's own world, ending later, adds nothing to
    // the list.
    setPhysicsForgetHook(nullptr);
    // The order counts: the removed joint comes first, then the one the world still had, and the
    // world itself last.
    const std::vector<std::pair<PhysicsPlainObject, void*>> expected = {
        {PhysicsPlainObject::Joint, dropped},
        {PhysicsPlainObject::Joint, kept},
        {PhysicsPlainObject::World, otherWorld},
    };
    EXPECT_EQ(forgotten(), expected);
    EXPECT_TRUE(a->getJoints().empty());
    a->release();
    b->release();
}

// Frames of a real player last a little more or less than a tick: the steps stay ticks, and a
// crate landing on an edge stays on it however the frames fall, and comes to rest.
TEST_F(Physics, UnevenFramesLandACrateOnAnEdgeAndLetItRest) {
    // Ten times the usual pull: after falling 85 units the crate lands at about 408 units a
    // second, nearly 7 units a tick, so one step can carry it deep into the edge.
    world->setGravity(Vec2(0, -980));
    place(ground(), Vec2::ZERO);
    Node* crate = place(PhysicsBody::createBox(Size(30, 30), PhysicsMaterial(1, 0, 1)), Vec2(0, 100));
    PhysicsBody* body = crate->getPhysicsBody();
    // The four lengths average 1.01 ticks, so the frames drift steadily against the ticks.
    const float lengths[] = {1.f / 60, 1.02f / 60, 0.97f / 60, 1.05f / 60};
    float lowest = 100;
    for (int i = 0; i < 240; ++i) {
        frame(lengths[i % 4]);
        // Taken every frame, because the final height alone would hide a crate that sank in and
        // was pushed back out.
        lowest = std::min(lowest, crate->getPositionY());
    }
    EXPECT_GT(lowest, 8);
    EXPECT_NEAR(crate->getPositionY(), 15.5f, 0.5f);
    EXPECT_TRUE(body->isResting());
    // The crate's mass is 30 x 30 at density 1, so 900, and this impulse sends it up at 400 units
    // a second. After 20 frames it has risen by about 79, past the 60 checked below.
    body->applyImpulse(Vec2(0, 900 * 400));
    EXPECT_FALSE(body->isResting());
    frames(20);
    EXPECT_GT(crate->getPositionY(), 60);
}

// Moments, areas-from-hulls and polygon bodies over many polygons in a row: every hull's working
// copy lands somewhere new in the heap, also at the end of what is mapped, where a read past its
// last point faults. The moments stay those of the shapes.
TEST(PolygonHulls, ManyPolygonsInARowEachGiveTheirMoment) {
    const std::vector<std::vector<Vec2>> shapes = {
        {Vec2(0, 0), Vec2(-2147483648.f, 1), Vec2(0, -2147483648.f)},
        {Vec2(0, 0), Vec2(10, 0), Vec2(0, 10)},
        {Vec2(0, 0), Vec2(10, 0), Vec2(10, 10), Vec2(0, 10)},
        {Vec2(0, 0), Vec2(5, -3), Vec2(10, 0), Vec2(8, 6), Vec2(2, 6)},
    };
    // The offset (-5, -5) moves the square's centre to the origin. The moment is then (10 x 10 +
    // 10 x 10) / 12, about 16.67.
    const float square = PhysicsShapePolygon::calculateMoment(1, shapes[2].data(), 4, Vec2(-5, -5));
    EXPECT_NEAR(square, 100.f / 6, 0.01f);  // a unit mass over a 10 x 10 square about its centre
    for (int i = 0; i < 20000; ++i) {
        const auto& points = shapes[static_cast<size_t>(i) % shapes.size()];
        const float moment = PhysicsShapePolygon::calculateMoment(1, points.data(),
                                                                  static_cast<int>(points.size()));
        // A NaN fails this comparison too. ASSERT ends the test at the first bad polygon instead
        // of reporting thousands.
        ASSERT_GT(moment, 0) << "polygon " << i % shapes.size();
    }
}
