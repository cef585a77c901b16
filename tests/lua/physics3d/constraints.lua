-- The constraints: creators tried in their declared order, defaults filled in, the getters with
-- no Lua form, and a joint that really holds a body up.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("physics3d")

local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
local origin, up = {x = 0, y = 0, z = 0}, {x = 0, y = 1, z = 0}

local function body(mass, y)
  local transform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, y or 0, 0, 1}
  return tv.Physics3DRigidBody:create({mass = mass or 1, shape = tv.Physics3DShape:createSphere(0.5),
                                       originalTransform = transform})
end

t.case("creators choose their signature by count, then in order, and push the kind", function()
  local a, b = body(), body()
  local cases = {
    {tv.Physics3DHingeConstraint, {a, origin, up}, "tv.Physics3DHingeConstraint", 2},
    {tv.Physics3DHingeConstraint, {a, identity, true}, "tv.Physics3DHingeConstraint", 2},
    {tv.Physics3DHingeConstraint, {a, origin, up, true}, "tv.Physics3DHingeConstraint", 2},
    {tv.Physics3DHingeConstraint, {a, b, identity, identity}, "tv.Physics3DHingeConstraint", 2},
    {tv.Physics3DHingeConstraint, {a, identity}, "tv.Physics3DHingeConstraint", 2},
    {tv.Physics3DHingeConstraint, {a, b, origin, origin, up, up}, "tv.Physics3DHingeConstraint", 2},
    {tv.Physics3DHingeConstraint, {a, b, origin, origin, up, up, false}, "tv.Physics3DHingeConstraint", 2},
    {tv.Physics3DHingeConstraint, {a, b, identity, identity, true}, "tv.Physics3DHingeConstraint", 2},
    {tv.Physics3DPointToPointConstraint, {a, origin}, "tv.Physics3DPointToPointConstraint", 1},
    {tv.Physics3DPointToPointConstraint, {a, b, origin, origin}, "tv.Physics3DPointToPointConstraint", 1},
    {tv.Physics3DConeTwistConstraint, {a, identity}, "tv.Physics3DConeTwistConstraint", 4},
    {tv.Physics3DConeTwistConstraint, {a, b, identity, identity}, "tv.Physics3DConeTwistConstraint", 4},
    {tv.Physics3D6DofConstraint, {a, identity, true}, "tv.Physics3D6DofConstraint", 5},
    {tv.Physics3D6DofConstraint, {a, b, identity, identity, false}, "tv.Physics3D6DofConstraint", 5},
    {tv.Physics3DSliderConstraint, {a, b, identity, identity, true}, "tv.Physics3DSliderConstraint", 3},
  }
  for i, case in ipairs(cases) do
    local c = case[1]:create(unpack(case[2]))
    t.eq(tolua.type(c), case[3], "case " .. i)
    t.eq(c:getConstraintType(), case[4], "case " .. i .. " kind")
    t.eq(c:getbtContraint(), nil, "case " .. i .. " the library's constraint has no Lua form")
    t.eq(c:getUserData(), nil, "case " .. i .. " user data")
  end
  -- The one-body 6-dof form joins its body as B.
  local six = tv.Physics3D6DofConstraint:create(a, identity, true)
  t.eq(six:getBodyA(), nil, "6-dof body A")
  t.same(six:getBodyB(), a, "6-dof body B")
  local hinge = tv.Physics3DHingeConstraint:create(a, b, identity, identity)
  t.same(hinge:getBodyA(), a, "hinge body A")
  t.same(hinge:getBodyB(), b, "hinge body B")
  t.eq(tv.Physics3DHingeConstraint:create(nil, origin, up), nil, "no body, no constraint")
  luarun.drain()
end)

t.case("overloaded creators raise the count error, never the invalid-arguments error", function()
  local a = body()
  local cases = {
    {"overloaded", "tv.Physics3DHingeConstraint:create", 1, 4, function() return tv.Physics3DHingeConstraint:create(a) end},
    {"overloaded", "tv.Physics3DHingeConstraint:create", 3, 4, function() return tv.Physics3DHingeConstraint:create(a, "x", up) end},
    {"overloaded", "tv.Physics3D6DofConstraint:create", 3, 5, function() return tv.Physics3D6DofConstraint:create(a, "x", true) end},
    {"overloaded", "tv.Physics3DPointToPointConstraint:create", 3, 2, function() return tv.Physics3DPointToPointConstraint:create(a, a, origin) end},
    {"overloaded", "tv.Physics3DConeTwistConstraint:create", 0, 2, function() return tv.Physics3DConeTwistConstraint:create() end},
    {"static", "tv.Physics3DSliderConstraint:create", 4, 5, function() return tv.Physics3DSliderConstraint:create(a, a, identity, identity) end},
  }
  for _, case in ipairs(cases) do
    t.raises(errors.count(case[1], case[2], case[3], case[4]), case[5])
  end
  t.raises(errors.invalid("lua_tavik_physics3d_Physics3DSliderConstraint_create"),
           function() return tv.Physics3DSliderConstraint:create(a, a, identity, {1, 2}, true) end)
  local joint = tv.Physics3DPointToPointConstraint:new()
  t.eq(joint:init(a, origin), true, "init with one body")
  t.same(joint:getBodyA(), a, "init's body")
  t.raises(errors.count("member", "tv.Physics3DPointToPointConstraint:init", 1, 2), function() return joint:init(a) end)
  luarun.drain()
end)

