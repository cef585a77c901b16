-- tv.Physics3DRigidBody and tv.Physics3DShape: overloads tried in order, rows without a Lua form,
-- the shape creators and their errors.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("physics3d")

local function body()
  return tv.Physics3DRigidBody:create({mass = 2, shape = tv.Physics3DShape:createBox({x = 1, y = 1, z = 1})})
end

local function near(a, b) return math.abs(a - b) < 1e-5 end

t.case("setAngularFactor takes a number, then a vector, and names no invalid argument", function()
  local b = body()
  t.same(b:setAngularFactor(0.5), b, "number form returns the body")
  local f = b:getAngularFactor()
  t.truthy(near(f.x, 0.5) and near(f.y, 0.5) and near(f.z, 0.5), "one float for every axis")
  b:setAngularFactor("0.25")
  t.truthy(near(b:getAngularFactor().z, 0.25), "a numeric string is a number")
  b:setAngularFactor({x = 0, y = 1, z = 0})
  f = b:getAngularFactor()
  t.truthy(f.x == 0 and f.y == 1 and f.z == 0, "vector form")
  t.raises(errors.count("member", "tv.Physics3DRigidBody:setAngularFactor", 1, 1), function() return b:setAngularFactor("x") end)
  t.raises(errors.count("member", "tv.Physics3DRigidBody:setAngularFactor", 0, 1), function() return b:setAngularFactor() end)
  luarun.drain()
end)

t.case("constraints on a body: added, read by index, removed by index or by object", function()
  local a, b = body(), body()
  local joint = tv.Physics3DPointToPointConstraint:create(a, {x = 0, y = 0, z = 0})
  local other = tv.Physics3DPointToPointConstraint:create(b, {x = 0, y = 0, z = 0})
  a:addConstraint(joint)
  a:addConstraint(other)
  a:addConstraint(joint)
  t.eq(a:getConstraintCount(), 2, "a constraint is listed once")
  t.same(a:removeConstraint(0), a, "removal by index returns the body")
  t.same(a:getConstraint(0), other, "the first is gone")
  a:removeConstraint(7)
  t.eq(a:getConstraintCount(), 1, "an index past the end removes nothing")
  a:removeConstraint(other)
  t.eq(a:getConstraintCount(), 0, "removal by object")
  a:removeConstraint(nil)
  t.raises(errors.count("member", "tv.Physics3DRigidBody:removeConstraint", 1, 1), function() return a:removeConstraint("x") end)
  luarun.drain()
end)

t.case("a description table gives the body its mass, inertia, shape and starting transform", function()
  local shape = tv.Physics3DShape:createSphere(1)
  local cases = {
    {des = {mass = 1, shape = shape}, invMass = 1, y = 0},
    {des = {}, invMass = 0, y = 0},
    {des = {mass = "2", shape = shape}, invMass = 0.5, y = 0},
    {des = {mass = 4, shape = shape, originalTransform = {1, 2, 3}}, invMass = 0.25, y = 0},
    {des = {mass = 1, shape = "box", originalTransform = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 7, 0, 1}},
     invMass = 1, y = 7},
  }
  for i, case in ipairs(cases) do
    local b = tv.Physics3DRigidBody:create(case.des)
    t.eq(tolua.type(b), "tv.Physics3DRigidBody", "case " .. i)
    t.truthy(near(b:getInvMass(), case.invMass), "case " .. i .. " inverse mass " .. b:getInvMass())
    t.eq(b:getWorldTransform()[14], case.y, "case " .. i .. " starting height")
  end
  local plain = tv.Physics3DRigidBody:create({mass = 1, shape = shape}):getInvInertiaDiagLocal()
  t.truthy(plain.x == 0 and plain.y == 0 and plain.z == 0, "no inertia unless given")
  local inertia = tv.Physics3DRigidBody:create({mass = 1, shape = shape, localInertia = {x = 2, y = 4, z = 8}})
  t.truthy(near(inertia:getInvInertiaDiagLocal().z, 0.125), "local inertia given")
  t.raises(errors.invalid("lua_tavik_physics3d_Physics3DRigidBody_create"), function() return tv.Physics3DRigidBody:create(1) end)
  t.raises(errors.count("static", "tv.Physics3DRigidBody:create", 0, 1), function() return tv.Physics3DRigidBody:create() end)
  t.raises(errors.invalid("lua_tavik_physics3d_Physics3DRigidBody_init"), function() return inertia:init({}) end)
  t.raises(errors.count("member", "tv.Physics3DRigidBody:init", 0, 1), function() return inertia:init() end)
  luarun.drain()
