-- The hostile sweep of each binding module: its seed, parts, the makers of objects its classes
-- cannot make with create() or new(), what it leaves out, and how many hostile values each
-- argument position gets where the libraries behind a module check numbers (physics, navigation)
-- and more of them are worth the time. The player's module_sweeps case runs the parts, in the
-- running player: require("modulesweeps").run(t, "core", 2).
local sweep = require "sweep"

local rect = {x = 0, y = 0, width = 64, height = 32}
local vertex = "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }"
local fragment = "void main() { gl_FragColor = vec4(1.0); }"

-- Live 2D physics objects of every class, in a running physics scene (one call makes them all).
local function physicsObjects()
  local physics = require "physicsscene"
  local scene, world = physics.scene()
  local bodyA, bodyB = tv.PhysicsBody:createCircle(5), tv.PhysicsBody:createBox({width = 4, height = 4})
  physics.node(scene, bodyA)
  physics.node(scene, bodyB)
  local triangle = {{x = 0, y = 0}, {x = 4, y = 0}, {x = 0, y = 3}}
  local joint = tv.PhysicsJointSpring:construct(bodyA, bodyB, {}, {}, 1, 1)
  world:addJoint(joint)
  return {
    PhysicsBody = bodyA, PhysicsWorld = world, PhysicsJoint = joint, PhysicsJointSpring = joint,
    PhysicsShape = bodyB:getFirstShape(), PhysicsShapeBox = bodyB:getFirstShape(),
    PhysicsShapePolygon = tv.PhysicsShapePolygon:create(triangle),
    PhysicsShapeCircle = bodyA:getFirstShape(),
    PhysicsShapeEdgeSegment = tv.PhysicsShapeEdgeSegment:create({}, {x = 1}),
    PhysicsShapeEdgePolygon = tv.PhysicsShapeEdgePolygon:create(triangle),
    PhysicsShapeEdgeBox = tv.PhysicsShapeEdgeBox:create({width = 1, height = 1}),
    PhysicsShapeEdgeChain = tv.PhysicsShapeEdgeChain:create(triangle),
    EventListenerPhysicsContactWithBodies = tv.EventListenerPhysicsContactWithBodies:create(bodyA, bodyB),
  }
end

-- Live 3D physics objects of every class, joined the way a scene joins them.
local function physics3dObjects()
  local world = tv.Physics3DWorld:new()
  local shape = tv.Physics3DShape:createBox({x = 1, y = 1, z = 1})
  local a = tv.Physics3DRigidBody:create({mass = 1, shape = shape})
  local b = tv.Physics3DRigidBody:create({mass = 0, shape = tv.Physics3DShape:createSphere(1)})
  world:addPhysics3DObject(a)
  world:addPhysics3DObject(b)
  local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
  local hinge = tv.Physics3DHingeConstraint:create(a, b, identity, identity)
  world:addPhysics3DConstraint(hinge)
  return {
    Physics3DWorld = world, Physics3DShape = shape, Physics3DObject = a, Physics3DRigidBody = a,
    Physics3DConstraint = hinge, Physics3DHingeConstraint = hinge,
    Physics3DPointToPointConstraint = tv.Physics3DPointToPointConstraint:create(a, b, {}, {}),
    Physics3DSliderConstraint = tv.Physics3DSliderConstraint:create(a, b, identity, identity, true),
    Physics3DConeTwistConstraint = tv.Physics3DConeTwistConstraint:create(a, b, identity, identity),
    Physics3D6DofConstraint = tv.Physics3D6DofConstraint:create(a, b, identity, identity, true),
    Physics3DComponent = tv.Physics3DComponent:create(a),
    PhysicsSprite3D = tv.PhysicsSprite3D:create("fixtures/physics3d/box.obj", {mass = 1, shape = shape}),
  }
end

-- Makers of each class named by a function that makes objects of many classes at once.
local function makersFrom(objects, classNames)
  local makers = {}
  for _, className in ipairs(classNames) do
    makers[className] = function() return objects()[className] end
  end
  return makers
end

