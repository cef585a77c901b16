-- The hand-written 3D physics methods: collision callbacks, the ray cast, the shape creators from
-- point lists, and the component and sprite creators.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("physics3d")

local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}

local function at(x, y, z)
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}
end

local function body(mass, y, shape)
  return tv.Physics3DRigidBody:create({mass = mass, shape = shape or tv.Physics3DShape:createSphere(0.5),
                                       originalTransform = at(0, y, 0)})
end

-- A ball resting on a static box; the world steps until they have touched.
local function scene()
  local world = tv.Physics3DWorld:new()
  local floor = body(0, 0, tv.Physics3DShape:createBox({x = 10, y = 1, z = 10}))
  local ball = body(1, 0.9)
  world:addPhysics3DObject(floor)
  world:addPhysics3DObject(ball)
  return world, floor, ball
end

t.case("a collision callback receives both objects and the contact points", function()
  local world, floor, ball = scene()
  local seen
  local results = {pcall(ball.setCollisionCallback, ball, function(info) seen = seen or info end)}
  t.eq(#results, 1, "setCollisionCallback yields no value")
  t.eq(results[1], true, "and succeeds")
  t.same(world:stepSimulate(1 / 60), world, "stepSimulate keeps its own result around the callback")
  t.truthy(seen, "called")
  local objects = {[seen.objA] = true, [seen.objB] = true}
  t.truthy(objects[ball] and objects[floor], "both bodies")
  t.eq(tolua.type(seen.objA), "tv.Physics3DRigidBody", "under their own class")
  local point = seen.collisionPointList[1]
  t.truthy(point, "a contact point")
  for _, key in ipairs({"localPositionOnA", "worldPositionOnA", "localPositionOnB", "worldPositionOnB", "worldNormalOnB"}) do
    t.eq(type(point[key].y), "number", key)
  end
  t.eq(rawget(seen.collisionPointList, 0), nil, "points count from 1")
  world:removeAllPhysics3DObjects()
  luarun.drain()
end)

t.case("a second callback replaces the first; both stay registered; nil silences", function()
  local world, _, ball = scene()
  local calls = {first = 0, second = 0}
  ball:setCollisionCallback(function() calls.first = calls.first + 1 end)
  ball:setCollisionCallback(function() calls.second = calls.second + 1 end)
  local kinds = luarun.physics3d.handlers(ball)
  t.eq(#kinds, 2, "two handlers kept")
  t.eq(kinds[1], 10000, "first custom kind")
  t.eq(kinds[2], 10001, "second custom kind")
  world:stepSimulate(1 / 60)
  t.eq(calls.first, 0, "the first function is no longer called")
  t.truthy(calls.second > 0, "the second is")
  ball:setCollisionCallback(nil)
  local before = calls.second
  world:stepSimulate(1 / 60)
  t.eq(calls.second, before, "nil silences")
  t.eq(#luarun.physics3d.handlers(ball), 3, "and files handler 0 under a third kind")
  t.raises(errors.count("member", "tv.Physics3DObject:setCollisionCallback", 0, 1), function() ball:setCollisionCallback() end)
  t.raises(errors.count("member", "tv.Physics3DObject:setCollisionCallback", 2, 1),
           function() ball:setCollisionCallback(print, print) end)
  t.raises("invalid 'cobj' in function 'lua_tavik_physics3d_Physics3DObject_setCollisionCallback'",
           function() ball.setCollisionCallback(nil, print) end)
  world:removeAllPhysics3DObjects()
  luarun.drain()
end)

t.case("a callback may raise or empty the world; the step carries on", function()
  local world, floor, ball = scene()
  world:retain()
  ball:setCollisionCallback(function() error("boom") end)
  floor:setCollisionCallback(function() world:removeAllPhysics3DObjects() end)
  local top = select("#", world:stepSimulate(1 / 60))
  t.eq(top, 1, "one result")
  t.eq(ball:getPhysicsWorld(), nil, "the callback emptied the world")
  t.logged({"boom"}, "the raising callback's error")
  world:stepSimulate(1 / 60)
  world:release()
  luarun.drain()
end)

t.case("rayCast returns whether it hit and a new hit table", function()
  local world, floor = scene()
  local given = {hitPosition = {x = 9, y = 9, z = 9}}
  local hit, result = world:rayCast({x = 0, y = 5, z = 0}, {x = 0, y = -5, z = 0}, given)
  t.eq(hit, true, "hits")
  t.truthy(result ~= given, "a new table")
  t.eq(given.hitPosition.x, 9, "the given table is unchanged")
  t.eq(tolua.type(result.hitObj), "tv.Physics3DRigidBody", "hit object's class")
  t.truthy(math.abs(result.hitPosition.y - 1.4) < 1e-3, "hits the ball's top, got " .. result.hitPosition.y)
  t.truthy(math.abs(result.hitNormal.y - 1) < 1e-3, "normal up")

  local hit2, miss = world:rayCast({x = 20, y = 5, z = 0}, {x = 20, y = -5, z = 0}, nil)
  t.eq(hit2, false, "misses")
  t.eq(miss.hitPosition.x, 0, "a miss leaves zero vectors")
  t.eq(miss.hitObj, nil, "and no object")
  local _, kept = world:rayCast({x = 20, y = 5, z = 0}, {x = 20, y = -5, z = 0}, {hitObj = floor, hitNormal = {x = 1}})
  t.same(kept.hitObj, floor, "a miss gives back what the table held")
  t.eq(kept.hitNormal.x, 1, "normal kept")

  t.raises(errors.count("member", "tv.Physics3DWorld:rayCast", 2, 3), function() return world:rayCast({}, {}) end)
  t.raises(errors.invalid("lua_tavik_physics3d_Physics3DWorld_rayCast"), function() return world:rayCast({}, 1, {}) end)
  world:removeAllPhysics3DObjects()
  luarun.drain()
end)

t.case("compound shapes: a bad entry repeats the one before; a non-table gives no children", function()
  local s1, s2 = tv.Physics3DShape:createSphere(1), tv.Physics3DShape:createBox({x = 1, y = 1, z = 1})
  local cases = {
    {list = {{s1, at(0, 1, 0)}, {s2, identity}}, children = 2},
    {list = {{s1, at(0, 1, 0)}, {"a", "b"}}, children = 2},
    {list = {{"a", "b"}}, children = 0},
    {list = {{s1, identity}, 7, {s2, identity}}, children = 2},
    {list = 3, children = 0},
    {list = {}, children = 0},
  }
  for i, case in ipairs(cases) do
    local shape = tv.Physics3DShape:createCompoundShape(case.list)
    t.eq(shape:getShapeType(), 8, "case " .. i .. " is a compound")
    t.eq(luarun.physics3d.children(shape), case.children, "case " .. i .. " children")
  end
  -- A repeated entry repeats the matrix too: a ray finds the sphere at its translated place.
  local world = tv.Physics3DWorld:new()
  local compound = tv.Physics3DShape:createCompoundShape({{s1, at(5, 0, 0)}, {"y", "x"}})
  world:addPhysics3DObject(body(0, 0, compound))
  t.eq((world:rayCast({x = 5, y = 5, z = 0}, {x = 5, y = -5, z = 0}, nil)), true, "the child sits at x 5")
  t.eq((world:rayCast({x = 0, y = 5, z = 0}, {x = 0, y = -5, z = 0}, nil)), false, "and not at the origin")
  t.raises(errors.count("static", "tv.Physics3DShape:createCompoundShape", 0, 1),
           function() return tv.Physics3DShape:createCompoundShape() end)
  world:removeAllPhysics3DObjects()
  luarun.drain()
end)

t.case("mesh and height-field shapes never read past what the script gave", function()
  local triangle = {{x = 0, y = 0, z = 0}, {x = 1, y = 0, z = 0}, {x = 0, y = 0, z = 1}}
  local square = {triangle[1], triangle[2], triangle[3], {x = 1, y = 0, z = 0}, {x = 1, y = 0, z = 1}, {x = 0, y = 0, z = 1}}
  t.eq(tv.Physics3DShape:createMesh(square, 2):getShapeType(), 6, "two triangles")
  t.eq(tv.Physics3DShape:createMesh(triangle, 40):getShapeType(), 6, "a count past the points is limited")
  t.eq(tv.Physics3DShape:createMesh({}, 5), nil, "no points, no mesh")
  t.eq(tv.Physics3DShape:createMesh(square, 0), nil, "no triangles, no mesh")
  t.raises(errors.invalid("lua_tavik_physics3d_Physics3DShape_createMesh"), function() return tv.Physics3DShape:createMesh(1, 1) end)
  t.raises(errors.invalid("lua_tavik_physics3d_Physics3DShape_createMesh"), function() return tv.Physics3DShape:createMesh({}, "x") end)
  t.raises(errors.count("static", "tv.Physics3DShape:createMesh", 1, 2), function() return tv.Physics3DShape:createMesh({}) end)

  local heights = {0, 1, 2, 3}
  local field = tv.Physics3DShape:createHeightfield(2, 2, heights, 1, 0, 3, true, false)
  t.eq(field:getShapeType(), 7, "eight arguments")
  t.eq(tv.Physics3DShape:createHeightfield(2, 2, heights, 1, 0, 3, true, false, true):getShapeType(), 7, "nine")
  t.eq(tv.Physics3DShape:createHeightfield(1, 4, heights, 1, 0, 3, true, false), nil, "too narrow")
  t.eq(tv.Physics3DShape:createHeightfield(3, 3, heights, 1, 0, 3, true, false), nil, "fewer heights than 3 x 3")
  t.eq(tv.Physics3DShape:createHeightfield(2, 2, {0, 1, "x", 3}, 1, 0, 3, true, false), nil,
       "a height that is no number is skipped, leaving three")
  t.raises(errors.invalid("lua_tavik_physics3d_Physics3DShape_createHeightfield"),
           function() return tv.Physics3DShape:createHeightfield(2, 2, 5, 1, 0, 3, true, false) end)
  t.raises(errors.count("static", "tv.Physics3DShape:createHeightfield", 7, 8),
           function() return tv.Physics3DShape:createHeightfield(2, 2, heights, 1, 0, 3, true) end)
  -- The field keeps its own copy of the heights: a body on it still collides after the table goes.
  heights = nil
  collectgarbage()
  local world = tv.Physics3DWorld:new()
  world:addPhysics3DObject(body(0, 0, field))
  t.eq((world:rayCast({x = 0, y = 5, z = 0}, {x = 0, y = -5, z = 0}, nil)), true, "the field is hit")
  world:removeAllPhysics3DObjects()
  luarun.drain()
end)

t.case("the component creator chooses by count and raises only its count error", function()
  local b = body(1, 0)
  local cases = {
    {args = {n = 0}, object = nil},
    {args = {n = 1, b}, object = b},
    {args = {n = 1, nil}, object = nil},
    {args = {n = 2, b, {x = 1, y = 2, z = 3}}, object = b},
    {args = {n = 3, b, {x = 1}, {x = 0, y = 0, z = 0, w = 1}}, object = b},
  }
  for i, case in ipairs(cases) do
    local component = tv.Physics3DComponent:create(unpack(case.args, 1, case.args.n))
    t.eq(tolua.type(component), "tv.Physics3DComponent", "case " .. i)
    t.same(component:getPhysics3DObject(), case.object, "case " .. i .. " object")
  end
  t.raises(errors.count("overloaded", "tv.Physics3DComponent:create", 2, 0), function() return tv.Physics3DComponent:create(b, "x") end)
  t.raises(errors.count("overloaded", "tv.Physics3DComponent:create", 1, 0), function() return tv.Physics3DComponent:create(7) end)
  t.raises(errors.count("overloaded", "tv.Physics3DComponent:create", 4, 0),
           function() return tv.Physics3DComponent:create(b, {}, {}, {}) end)
  luarun.drain()
end)

t.case("a physics sprite loads its model and carries its own body", function()
  local model = "fixtures/physics3d/box.obj"
  local sprite = tv.PhysicsSprite3D:create(model, {mass = 1, shape = tv.Physics3DShape:createBox({x = 1, y = 1, z = 1})})
  t.eq(tolua.type(sprite), "tv.PhysicsSprite3D", "made")
  t.truthy(tolua.iskindof(sprite, "tv.Sprite3D"), "a 3D sprite")
  t.eq(type(sprite.getMeshCount), "function", "with the 3D sprite's methods")
  local object = sprite:getPhysicsObj()
  t.eq(tolua.type(object), "tv.Physics3DRigidBody", "its body")
  t.eq(object:getInvMass(), 1, "from the description")
  t.truthy(tv.PhysicsSprite3D:create(model, {}, {x = 1, y = 0, z = 0}, {x = 0, y = 0, z = 0, w = 1}), "four arguments")
  t.eq(tv.PhysicsSprite3D:create("fixtures/physics3d/missing.obj", {}), nil, "no model, no sprite")
  t.raises(errors.invalid("lua_tavik_physics3d_PhysicsSprite3D_create"), function() return tv.PhysicsSprite3D:create(model, 1) end)
  t.raises(errors.invalid("lua_tavik_physics3d_PhysicsSprite3D_create"),
           function() return tv.PhysicsSprite3D:create(model, {}, 1) end)
  t.raises(errors.count("static", "tv.PhysicsSprite3D:create", 5, 2),
           function() return tv.PhysicsSprite3D:create(model, {}, {}, {}, {}) end)
  t.raises(errors.count("static", "tv.PhysicsSprite3D:create", 1, 2), function() return tv.PhysicsSprite3D:create(model) end)

  local world = tv.Physics3DWorld:new()
  world:addPhysics3DObject(object)
  sprite:setSyncFlag(2)
  for _ = 1, 30 do world:stepSimulate(1 / 60) end
  sprite:syncPhysicsToNode()
  t.truthy(sprite:getPosition3D().y < -0.5, "the sprite follows its falling body")
  world:removeAllPhysics3DObjects()
  luarun.drain()
end)
