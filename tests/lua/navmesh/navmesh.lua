-- The navigation module in tv: its three classes, agent parameters from tables, moves with and
-- without a Lua function, and agents walking on a mesh built from a model file.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("navmesh")

local floor = os.tmpname() .. ".obj"
do
  local f = assert(io.open(floor, "w"))
  f:write("v -10 0 -10\nv 10 0 -10\nv 10 0 10\nv -10 0 10\nf 1 4 3 2\n")
  f:close()
end

t.case("three classes over their bases; the set-up leaves the stack as it found it", function()
  t.eq(luarun.navmesh.setupGrowth, 0, "stack growth")
  local registry = debug.getregistry()
  for name, base in pairs({NavMeshObstacle = "tv.Component", NavMeshAgent = "tv.Component", NavMesh = "tv.Ref"}) do
    t.same(getmetatable(getmetatable(tv[name])), registry[base], name .. " derives from " .. base)
  end
  t.eq(type(tv.NavMeshAgent.move), "function", "the hand-written move")
  t.eq(tv.NavMeshAgent:getNavMeshAgentComponentName(), "___NavMeshAgentComponent___", "agent component name")
  t.eq(tv.NavMeshObstacle:getNavMeshObstacleComponentName(), "___NavMeshObstacleComponent___", "obstacle component name")
  t.raises(errors.count("static", "tv.NavMeshAgent:getNavMeshAgentComponentName", 1, 0),
           function() return tv.NavMeshAgent:getNavMeshAgentComponentName(1) end)
end)

t.case("agent parameters: defaults, ranges from the radius, numeric texts", function()
  local function near(a, b) return math.abs(a - b) < 1e-5 end
  local cases = {
    {{}, {radius = 0.6, height = 2, maxAcceleration = 8, maxSpeed = 3.5, collisionQueryRange = 7.2,
          pathOptimizationRange = 18, separationWeight = 2, updateFlags = 27, obstacleAvoidanceType = 3,
          queryFilterType = 0}},
    {{radius = 1}, {radius = 1, collisionQueryRange = 12, pathOptimizationRange = 30}},
    {{radius = "2"}, {radius = 2}},
    {{radius = {}}, {radius = 0.6}},
    {{radius = true}, {radius = 0.6}},
    {{updateFlags = 259, maxSpeed = 5}, {updateFlags = 3, maxSpeed = 5}},
  }
  for i, c in ipairs(cases) do
    local param = luarun.navmesh.agentParam(tv.NavMeshAgent:create(c[1]))
    for key, expected in pairs(c[2]) do
      t.truthy(near(param[key], expected), string.format("case %d %s: %s, expected %s", i, key, tostring(param[key]), expected))
    end
  end
  t.raises(errors.invalid("lua_tavik_navmesh_NavMeshAgent_create"), function() return tv.NavMeshAgent:create(3) end)
  t.raises(errors.count("static", "tv.NavMeshAgent:create", 0, 1), function() return tv.NavMeshAgent:create() end)
end)