t.case("limits take their defaults; getHingeAngle has two forms", function()
  local a = body()
  local hinge = tv.Physics3DHingeConstraint:create(a, origin, up)
  t.same(hinge:setLimit(-1, 1), hinge, "two numbers")
  t.truthy(math.abs(hinge:getLowerLimit() + 1) < 1e-6 and math.abs(hinge:getUpperLimit() - 1) < 1e-6, "limits set")
  hinge:setLimit(-0.5, 0.5, 0.9, 0.3, 1.0)
  t.raises(errors.count("member", "tv.Physics3DHingeConstraint:setLimit", 1, 2), function() return hinge:setLimit(1) end)
  t.raises(errors.count("member", "tv.Physics3DHingeConstraint:setLimit", 6, 2), function() return hinge:setLimit(1, 2, 3, 4, 5, 6) end)
  t.raises(errors.invalid("lua_tavik_physics3d_Physics3DHingeConstraint_setLimit"), function() return hinge:setLimit(1, {}) end)
  t.eq(type(hinge:getHingeAngle()), "number", "no arguments")
  t.eq(type(hinge:getHingeAngle(identity, identity)), "number", "two frames")
  t.raises(errors.count("member", "tv.Physics3DHingeConstraint:getHingeAngle", 1, 0), function() return hinge:getHingeAngle(identity) end)

  local cone = tv.Physics3DConeTwistConstraint:create(a, identity)
  cone:setLimit(0.5, 0.25, 0.125)
  t.eq(cone:getSwingSpan1(), 0.5, "swing span 1")
  t.eq(cone:getTwistSpan(), 0.125, "twist span")
  t.raises(errors.count("member", "tv.Physics3DConeTwistConstraint:setLimit", 2, 3), function() return cone:setLimit(1, 2) end)
  t.raises(errors.invalid("lua_tavik_physics3d_Physics3DConeTwistConstraint_setLimit"),
           function() return cone:setLimit(1, 2, 3, "x") end)

  local six = tv.Physics3D6DofConstraint:create(a, body(), identity, identity, true)
  six:setLinearLowerLimit({x = -1, y = -2, z = -3})
  six:setLinearUpperLimit({x = 1, y = 2, z = 3})
  t.eq(six:getLinearLowerLimit().y, -2, "lower limit")
  t.eq(six:isLimited(0), true, "axis 0 limited")
  for _, axis in ipairs({-1, 6, 1000}) do
    t.eq(six:isLimited(axis), false, "axis " .. axis .. " has no limit")
  end
  luarun.drain()
end)

t.case("a constraint made by new answers with zeros and ignores its setters", function()
  local slider = tv.Physics3DSliderConstraint:new()
  slider:setLowerLinLimit(3)
  t.eq(slider:getLowerLinLimit(), 0, "no library constraint behind it")
  t.eq(slider:isEnabled(), false, "not enabled")
  t.eq(slider:getBodyA(), nil, "no body")
  local world = tv.Physics3DWorld:new()
  world:addPhysics3DConstraint(slider)
  world:stepSimulate(1 / 60)
  luarun.drain()
end)

t.case("a point-to-point joint holds a body up against gravity", function()
  local world = tv.Physics3DWorld:new()
  local anchor, hanging = body(0, 0), body(1, -1)
  world:addPhysics3DObject(anchor)
  world:addPhysics3DObject(hanging)
  local joint = tv.Physics3DPointToPointConstraint:create(anchor, hanging, origin, {x = 0, y = 1, z = 0})
  world:addPhysics3DConstraint(joint)
  t.eq(anchor:getConstraintCount(), 1, "the world lists the joint with its bodies")
  t.same(hanging:getConstraint(0), joint, "on both")
  for _ = 1, 60 do world:stepSimulate(1 / 60) end
  t.truthy(hanging:getWorldTransform()[14] > -1.2, "still hanging: " .. hanging:getWorldTransform()[14])
  world:removePhysics3DConstraint(joint)
  t.eq(anchor:getConstraintCount(), 0, "removed from the bodies too")
  for _ = 1, 60 do world:stepSimulate(1 / 60) end
  t.truthy(hanging:getWorldTransform()[14] < -3, "falls once released")
  world:removeAllPhysics3DObjects()
  luarun.drain()
end)