local modules = {
  core = {seed = 1101, parts = 4,
    makers = {
      Event = function() return tv.EventCustom:new("e") end,
      EventCustom = function() return tv.EventCustom:new("e") end,
      EventMouse = function() return tv.EventMouse:new(0) end,
      EventListener = function() return tv.EventListenerKeyboard:new() end,
      GLProgram = function() return tv.GLProgram:createWithByteArrays(vertex, fragment) end,
      GLProgramState = function() return tv.GLProgramState:create(tv.GLProgram:createWithByteArrays(vertex, fragment)) end,
      GLView = function() return tv.GLViewImpl:createWithRect("v", rect) end,
      GLViewImpl = function() return tv.GLViewImpl:createWithRect("v", rect) end,
      Material = function() return tv.Material:createWithFilename("fixtures/core/material/crate.material") end,
      Properties = function() return tv.Properties:createNonRefCounted("fixtures/core/material/crate.material") end,
      RenderState = function() return tv.Material:createWithFilename("fixtures/core/material/crate.material"):clone() end,
      Technique = function() return tv.Material:createWithFilename("fixtures/core/material/crate.material"):getTechnique():clone() end,
      Pass = function()
        return tv.Material:createWithFilename("fixtures/core/material/crate.material"):getTechnique():getPassByIndex(0):clone()
      end,
    },
    skip = {["Director.end"] = "ends the director the sweep runs on",
            ["Director.purgeDirector"] = "ends the director the sweep runs on",
            ["Director.restart"] = "ends the director the sweep runs on",
            ["Application.run"] = "runs the application's loop"}},
  physics = {seed = 1201, parts = 1, perPosition = 8,
    makers = makersFrom(physicsObjects, {"PhysicsBody", "PhysicsWorld", "PhysicsJoint", "PhysicsJointSpring",
      "PhysicsShape", "PhysicsShapeBox", "PhysicsShapePolygon", "PhysicsShapeCircle", "PhysicsShapeEdgeSegment",
      "PhysicsShapeEdgePolygon", "PhysicsShapeEdgeBox", "PhysicsShapeEdgeChain", "EventListenerPhysicsContactWithBodies"})},
  ui = {seed = 1301, parts = 2},
  studio = {seed = 1401, parts = 2},
  tsloader = {seed = 1501, parts = 1},
  taviksonara = {seed = 1601, parts = 1},
  experimental = {seed = 1701, parts = 1},
  audioengine = {seed = 1801, parts = 1},
  spine = {seed = 1901, parts = 1},
  tavikbuilder = {seed = 2001, parts = 1},
  scene3d = {seed = 2101, parts = 1},
  navmesh = {seed = 2201, parts = 1, perPosition = 8},
  extension = {seed = 2301, parts = 1,
    makers = {
      AssetsManagerEx = function() return tv.AssetsManagerEx:create("missing.manifest", "") end,
      TableView = function() return tv.TableView:create({width = 100, height = 100}) end,
    }},
  physics3d = {seed = 2401, parts = 1, perPosition = 8,
    makers = makersFrom(physics3dObjects, {"Physics3DWorld", "Physics3DShape", "Physics3DObject", "Physics3DRigidBody",
      "Physics3DConstraint", "Physics3DHingeConstraint", "Physics3DPointToPointConstraint", "Physics3DSliderConstraint",
      "Physics3DConeTwistConstraint", "Physics3D6DofConstraint", "Physics3DComponent", "PhysicsSprite3D"})},
}

local modulesweeps = {}

-- The parts the module's sweep is cut into; nil for a module with no sweep here.
function modulesweeps.partsOf(name)
  return modules[name] and modules[name].parts
end

-- more: further "Class.name" -> why left out, of the place the sweep runs in.
function modulesweeps.run(t, name, part, more)
  local config = assert(modules[name], name)
  local skip = {}
  for k, why in pairs(config.skip or {}) do skip[k] = why end
  for k, why in pairs(more or {}) do skip[k] = why end
  -- SWEEP_SEED tries other samples by hand; the suite always runs the module's own seed.
  local seed = tonumber(os.getenv("SWEEP_SEED")) or config.seed
  return sweep.hostile(t, name, {seed = seed + (part or 1), shard = {part or 1, config.parts},
                                 makers = config.makers, skip = skip, perPosition = config.perPosition})
end

return modulesweeps
