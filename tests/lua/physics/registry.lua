-- The 2D physics module in tv: its classes, constants and the hand-written names beside the
-- generated ones.
local t = require "testing"
luarun.fixture("engine")

t.case("thirty classes with their bases", function()
  local bases = {
    PhysicsBody = "Ref", PhysicsShape = "Ref", PhysicsContact = "EventCustom",
    EventListenerPhysicsContact = "EventListenerCustom",
    EventListenerPhysicsContactWithGroup = "EventListenerPhysicsContact",
    PhysicsShapeBox = "PhysicsShapePolygon", PhysicsShapeEdgeBox = "PhysicsShapeEdgePolygon",
    PhysicsJointGear = "PhysicsJoint",
  }
  local count = 0
  for name in pairs(tv) do
    if name:find("Physics") then count = count + 1 end
  end
  t.eq(count, 30, "physics classes in tv")
  for class, base in pairs(bases) do
    t.same(getmetatable(getmetatable(tv[class])), getmetatable(tv[base]), class .. " derives from " .. base)
  end
  -- Registered without a base: nothing of tv.Ref.
  t.eq(tv.PhysicsWorld.retain, nil, "tv.PhysicsWorld:retain")
  t.eq(tv.PhysicsJoint.retain, nil, "tv.PhysicsJoint:retain")
  t.eq(type(tv.PhysicsBody.retain), "function", "tv.PhysicsBody:retain")
  t.truthy(tv.PhysicsDebugDraw, "tv.PhysicsDebugDraw exists without methods")
end)

t.case("both registrations leave the stack as they found it", function()
  luarun.fixture("physics")
  local into = {}
  local generated, manual, grown = luarun.registerPhysics(into)
  t.eq(generated, 1, "lua_tavik_physics_register")
  t.eq(manual, 0, "lua_tavik_physics_manual_register")
  t.eq(grown, 0, "stack growth")
  t.eq(rawget(into.tv.PhysicsBody, ".isclass"), true, "classes in the table's tv")
  t.eq(into.PHYSICS_INFINITY, PHYSICS_INFINITY, "the constant in the table on top")
end)

t.case("debug-draw constants on the world class and a global infinity", function()
  t.eq(tv.PhysicsWorld.DEBUGDRAW_NONE, 0, "NONE")
  t.eq(tv.PhysicsWorld.DEBUGDRAW_ALL, tv.PhysicsWorld.DEBUGDRAW_SHAPE + tv.PhysicsWorld.DEBUGDRAW_JOINT
       + tv.PhysicsWorld.DEBUGDRAW_CONTACT, "ALL is every flag")
  t.eq(type(PHYSICS_INFINITY), "number", "global PHYSICS_INFINITY")
  t.truthy(PHYSICS_INFINITY > 1e38, "PHYSICS_INFINITY is huge")
  t.eq(tv.PHYSICS_INFINITY, nil, "not a field of tv")
  luarun.fixture("physics")
  local _, world = require("physicsscene").scene()
  t.eq(world.DEBUGDRAW_ALL, tv.PhysicsWorld.DEBUGDRAW_ALL, "through a world object")
end)

t.case("hand-written names sit beside the generated ones, each class with its own getPoints", function()
  local polygon = getmetatable(tv.PhysicsShapePolygon)
  for _, name in ipairs({"getPoint", "getPointsCount", "getPoints", "create", "calculateArea", "calculateMoment"}) do
    t.eq(type(rawget(polygon, name)), "function", "tv.PhysicsShapePolygon." .. name)
  end
  local seen = {}
  for _, class in ipairs({"PhysicsShapePolygon", "PhysicsShapeBox", "PhysicsShapeEdgePolygon",
                          "PhysicsShapeEdgeBox", "PhysicsShapeEdgeChain"}) do
    local f = rawget(getmetatable(tv[class]), "getPoints")
    t.eq(type(f), "function", class .. ".getPoints")
    t.falsy(seen[f], class .. ".getPoints is its own")
    seen[f] = true
  end
  for class, names in pairs({PhysicsBody = {"getJoints", "createPolygon", "createEdgeChain", "createEdgePolygon"},
                             PhysicsShape = {"recenterPoints", "getPolyonCenter"},
                             PhysicsWorld = {"getScene", "queryPoint", "queryRect", "rayCast"},
                             EventListenerPhysicsContact = {"registerScriptHandler"}}) do
    for _, name in ipairs(names) do
      t.eq(type(rawget(getmetatable(tv[class]), name)), "function", class .. "." .. name)
    end
  end
end)