t.case("accessors with their number forms; user data has no Lua form", function()
  local agent = tv.NavMeshAgent:create({})
  t.same(agent:setObstacleAvoidanceType(259), agent, "a setter returns the agent")
  t.eq(agent:getObstacleAvoidanceType(), 3, "the low eight bits")
  agent:setSyncFlag(2)
  t.eq(agent:getSyncFlag(), 2, "sync flag")
  t.eq(agent:getUserData(), nil, "user data")
  for _, value in ipairs({1, {}, "x"}) do
    t.raises(errors.invalid("lua_tavik_navmesh_NavMeshAgent_setUserData"), function() return agent:setUserData(value) end)
  end
  t.raises(errors.invalid("lua_tavik_navmesh_NavMeshAgent_setUserData"), function() return agent:setUserData(nil) end)
  t.raises(errors.count("member", "tv.NavMeshAgent:setUserData", 0, 1), function() return agent:setUserData() end)
  local link = agent:getCurrentOffMeshLinkData()
  t.eq(link.startPosition.x, 0, "no link: start")
  t.eq(link.endPosition.z, 0, "no link: end")
  local obstacle = tv.NavMeshObstacle:create(1.5, 2)
  t.eq(obstacle:getRadius(), 1.5, "radius")
  t.eq(obstacle:initWith(2, 3), true, "initWith")
  t.eq(obstacle:getHeight(), 3, "height")
  t.raises(errors.count("static", "tv.NavMeshObstacle:create", 1, 2), function() return tv.NavMeshObstacle:create(1) end)
  t.raises(errors.count("static", "tv.NavMesh:create", 1, 2), function() return tv.NavMesh:create("a") end)
  t.raises(errors.invalid("lua_tavik_navmesh_NavMesh_create"), function() return tv.NavMesh:create({}, "") end)
  t.eq(tv.NavMesh:create("no-such-mesh.obj", ""), nil, "a mesh that cannot be read")
  local empty = tv.NavMesh:new()
  t.same(empty:debugDraw(nil), empty, "debugDraw with nil")
end)

t.case("move: errors, and a move without a function files no handler", function()
  local agent = tv.NavMeshAgent:create({})
  t.raises(errors.invalid("lua_tavik_navmesh_NavMeshAgent_move"), function() return agent:move(3) end)
  t.raises(errors.count("member", "tv.NavMeshAgent:move", 3, 1), function() return agent:move({}, nil, 3) end)
  t.raises(errors.count("member", "tv.NavMeshAgent:move", 0, 1), function() return agent:move() end)
  t.same(agent:move({x = 1, y = 0, z = 1}), agent, "returns the agent")
  t.eq(luarun.navmesh.handlerCount(agent), 0, "no handler")
  agent:move({x = 1, y = 0, z = 1}, function() end)
  agent:move({x = 2, y = 0, z = 1}, function() end)
  t.eq(luarun.navmesh.handlerCount(agent), 2, "each move with a function keeps one more")
end)

t.case("an agent walks its node over the mesh and hears its function each update", function()
  local mesh = tv.NavMesh:create(floor, "")
  t.eq(tolua.type(mesh), "tv.NavMesh", "a mesh")
  mesh:retain()
  local node = tv.Node:create()
  node:retain()
  local agent = tv.NavMeshAgent:create({maxSpeed = 5})
  t.eq(node:addComponent(agent), true, "the agent on the node")
  node:setPosition3D({x = -5, y = 0, z = 0})
  t.same(mesh:addNavMeshAgent(agent), mesh, "added")
  local heard = {}
  agent:move({x = 5, y = 0, z = 0}, function(who, total)
    heard[#heard + 1] = {who, total}
  end)
  for _ = 1, 90 do mesh:update(1 / 30) end
  t.truthy(node:getPosition3D().x > 4.5, "arrived: x = " .. node:getPosition3D().x)
  t.eq(#heard, 90, "called on every update")
  t.same(heard[1][1], agent, "with the agent")
  t.truthy(math.abs(heard[90][2] - 3) < 1e-3, "and the seconds since the move")
  t.eq(type(agent:getVelocity().x), "number", "a velocity table")
  agent:stop()
  mesh:removeNavMeshAgent(agent)
  node:release()
  mesh:release()
  luarun.drain()
end)

t.case("a move function may stop its agent and let go of the mesh", function()
  local mesh = tv.NavMesh:create(floor, "")
  mesh:retain()
  local node = tv.Node:create()
  node:retain()
  local agent = tv.NavMeshAgent:create({})
  node:addComponent(agent)
  mesh:addNavMeshAgent(agent)
  luarun.drain()  -- the script's retain is all that keeps the mesh now
  local calls = 0
  agent:move({x = 5, y = 0, z = 5}, function(who)
    calls = calls + 1
    who:stop()
    mesh:release()
  end)
  mesh:update(0.1)
  t.eq(calls, 1, "heard once")
  node:release()
  luarun.drain()
end)

os.remove(floor)