end)

t.case("a body made by new is usable", function()
  local b = tv.Physics3DRigidBody:new()
  t.eq(b:getInvMass(), 0, "static")
  b:setFriction(0.25)
  t.eq(b:getFriction(), 0.25, "friction")
  b:setDamping(0.5, 0.25)
  t.eq(b:getLinearDamping(), 0.5, "linear damping")
  t.eq(b:getAngularDamping(), 0.25, "angular damping")
  b:setKinematic(true)
  t.eq(b:isKinematic(), true, "kinematic")
  t.eq(b:getRigidBody(), nil, "the library's body has no Lua form")
  local world = tv.Physics3DWorld:new()
  world:addPhysics3DObject(b)
  world:stepSimulate(1 / 60)
  world:removeAllPhysics3DObjects()
  luarun.drain()
end)

t.case("shape creators and their errors", function()
  local kinds = {
    {tv.Physics3DShape:createBox({x = 1, y = 2, z = 3}), 1}, {tv.Physics3DShape:createSphere(1), 2},
    {tv.Physics3DShape:createCylinder(1, 2), 3}, {tv.Physics3DShape:createCapsule(1, 2), 4},
  }
  for i, case in ipairs(kinds) do
    t.eq(case[1]:getShapeType(), case[2], "shape kind " .. i)
    t.eq(case[1]:getbtShape(), nil, "the library's shape has no Lua form")
  end
  t.eq(tv.Physics3DShape:createSphere(-1), nil, "a negative radius makes no shape")
  -- No script can make a tv.Vec3 list, so a hull always has no points: such a hull would crash
  -- the first collision it took part in.
  t.eq(tv.Physics3DShape:createConvexHull(nil, 0), nil, "no hull of no points")
  t.eq(tv.Physics3DShape:createConvexHull(nil, 3), nil, "nor of three points that are not there")
  t.raises(errors.invalid("lua_tavik_physics3d_Physics3DShape_createConvexHull"),
           function() return tv.Physics3DShape:createConvexHull({}, 3) end)
  t.raises(errors.count("static", "tv.Physics3DShape:createConvexHull", 1, 2),
           function() return tv.Physics3DShape:createConvexHull(nil) end)
  t.raises(errors.count("static", "tv.Physics3DShape:createSphere", 0, 1), function() return tv.Physics3DShape:createSphere() end)
  t.raises(errors.count("static", "tv.Physics3DShape:createCapsule", 1, 2), function() return tv.Physics3DShape:createCapsule(1) end)

  local shape = tv.Physics3DShape:new()
  t.eq(shape:getShapeType(), 0, "a new shape has no geometry")
  t.eq(shape:initBox({x = 1, y = 1, z = 1}), true, "initBox")
  t.eq(shape:getShapeType(), 1, "now a box")
  t.eq(shape:initSphere(2), true, "initSphere replaces the box")
  -- A shape a body uses keeps its geometry: the library holds on to it.
  local b = tv.Physics3DRigidBody:create({mass = 1, shape = shape})
  t.eq(shape:initCapsule(1, 1), false, "in use")
  t.eq(shape:getShapeType(), 2, "still a sphere")
  t.eq(b:getInvMass(), 1, "the body is unaffected")
  luarun.drain()
end)
