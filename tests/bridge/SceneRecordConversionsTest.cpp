// Physics, scene-editor timeline and navigation record conversions: reader cases and pushers.
#include "RecordTestSupport.h"

#include "bridge/conversions/SceneRecordConversions.h"

#include <string>

using namespace tavik2d;
using rectest::joined;
using rectest::kAbsent;
using rectest::reader;
using rectest::refused;
using tavikstudio::timeline::AnimationInfo;

namespace {

// Covers the conversions of physics, animation and navigation records between Lua tables and C++
// structs, in both directions. For reading, a row names a record kind and gives a Lua expression,
// and the struct read from it is turned into text and compared with the expected text or a
// refusal. For pushing, a record goes onto the Lua stack and a Lua expression over it, as v, is
// compared with text. The fixture registers a shape class first, because the type name of a ray
// cast's hit object is looked up by its C++ type. A last test pushes agent parameters and reads
// them back.
std::string agentText(const NavMeshAgentParam& p) {
    return joined(p.radius, p.height, p.maxAcceleration, p.maxSpeed, p.collisionQueryRange,
                  p.pathOptimizationRange, p.separationWeight, p.updateFlags, p.obstacleAvoidanceType,
                  p.queryFilterType);
}

// Built on first use and then shared. The material and animation readers start from values no case
// expects (7s and the name "caller"), so a field that the Lua table lacks must be overwritten with
// its default: {restitution = true} has to give 0,0,0, and a 7 would show a field left alone.
const rectest::Readers& readers() {
    static const rectest::Readers table = {
        {"material", reader<PhysicsMaterial>(lua_read_physics_material, [](const PhysicsMaterial& m) {
             return joined(m.density, m.restitution, m.friction);
         }, PhysicsMaterial(7, 7, 7))},
        {"animation", reader<AnimationInfo>(lua_read_animation_info, [](const AnimationInfo& a) {
             // The quotes make an empty name visible, as in '',0,0 for a name that is a table.
             return "'" + a.name + "'," + joined(a.startIndex, a.endIndex);
         }, AnimationInfo("caller", 7, 7))},
        {"agent", reader<NavMeshAgentParam>(lua_read_navmesh_agent_param, agentText)},
        {"link", reader<OffMeshLinkData>(lua_read_off_mesh_link_data, [](const OffMeshLinkData& l) {
             return joined(l.startPosition.x, l.startPosition.y, l.startPosition.z) + "|" +
                    joined(l.endPosition.x, l.endPosition.y, l.endPosition.z);
         })},
    };
    return table;
}

// A missing agent range follows the radius: 0.6 gives 7.2 (times 12) and 18 (times 30), and radius
// 2 gives 24 and 60. A range that is given wins, so radius '1' with collisionQueryRange 5 gives 5
// and 30. Numeric text counts as a number, while other text or a table leaves the default. The
// three integer fields keep one byte: 300 becomes 44, -1 becomes 255 and 2.9 becomes 2. A link
// needs both positions as tables, though a coordinate missing inside one reads as 0.
const rectest::ReadCase kReadCases[] = {
    {"material", "{density = 1, friction = '0.5'}", "1,0,0.5"},
    {"material", "{restitution = true}", "0,0,0"},
    {"material", "5", refused},
    {"animation", "{name = 'run', startIndex = 10.9}", "'run',10,0"},
    {"animation", "{name = 5, startIndex = '3', endIndex = -2.5}", "'5',3,-2"},
    {"animation", "{name = {}, endIndex = 'x'}", "'',0,0"},
    {"animation", kAbsent, refused},
    {"agent", "{}", "0.6,2,8,3.5,7.2,18,2,27,3,0"},
    {"agent", "{radius = 2}", "2,2,8,3.5,24,60,2,27,3,0"},
    {"agent", "{radius = '1', collisionQueryRange = 5}", "1,2,8,3.5,5,30,2,27,3,0"},
    {"agent", "{radius = {}}", "0.6,2,8,3.5,7.2,18,2,27,3,0"},
    {"agent", "{updateFlags = 300, obstacleAvoidanceType = -1, queryFilterType = 2.9}", "0.6,2,8,3.5,7.2,18,2,44,255,2"},
    {"agent", "{maxSpeed = 'fast', height = 1.5, maxAcceleration = 4, separationWeight = 0, pathOptimizationRange = 9}",
     "0.6,1.5,4,3.5,7.2,9,0,27,3,0"},
    {"agent", "'agent'", refused},
    {"link", "{startPosition = {x = 1}}", refused},
    {"link", "{startPosition = {}, endPosition = {z = 2}}", "0,0,0|0,0,2"},
    {"link", "{startPosition = 5, endPosition = {}}", refused},
    {"link", "{}", refused},
    {"link", "nil", refused},
};

// Adds nothing to Ref except a C++ type of its own, which can then be registered under the shape's
// Lua name.
class TestShape : public Ref {};

class SceneRecordConversions : public rectest::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        // The type's metatable has to exist before tolua_cclass below fills it in by name.
        tolua_usertype(L, "tv.PhysicsShape");
        // A null name stands for the global table, so the tv module is opened inside it. Every
        // tolua_beginmodule leaves its table on the stack until the matching tolua_endmodule, so
        // the two must stay paired.
        tolua_module(L, nullptr, 0);
        tolua_beginmodule(L, nullptr);
        tolua_module(L, "tv", 0);
        tolua_beginmodule(L, "tv");
        tolua_cclass(L, "PhysicsShape", "tv.PhysicsShape", "tv.Ref", nullptr);
        tolua_endmodule(L);
        tolua_endmodule(L);
        // The stand-in is pushed as the class registered for it, as every engine object is.
        registerLuaTypeName(typeid(TestShape), "PhysicsShape", "tv.PhysicsShape");
    }

    void TearDown() override {
        luaTypeByTypeid.erase(luaTypeKey(typeid(TestShape)));  // the other tests' registry
        RecordFixture::TearDown();
    }

    // Engine classes start with their Ref; the records only know PhysicsShape by name.
    static PhysicsShape* asShape(Ref* object) { return static_cast<PhysicsShape*>(static_cast<void*>(object)); }
};

