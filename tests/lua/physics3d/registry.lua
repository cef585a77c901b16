-- The 3D physics module in tv: its twelve classes and bases, the hand-written names beside the
-- generated ones, the set-up's stack discipline, and objects reaching Lua under their own class.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("physics3d")

t.case("twelve classes with their bases; the abstract ones have no new", function()
  local bases = {
    Physics3DConstraint = "Ref", Physics3D6DofConstraint = "Physics3DConstraint",
    Physics3DObject = "Ref", Physics3DRigidBody = "Physics3DObject", Physics3DWorld = "Ref",
    Physics3DSliderConstraint = "Physics3DConstraint", Physics3DComponent = "Component",
    Physics3DConeTwistConstraint = "Physics3DConstraint",
    Physics3DPointToPointConstraint = "Physics3DConstraint",
    Physics3DHingeConstraint = "Physics3DConstraint", Physics3DShape = "Ref",
  }
  for class, base in pairs(bases) do
    t.same(getmetatable(getmetatable(tv[class])), getmetatable(tv[base]), class .. " derives from " .. base)
  end
  t.truthy(tv.PhysicsSprite3D, "tv.PhysicsSprite3D")
  t.eq(tv.Physics3DObject.new, nil, "tv.Physics3DObject.new")
  t.eq(tv.Physics3DConstraint.new, nil, "tv.Physics3DConstraint.new")
  for _, class in ipairs({"Physics3DWorld", "Physics3DRigidBody", "Physics3DShape", "Physics3DComponent",
                          "PhysicsSprite3D", "Physics3DHingeConstraint", "Physics3D6DofConstraint"}) do
    t.eq(type(rawget(getmetatable(tv[class]), "new")), "function", class .. ".new")
  end
end)

t.case("hand-written methods sit in their classes and hide the inherited creators", function()
  for class, names in pairs({
    PhysicsSprite3D = {"create"}, Physics3DRigidBody = {"create"}, Physics3DComponent = {"create"},
    Physics3DWorld = {"rayCast"}, Physics3DShape = {"createMesh", "createHeightfield", "createCompoundShape"},
    Physics3DObject = {"setCollisionCallback"},
  }) do
    for _, name in ipairs(names) do
      t.eq(type(rawget(getmetatable(tv[class]), name)), "function", class .. "." .. name)
    end
  end
  t.truthy(tv.Physics3DComponent.create ~= tv.Component.create, "component create is its own")
  t.eq(tv.Physics3DRigidBody.setCollisionCallback, tv.Physics3DObject.setCollisionCallback,
       "rigid bodies reach setCollisionCallback through their base")
  local errors = require "bindingerrors"
  -- The hand-written creator's own count error, not the inherited one's.
  t.raises(errors.count("static", "tv.PhysicsSprite3D:create", 0, 2), function() return tv.PhysicsSprite3D:create() end)
end)

t.case("the set-up leaves the stack as it found it, runs again, and skips without _G", function()
  t.eq(luarun.physics3d.setupGrowth, 0, "first set-up")
  local world = getmetatable(tv.Physics3DWorld)
  local result, growth = luarun.physics3d.setup()
  t.eq(result, 1, "result")
  t.eq(growth, 0, "growth")
  t.same(getmetatable(tv.Physics3DWorld), world, "the class metatable is reused")
  t.eq(type(rawget(world, "rayCast")), "function", "and holds the hand-written method again")
  local G = _G
  local saved = tv.Physics3DShape.createMesh
  rawset(getmetatable(tv.Physics3DShape), "createMesh", nil)
  G._G = nil
  result, growth = luarun.physics3d.setup()
  G._G = G
  t.eq(result, 1, "result without _G")
  t.eq(growth, 0, "growth without _G")
  t.eq(tv.Physics3DShape.createMesh, nil, "nothing registered without _G")
  rawset(getmetatable(tv.Physics3DShape), "createMesh", saved)
end)

t.case("objects pushed under a base arrive under their own class", function()
  local body = tv.Physics3DRigidBody:create({mass = 1, shape = tv.Physics3DShape:createSphere(1)})
  local component = tv.Physics3DComponent:create(body)
  local object = component:getPhysics3DObject()
  t.same(object, body, "the body itself")
  t.eq(tolua.type(object), "tv.Physics3DRigidBody", "component's object")
  t.eq(object:getInvMass(), 1, "answers rigid-body methods")

  local other = tv.Physics3DRigidBody:create({mass = 1, shape = tv.Physics3DShape:createSphere(1)})
  local hinge = tv.Physics3DHingeConstraint:create(body, other, {}, {}, {x = 0, y = 1, z = 0}, {x = 0, y = 1, z = 0})
  body:addConstraint(hinge)
  t.eq(tolua.type(body:getConstraint(0)), "tv.Physics3DHingeConstraint", "constraint by index")
  t.same(body:getConstraint(0), hinge, "the hinge itself")
  t.eq(body:getConstraint(1), nil, "no second constraint")
  luarun.drain()
end)
