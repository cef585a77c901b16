// Lights: directions kept as the node's rotation, spot cones, and the creation arguments.
#include "engine/2d/Light.h"
#include "tests/engine/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tavik2d;
using LightTest = nodetest::EngineTest;

TEST_F(LightTest, DirectionSurvivesTheRotation) {
    DirectionLight* light = DirectionLight::create(Vec3(0, 0, -1), Color3B(10, 20, 30));
    EXPECT_EQ(light->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(light->getLightType(), LightType::DIRECTIONAL);
    // (0, 0, -1) and (0, 0, 2) point opposite ways, a case where the turn between them has no
    // single axis. The lengths differ on purpose: a rotation keeps no length, so (0, 0, 2) reads
    // back as (0, 0, 1).
    for (const Vec3& direction : {Vec3(0, 0, -1), Vec3(0, 0, 2), Vec3(1, -2, 3), Vec3(0, -1, 0),
                                  Vec3(-4, 0, 0), Vec3(0.3f, 0.9f, -0.1f)}) {
        light->setDirection(direction);
        Vec3 expected = direction.getNormalized();
        Vec3 actual = light->getDirection();
        EXPECT_NEAR(actual.x, expected.x, 1e-4) << direction.x << "," << direction.y << "," << direction.z;
        EXPECT_NEAR(actual.y, expected.y, 1e-4) << direction.x << "," << direction.y << "," << direction.z;
        EXPECT_NEAR(actual.z, expected.z, 1e-4) << direction.x << "," << direction.y << "," << direction.z;
    }
    // In the world, a turned parent turns the light.
    Node* parent = Node::create();
    parent->addChild(light);
    light->setDirection(Vec3(1, 0, 0));
    parent->setRotation(90);  // clockwise in the x-y plane
    // The local +x direction, turned 90 degrees clockwise by the parent, points to -y in the
    // world.
    Vec3 world = light->getDirectionInWorld();
    EXPECT_NEAR(world.x, 0, 1e-4);
    EXPECT_NEAR(world.y, -1, 1e-4);
    // A zero vector has no direction to turn to. The x of 1 is the value set above; it is relative
    // to the parent, so the parent's turn does not show in it.
    light->setDirection(Vec3());
    EXPECT_NEAR(light->getDirection().x, 1, 1e-4) << "a zero direction changes nothing";
}

TEST_F(LightTest, SpotConeAndPointRange) {
    SpotLight* spot = SpotLight::create(Vec3(0, -1, 0), Vec3(1, 2, 3), Color3B(), 0.5f, 1.0f, 80);
    EXPECT_EQ(spot->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_NEAR(spot->getDirection().y, -1, 1e-4);
    EXPECT_EQ(spot->getInnerAngle(), 0.5f);
    // The angles are in radians, and their cosines must follow from the values given at creation.
    EXPECT_NEAR(spot->getCosInnerAngle(), std::cos(0.5f), 1e-6);
    EXPECT_NEAR(spot->getCosOuterAngle(), std::cos(1.0f), 1e-6);
    EXPECT_EQ(spot->getRange(), 80.f);

    PointLight* point = PointLight::create(Vec3(4, 5, 6), Color3B(1, 1, 1), 25);
    EXPECT_EQ(point->getPosition3D(), Vec3(4, 5, 6));
    EXPECT_EQ(point->getRange(), 25.f);
    EXPECT_EQ(point->getLightType(), LightType::POINT);

    AmbientLight* ambient = AmbientLight::create(Color3B(9, 9, 9));
    EXPECT_EQ(ambient->getColor(), Color3B(9, 9, 9));
    // Being enabled, the intensity of 1 and the flag LIGHT0 are defaults, since create takes just
    // the colour.
    EXPECT_TRUE(ambient->isEnabled());
    EXPECT_EQ(ambient->getIntensity(), 1.f);
    EXPECT_EQ(ambient->getLightFlag(), LightFlag::LIGHT0);
}