TEST_F(SceneRecordConversions, ReadersApplyTheirDefaultsAndLeaveTheStackAlone) {
    // The ranges follow the radius read in the same call, computed from its float value.
    EXPECT_EQ(NavMeshAgentParam().collisionQueryRange, static_cast<float>(0.6f * 12.0));
    runReadCases(readers(), kReadCases);
}

TEST_F(SceneRecordConversions, PushersBuildTheRecordsFields) {
    PhysicsContactData contact;
    contact.points[0] = Vec2(1, 2);
    contact.points[1] = Vec2(3, 4);
    contact.points[2] = Vec2(9, 9);  // not in use
    // Only the first count points are pushed. The third point is set, yet the Lua list has length
    // 2.
    contact.count = 2;
    contact.normal = Vec2(0, 1);
    PhysicsContactData overfull = contact;
    // The count is capped at the capacity of the points array: 99 yields a list of 4, the same
    // number that the record shows as POINT_MAX.
    overfull.count = 99;
    PhysicsRayCastInfo ray;
    ray.start = Vec2(0, 0);
    ray.end = Vec2(10, 0);
    ray.contact = Vec2(4, 0);
    ray.normal = Vec2(-1, 0);
    // 0.4 has no exact float form, so the check formats it to two decimals.
    ray.fraction = 0.4f;
    auto* shape = new TestShape;
    auto* sprite = new convtest::TestSprite;
    // Copied before any shape is set, so ray itself still has none and its shape field reads as
    // nil in Lua.
    PhysicsRayCastInfo hitShape = ray;
    hitShape.shape = asShape(shape);
    PhysicsRayCastInfo hitSprite = ray;
    // The cast changes only the static type. The object is still a sprite, and the pushed value
    // must carry the Lua type of the real object, tv.Sprite, not that of the field.
    hitSprite.shape = asShape(sprite);

    // In Lua the ray's end is named ended, since end is a reserved word there, and the check also
    // makes sure that no 'end' key exists. Results are joined texts: "2 14 1 4" is two points, x
    // of the first (1) beside y of the second (4), the normal's y, then POINT_MAX.
    const rectest::PushCase cases[] = {
        {"material", [](lua_State* S) { lua_push_physics_material(S, PhysicsMaterial(1, 0.5f, 0.25f)); },
         "v.density .. ',' .. v.restitution .. ',' .. v.friction", "1,0.5,0.25"},
        {"contact data with two points", [&](lua_State* S) { lua_push_physics_contact_data(S, &contact); },
         "#v.points .. ' ' .. v.points[1].x .. v.points[2].y .. ' ' .. v.normal.y .. ' ' .. v.POINT_MAX", "2 14 1 4"},
        {"contact data claiming more points than it holds", [&](lua_State* S) { lua_push_physics_contact_data(S, &overfull); },
         "#v.points", "4"},
        {"ray cast without a shape", [&](lua_State* S) { lua_push_physics_ray_cast_info(S, ray); },
         "tostring(v.shape) .. ' ' .. v.start.x .. ',' .. v.ended.x .. ',' .. v.contact.x .. ',' .. v.normal.x "
         ".. ' ' .. tostring(v['end']) .. ' ' .. string.format('%.2f', v.fraction)",
         "nil 0,10,4,-1 nil 0.40"},
        {"ray cast hitting a shape", [&](lua_State* S) { lua_push_physics_ray_cast_info(S, hitShape); },
         "tolua.type(v.shape)", "tv.PhysicsShape"},
        {"ray cast hitting an object of a registered class", [&](lua_State* S) { lua_push_physics_ray_cast_info(S, hitSprite); },
         "tolua.type(v.shape)", "tv.Sprite"},
        {"animation info", [](lua_State* S) { lua_push_animation_info(S, AnimationInfo("walk", 3, 9)); },
         "v.name .. v.startIndex .. v.endIndex", "walk39"},
        {"agent parameters", [](lua_State* S) { lua_push_navmesh_agent_param(S, NavMeshAgentParam()); },
         "string.format('%.1f %g %g %g %.1f %g %g %d %d %d', v.radius, v.height, v.maxAcceleration, v.maxSpeed, "
         "v.collisionQueryRange, v.pathOptimizationRange, v.separationWeight, v.updateFlags, "
         "v.obstacleAvoidanceType, v.queryFilterType)",
         "0.6 2 8 3.5 7.2 18 2 27 3 0"},
        {"off-mesh link", [](lua_State* S) { lua_push_off_mesh_link_data(S, OffMeshLinkData{Vec3(1, 2, 3), Vec3(4, 5, 6)}); },
         "v.startPosition.x .. v.startPosition.z .. v.endPosition.y", "135"},
    };
    runPushCases(cases);

    // A null record or a null state must push nothing at all, not even nil, so the top stays at 0.
    lua_settop(L, 0);
    lua_push_physics_contact_data(L, nullptr);
    lua_push_physics_ray_cast_info(nullptr, ray);
    EXPECT_EQ(lua_gettop(L), 0);
    // Drops the references held since the two new calls, and only now, because the records pushed
    // above point at these objects.
    shape->release();
    sprite->release();
}

// Setting the radius leaves pathOptimizationRange at its default of 18. The pushed table has to
// carry that field: if it were absent, the reader would work out 1.25 * 30 = 37.5 and the two
// texts would differ.
TEST_F(SceneRecordConversions, AgentParametersComeBackAsTheyWent) {
    NavMeshAgentParam param;
    param.radius = 1.25f;
    param.collisionQueryRange = 3;
    param.updateFlags = 7;
    lua_push_navmesh_agent_param(L, param);
    NavMeshAgentParam back;
    ASSERT_TRUE(lua_read_navmesh_agent_param(L, 1, &back, "f"));
    EXPECT_EQ(agentText(back), agentText(param));
}

} // namespace
