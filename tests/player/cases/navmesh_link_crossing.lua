-- An agent that does not cross off-mesh links by itself stops at a link's start and waits there;
-- the game carries its node over the gap with an action and then completes the crossing, and the
-- agent walks on to its destination on the island beyond.
local T = require "playertest"

local RED, BLACK = {255, 0, 0}, {0, 0, 0}

-- An orthographic camera looks down on the mesh: its x from -15 to 45 across the window, 8
-- points to a unit, and its z = 0 on the line y = 160. The walker is a red square lying on the
-- mesh, which the walker turns the way it walks.
local function screenX(x) return 40 + (x + 10) * 8 end
local LINE = 160
local USER1 = 2

T.run(function()
  -- A floor and an island 10 apart, joined by a link from the floor's edge to the island's.
  local meshFile = T.writeProjectFile("islands.obj", "v -10 0 -10\nv 10 0 -10\nv 10 0 10\nv -10 0 10\n" ..
                                                    "v 20 0 -10\nv 40 0 -10\nv 40 0 10\nv 20 0 10\n" ..
                                                    "o floor\nf 1 4 3 2\no island\nf 5 8 7 6\n")
  local linkFile = T.writeProjectFile("links.txt", "link 9 0 0  21 0 0  1\n")
  local mesh = tv.NavMesh:create(meshFile, linkFile)
  T.check(mesh ~= nil, "the mesh of two islands")

  local scene = tv.Scene:createWithPhysics()
  local camera = T.userCamera(scene, tv.Camera:createOrthographic(60, 40, -1024, 1024))
  camera:setPosition3D({x = -15, y = 100, z = 20})
  camera:lookAt({x = -15, y = 0, z = 20}, {x = 0, y = 0, z = -1})
  local walker = tv.Node:create()
  local flat = T.redSquare(tv.Node:create(), 10 / 8)
  flat:setRotation3D({x = 90, y = 0, z = 0})
  walker:addChild(flat)
  walker:setCameraMask(USER1, true)
  walker:setPosition3D({x = 0, y = 0, z = 0})
  local agent = tv.NavMeshAgent:create({maxSpeed = 12})
  agent:setAutoTraverseOffMeshLink(false)
  walker:addComponent(agent)
  scene:addChild(walker)
  scene:setNavMesh(mesh)
  T.show(scene)

  agent:move({x = 30, y = 0, z = 0})
  T.waitUntil(function() return agent:isOnOffMeshLink() end, "the agent reaching the link", 600)
  local link = agent:getCurrentOffMeshLinkData()
  T.near(link.startPosition.x, 9, 1e-3, "the link's start")
  T.near(link.endPosition.x, 21, 1e-3, "the link's end")

  -- It waits at the link's start, frame after frame.
  T.frames(30)
  T.check(agent:isOnOffMeshLink(), "still on the link")
  T.near(walker:getPosition3D().x, 9, 0.01, "the walker waits at the start")
  T.expectAt({{screenX(9), LINE, RED, "at the link's start"}, {screenX(21), LINE, BLACK, "not yet over"}}, 8,
             "the waiting walker")

  -- The game jumps the node over the gap: the mesh leaves it where the game puts it. The jump
  -- spans some thirty frames, however long a loaded machine makes them, so that one shows it
  -- over the gap.
  T.slowTime(60)
  walker:runAction(tv.MoveTo:create(0.5, {x = 21, y = 0}))
  T.waitUntil(function() return walker:getPosition3D().x > 14 end, "the jump under way", 3600)
  local x = walker:getPosition3D().x
  T.check(x < 19, "the walker over the gap: x = " .. x)
  T.frames(1)
  T.expectAt({{screenX(walker:getPosition3D().x), LINE, RED, "over the gap"}, {screenX(9), LINE, BLACK, "gone from the start"}},
             8, "the jumping walker")

  T.waitUntil(function() return walker:getNumberOfRunningActions() == 0 end, "the jump's end", 3600)
  tv.Director:getInstance():getScheduler():setTimeScale(1)
  T.check(agent:isOnOffMeshLink(), "on the link until the game completes it")
  agent:completeOffMeshLink()
  T.check(not agent:isOnOffMeshLink(), "off the link once completed")
  T.waitUntil(function() return walker:getPosition3D().x > 29.5 end, "the walker arriving beyond the link", 600)
  T.frames(1)
  T.expectAt({{screenX(30), LINE, RED, "at the destination"}, {screenX(21), LINE, BLACK, "not at the link's end"}}, 8,
             "the arrived walker")
end)
