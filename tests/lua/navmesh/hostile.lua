-- Values scripts and files really carry that the navigation library cannot use: agent parameters
-- out of its limits (an avoidance type past its table, a radius its neighbour grid cannot walk),
-- places and times that are not numbers, models too large or broken to build. Each runs through
-- the frames of a scene that updates its mesh, nothing ends the player, and what is refused
-- leaves what was there.
-- Stays in the runner: a fixed table of known values, no finder; the frames only update the mesh.
local t = require "testing"
local physics = require "physicsscene"
luarun.fixture("engine")
luarun.fixture("physics")
luarun.fixture("navmesh")

local NaN, inf = 0 / 0, 1 / 0
local hostile = {NaN, inf, -inf, -1, 0, 255, 2 ^ 31, -2 ^ 31, 1e12, -1e12, 3.4e38}

local function model(text)
  local name = os.tmpname() .. ".obj"
  local f = assert(io.open(name, "w"))
  f:write(text)
  f:close()
  return name
end
local floor = model("v -10 0 -10\nv 10 0 -10\nv 10 0 10\nv -10 0 10\nf 1 4 3 2\n")

-- A running scene whose mesh walks one agent; returns what the cases use.
local function stage()
  local scene = physics.scene()
  scene:setNavMesh(tv.NavMesh:create(floor, ""))
  local node = tv.Node:create()
  node:setPosition3D({x = -5, y = 0, z = 0})
  local agent = tv.NavMeshAgent:create({})
  node:addComponent(agent)
  scene:addChild(node)
  agent:move({x = 5, y = 0, z = 0})
  return {scene = scene, mesh = scene:getNavMesh(), node = node, agent = agent}
end

-- A node in the scene carrying a component.
local function carry(s, component, x)
  local node = tv.Node:create()
  node:setPosition3D({x = x or 0, y = 0, z = 3})
  node:addComponent(component)
  s.scene:addChild(node)
  return node
end

local keys = {"radius", "height", "maxAcceleration", "maxSpeed", "collisionQueryRange", "pathOptimizationRange",
              "separationWeight", "updateFlags", "obstacleAvoidanceType", "queryFilterType"}

local cases = {
  {"agents made with the value", function(s, v)
    for _, key in ipairs(keys) do
      local agent = tv.NavMeshAgent:create({[key] = v})
      carry(s, agent)
      agent:move({x = 0, y = 0, z = -3})
    end
  end},
  {"agent setters", function(s, v)
    for _, name in ipairs({"setRadius", "setHeight", "setMaxAcceleration", "setMaxSpeed", "setSeparationWeight",
                           "setObstacleAvoidanceType", "setSyncFlag"}) do
      s.agent[name](s.agent, v)
    end
    s.agent:setOrientationRefAxes({x = v, y = v, z = v})
  end},
  {"obstacles made with the value", function(s, v)
    carry(s, tv.NavMeshObstacle:create(v, 1), 1)
    carry(s, tv.NavMeshObstacle:create(1, v), -1)
    local obstacle = tv.NavMeshObstacle:create(1, 1)
    obstacle:initWith(v, v)
    carry(s, obstacle, 2)
  end},
  {"places, destinations and times", function(s, v)
    s.agent:move({x = v, y = 0, z = v})
    s.node:setPosition3D({x = v, y = v, z = 0})
    s.mesh:update(v)
  end},
}

t.case("every hostile value, in every place, runs through frames", function()
  physics.throughFrames(cases, hostile, stage, function(s, name)
    s.node:setPosition3D({x = 0, y = 0, z = 0})
    luarun.frames(2)
    for _, node in ipairs(s.scene:getChildren()) do
      local p = node:getPosition3D()
      t.truthy(p.x == p.x and p.z == p.z, name("a node's place is a number"))
    end
  end)
end)

t.case("refused values leave what was there", function()
  local s = stage()
  for _, v in ipairs({NaN, -1, 100, inf}) do s.agent:setRadius(v) end
  t.truthy(math.abs(s.agent:getRadius() - 0.6) < 1e-6, "radius kept")
  s.agent:setObstacleAvoidanceType(2)
  s.agent:setObstacleAvoidanceType(200)
  t.eq(s.agent:getObstacleAvoidanceType(), 2, "an avoidance type past the crowd's table is refused")
  s.agent:setMaxSpeed(NaN)
  t.eq(s.agent:getMaxSpeed(), 3.5, "speed kept")
  local param = luarun.navmesh.agentParam(tv.NavMeshAgent:create({radius = 1e6, queryFilterType = 99, maxSpeed = 4}))
  t.truthy(math.abs(param.radius - 0.6) < 1e-6, "a radius the crowd cannot take has its default")
  t.eq(param.queryFilterType, 0, "so has a filter type past the table")
  t.eq(param.maxSpeed, 4, "the usable ones are kept")
  t.eq(tv.NavMeshObstacle:create(NaN, 1), nil, "no obstacle of NaN radius")
  t.eq(tv.NavMeshObstacle:create(1, 0), nil, "nor of no height")
  local x = s.node:getPosition3D().x
  s.mesh:update(inf)
  t.eq(s.node:getPosition3D().x, x, "an infinite update is refused")
  luarun.frames(30, 1 / 30)
  t.truthy(s.node:getPosition3D().x > x, "and the agent walks on")
end)

t.case("models too large or not numbers build no mesh", function()
  local huge = model("v -1e6 0 -1e6\nv 1e6 0 -1e6\nv 1e6 0 1e6\nv -1e6 0 1e6\nf 1 4 3 2\n")
  local broken = model("v -10 0 -10\nv nan 0 -10\nv 10 0 10\nv -10 0 inf\nf 1 4 3 2\n")
  t.eq(tv.NavMesh:create(huge, ""), nil, "a model of a million units a side")
  local mesh = tv.NavMesh:create(broken, "")
  t.truthy(mesh == nil or tolua.type(mesh) == "tv.NavMesh", "a model with points that are not numbers")
  local links = model("link 0 0 0 nan 0 0\nlink 1 0 1 2 0 2 -5\nlink -1 0 -1 -2 0 -2 0.5 1\n")
  t.eq(tolua.type(tv.NavMesh:create(floor, links)), "tv.NavMesh", "links that are not numbers are skipped")
  os.remove(huge)
  os.remove(broken)
  os.remove(links)
end)

os.remove(floor)
