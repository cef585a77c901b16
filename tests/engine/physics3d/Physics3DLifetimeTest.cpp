// 3D physics lifetimes: what keeps what alive among worlds, bodies, shapes, constraints and
// components, and what the library holds by address that must outlive it.
#include "engine/base/AutoreleasePool.h"
#include "engine/physics3d/Physics3DComponent.h"
#include "engine/physics3d/Physics3DConstraint.h"
#include "engine/physics3d/Physics3DObject.h"
#include "engine/physics3d/Physics3DRigidBody.h"
#include "engine/physics3d/Physics3DShape.h"
#include "engine/physics3d/Physics3DWorld.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tavik2d;

namespace {

// Checks reference counts and destruction order among 3D physics objects. A test creates its
// objects, takes its own references with kept(), and then drains the autorelease pool, so that the
// counts left are those of the test and of the objects that hold one another. It then releases
// owners in a chosen order and looks at the survivors. Whatever is neither kept nor held by
// another object by the time of the drain is gone afterwards. Worlds are made with new, so the
// test owns their first reference.
void drain() { PoolManager::getInstance()->getCurrentPool()->clear(); }

// Adds the test's reference to the one the pool holds; once the pool is drained the test's
// remains, and each kept object needs a release of its own.
template <class T>
T* kept(T* object) {
    object->retain();
    return object;
}

// The body comes back with only the pool holding it: keep it or give it to a world before
// draining. The tests pass mass 0 for bodies meant to stay put, such as a floor or an anchor.
Physics3DRigidBody* ball(float mass, float y) {
    Physics3DRigidBody* body = nullptr;
    Physics3DShape* shape = Physics3DShape::createSphere(0.5f);
    Physics3DRigidBodyDes des;
    des.mass = mass;
    des.shape = shape;
    Mat4::createTranslation(0, y, 0, &des.originalTransform);
    body = Physics3DRigidBody::create(&des);
    return body;
}

TEST(Physics3DLifetime, AConstraintKeepsItsBodiesAndLeavesTheirListsWhenItGoes) {
    Physics3DRigidBody* a = kept(ball(1, 0));
    Physics3DRigidBody* b = kept(ball(1, 2));
    // The pivot offsets meet at one point: b stands at y = 2, and 2 below its centre is the centre
    // of a.
    auto* joint = kept(Physics3DPointToPointConstraint::create(a, b, Vec3(), Vec3(0, -2, 0)));
    drain();
    a->addConstraint(joint);
    ASSERT_EQ(a->getConstraintCount(), 1u);
    EXPECT_EQ(a->getReferenceCount(), 2u) << "the body is held by the script and the joint";
    // Being listed by a body does not hold the joint, so this is its last reference and it ends
    // here.
    joint->release();
    EXPECT_EQ(a->getConstraintCount(), 0u) << "a dead joint is off the list";
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();
    b->release();
}

TEST(Physics3DLifetime, ABodyThatGoesFirstLeavesNoTraceInAConstraintItListed) {
    Physics3DRigidBody* a = kept(ball(1, 0));
    Physics3DRigidBody* other = kept(ball(1, 0));
    Physics3DRigidBody* third = kept(ball(1, 0));
    auto* joint = kept(Physics3DPointToPointConstraint::create(a, Vec3()));
    drain();
    // Being listed takes no part in the ownership: the joint holds a, whom it joins, and neither
    // of the two that only list it.
    other->addConstraint(joint);  // listed by bodies it does not join
    third->addConstraint(joint);
    EXPECT_EQ(a->getReferenceCount(), 2u) << "the joint holds its body";
    other->release();
    joint->release();  // would touch the dead body's list if it still knew it
    EXPECT_EQ(third->getConstraintCount(), 0u) << "the dead joint is off the list of the body still there";
    EXPECT_EQ(a->getReferenceCount(), 1u) << "the dead joint let go of its body";
    third->release();
    a->release();
}

TEST(Physics3DLifetime, AWorldReleasesEverythingAndClearsWhatReferredToIt) {
    auto* world = new Physics3DWorld();
    Physics3DRigidBody* a = kept(ball(0, 0));
    Physics3DRigidBody* b = kept(ball(1, 1));
    Physics3DRigidBody* referrer = kept(ball(1, 5));
    auto* joint = kept(Physics3DHingeConstraint::create(a, b, Vec3(), Vec3(), Vec3(0, 1, 0), Vec3(0, 1, 0)));
    auto* component = kept(Physics3DComponent::create(b));
    drain();
    world->addPhysics3DObject(a);
    world->addPhysics3DObject(b);
    world->addPhysics3DConstraint(joint);
    component->addToPhysicsWorld(world);
    // The referrer is never added to the world; it only points at it. Its pointer must be cleared
    // all the same when the world ends.
    referrer->setPhysicsWorld(world);
    world->stepSimulate(1.0f / 60);
    world->release();
    EXPECT_EQ(referrer->getPhysicsWorld(), nullptr);
    EXPECT_EQ(a->getPhysicsWorld(), nullptr);
    EXPECT_EQ(a->getConstraintCount(), 0u);
    EXPECT_EQ(joint->getReferenceCount(), 1u);
    // The component was in the world that has just ended, so syncing it must cope with having no
    // world behind it.
    component->syncNodeToPhysics();
    // The joint and the component go before the bodies they were built on.
    for (Ref* object : std::vector<Ref*>{joint, component, referrer, a, b}) object->release();
}

TEST(Physics3DLifetime, AComponentThatGoesFirstLeavesTheWorldsSteps) {
    auto* world = new Physics3DWorld();
    Physics3DRigidBody* body = ball(1, 0);
    auto* component = kept(Physics3DComponent::create(body));
    drain();
    component->addToPhysicsWorld(world);
    component->release();
    // Neither the test nor the pool holds the body any more, so body is valid only until the world
    // is released.
    ASSERT_EQ(world->getPhysicsObjects().size(), 1u) << "the world keeps the body";
    world->stepSimulate(1.0f / 60);  // would sync the dead component's node
    // Element 13 is the y of the translation; the body started at 0, so a single step must already
    // move it below.
    EXPECT_LT(body->getWorldTransform().m[13], 0) << "the body falls on";
    world->release();
}

TEST(Physics3DLifetime, ACallbackMayEmptyAndDropTheWorldItIsCalledFrom) {
    auto* world = new Physics3DWorld();
    Physics3DRigidBody* floor = ball(0, 0);
    // Two spheres of radius 0.5 with centres 0.5 apart overlap from the start, so the first step
    // already reports a contact.
    Physics3DRigidBody* falling = ball(1, 0.5f);
    world->addPhysics3DObject(floor);
    world->addPhysics3DObject(falling);
    drain();  // the world is their only owner
    int calls = 0;
    bool dropped = false;
    falling->setCollisionCallback([&](const Physics3DCollisionInfo& info) {
        ++calls;
        EXPECT_FALSE(info.collisionPointList.empty());
        world->removeAllPhysics3DObjects();
        // The flag limits this to one release, however often the callback runs.
        if (!dropped) world->release();  // the world's last owner but the step goes
        dropped = true;
    });
    floor->setCollisionCallback([&](const Physics3DCollisionInfo&) { ++calls; });
    // The world now counts two references: the callback gives up one during the step, and the
    // release at the end gives up the other.
    world->retain();
    world->stepSimulate(1.0f / 60);
    EXPECT_EQ(calls, 2) << "both objects of the pair heard of it, from copies";
    world->release();
}

TEST(Physics3DLifetime, AShapeInUseKeepsItsGeometryAndAHeightFieldKeepsItsSamples) {
    Physics3DShape* part = kept(Physics3DShape::createBox(Vec3(1, 1, 1)));
    // The null child is skipped rather than refused, so the compound is made with one child.
    Physics3DShape* compound = kept(Physics3DShape::createCompoundShape({{part, Mat4()}, {nullptr, Mat4()}}));
    EXPECT_EQ(compound->getCompoundChildren().size(), 1u);
    EXPECT_FALSE(part->initSphere(1)) << "the compound holds the box's geometry";
    // The call succeeds, but the compound is dropped from its own child list. Replacing the
    // children also frees the box, which the check on part relies on.
    EXPECT_TRUE(compound->initCompoundShape({{compound, Mat4()}}));
    EXPECT_TRUE(compound->getCompoundChildren().empty()) << "nothing contains itself";
    EXPECT_TRUE(part->initSphere(1)) << "the box is free once the compound lets it go";

    std::vector<float>* heights = new std::vector<float>{0, 1, 2, 3};
    Physics3DShape* field = kept(Physics3DShape::createHeightfield(2, 2, heights->data(), 1, 0, 3, true, false));
    // Frees the samples before the field is used, so a field that had kept only the pointer would
    // read freed memory in the ray cast.
    delete heights;  // the caller's samples go right after the call
    drain();
    auto* world = new Physics3DWorld();
    Physics3DRigidBodyDes des;
    des.shape = field;
    world->addPhysics3DObject(Physics3DRigidBody::create(&des));
    Physics3DWorld::HitResult hit;
    EXPECT_TRUE(world->rayCast(Vec3(0, 5, 0), Vec3(0, -5, 0), &hit));
    world->release();
    // The body made for the world was still in the pool and held the shape; it goes here, ahead of
    // the test's own reference to the field.
    drain();
    compound->release();
    part->release();
    field->release();
}

TEST(Physics3DLifetime, AConstraintWaitsForABodyThatLeftAndGoesOnceNothingElseHoldsIt) {
    auto* world = new Physics3DWorld();
    Physics3DRigidBody* anchor = kept(ball(0, 0));
    Physics3DRigidBody* bob = kept(ball(1, -2));
    auto* joint = kept(Physics3DPointToPointConstraint::create(anchor, bob, Vec3(), Vec3(0, 2, 0)));
    drain();
    world->addPhysics3DObject(anchor);
    world->addPhysics3DObject(bob);
    world->addPhysics3DConstraint(joint);
    // The joint leaves the simulation together with the bob, and the world sets it aside until the
    // bob returns.
    world->removePhysics3DObject(bob);
    world->stepSimulate(1.0f / 60);  // the bob is still held (its node lives elsewhere)
    world->addPhysics3DObject(bob);
    EXPECT_EQ(anchor->getConstraintCount(), 1u) << "the joint came back with its body";
    world->removePhysics3DObject(bob);
    EXPECT_EQ(joint->getReferenceCount(), 2u) << "held by the world while it waits";
    // The world can tell from this that the wait is pointless, and the next step drops the joint.
    bob->release();  // only the joint holds the bob now: it can never come back
    world->stepSimulate(1.0f / 60);
    EXPECT_EQ(joint->getReferenceCount(), 1u) << "the world let go of the joint";
    // Ends the joint and the bob it held, so neither pointer may be used from here on. The anchor
    // has its own reference and lasts to the end.
    joint->release();  // and with it the bob
    world->release();
    anchor->release();
}

TEST(Physics3DLifetime, ReshapingAJoinedOrSimulatedBodyIsRefused) {
    Physics3DRigidBody* a = kept(ball(1, 0));
    auto* joint = kept(Physics3DPointToPointConstraint::create(a, Vec3()));
    drain();
    Physics3DRigidBodyDes des;
    EXPECT_FALSE(a->init(&des)) << "the joint holds the library's body";
    joint->release();
    // The same description that was refused a moment ago is accepted once no joint holds the body,
    // even though it names no shape.
    EXPECT_TRUE(a->init(&des));
    auto* world = new Physics3DWorld();
    world->addPhysics3DObject(a);
    EXPECT_FALSE(a->init(&des)) << "the world holds it";
    world->release();
    a->release();
}

} // namespace
