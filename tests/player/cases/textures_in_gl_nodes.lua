-- A texture drawn from a GL node's draw handler shows in the handler's place among its own
-- drawing: the handler loads the node's transform, draws the texture at a point or over a
-- rectangle of the node's space and a small yellow square on top of it with the draw primitives.
-- Under the default camera, a parent scaled and moved, a zoomed orthographic and a perspective
-- camera, and two nodes drawn by different cameras.
-- res/quad.png: 32 x 32, red top left, green top right, blue bottom left, white bottom right.
local T = require "playertest"

local director = tv.Director:getInstance()
local USER1 = 2
local R, G, B, W, Y, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {255, 255, 0}, {0, 0, 0}

T.run(function()
  local size = director:getWinSize()
  local texture = tv.Director:getInstance():getTextureCache():addImage("res/quad.png")
  T.check(texture ~= nil, "the picture loads")

  -- A node that draws the picture over rect (in its own space) and the yellow square in its
  -- middle; the picture's quarters and the square's place, in the node's space, by node.
  local probesOf = {}
  local function painter(rect)
    local node = tv.GLNode:create()
    node:registerScriptDrawHandler(function(transform)
      kmGLPushMatrix()
      kmGLLoadMatrix(transform)
      if rect.width then
        texture:drawInRect(rect)
      else
        texture:drawAtPoint(rect)
      end
      local w, h = rect.width or 32, rect.height or 32
      local cx, cy = rect.x + w / 2, rect.y + h / 2
      tv.DrawPrimitives.drawSolidRect({x = cx - 3, y = cy - 3}, {x = cx + 3, y = cy + 3}, {r = 1, g = 1, b = 0, a = 1})
      kmGLPopMatrix()
    end)
    local w, h = rect.width or 32, rect.height or 32
    local qx, qy = w / 4, h / 4
    probesOf[node] = {
      {rect.x + qx, rect.y + 3 * qy, R, "top left"}, {rect.x + 3 * qx, rect.y + 3 * qy, G, "top right"},
      {rect.x + qx, rect.y + qy, B, "bottom left"}, {rect.x + 3 * qx, rect.y + qy, W, "bottom right"},
      {rect.x + w / 2, rect.y + h / 2, Y, "the square drawn after it"},
      {rect.x - 4, rect.y + h / 2, BLACK, "left of it"}, {rect.x + w / 2, rect.y + h + 4, BLACK, "above it"},
    }
    return node
  end
  -- Each context fills a scene and gives its nodes with the camera that draws each (nil: the
  -- default one, which shows world points where they are).
  local contexts = {
    {"at the origin", function(scene)
       local node = painter({x = 100, y = 80})
       scene:addChild(node)
       return {{node}}
     end},
    {"under a parent scaled 2 and moved", function(scene)
       local parent = tv.Node:create()
       parent:setScale(2)
       parent:setPosition(150, 60)
       local node = painter({x = 20, y = 10})
       parent:addChild(node)
       scene:addChild(parent)
       return {{node}}
     end},
    {"an orthographic camera showing a quarter of the world, twice as large", function(scene)
       local camera = T.userCamera(scene, tv.Camera:createOrthographic(size.width / 2, size.height / 2, -1024, 1024))
       local node = painter({x = 60, y = 40, width = 40, height = 30})
       node:setCameraMask(USER1)
       scene:addChild(node)
       return {{node, camera}}
     end},
    {"a perspective camera looking down from in front", function(scene)
       local camera = T.userCamera(scene, tv.Camera:createPerspective(60, size.width / size.height, 1, 2000))
       camera:setPosition3D({x = 240, y = -100, z = 350})
       camera:lookAt({x = 240, y = 160, z = 0})
       local node = painter({x = 200, y = 130, width = 80, height = 60})
       node:setCameraMask(USER1)
       scene:addChild(node)
       return {{node, camera}}
     end},
    {"two nodes, one under the default camera and one under a zoomed camera", function(scene)
       local camera = T.userCamera(scene, tv.Camera:createOrthographic(size.width / 2, size.height / 2, -1024, 1024))
       local plain = painter({x = 40, y = 200, width = 64, height = 48})
       scene:addChild(plain)
       local zoomed = painter({x = 150, y = 20})
       zoomed:setCameraMask(USER1)
       scene:addChild(zoomed)
       return {{plain}, {zoomed, camera}}
     end},
  }
  for _, context in ipairs(contexts) do
    local scene = tv.Scene:create()
    local nodes = context[2](scene)
    T.show(scene)
    for i, entry in ipairs(nodes) do
      local node, camera = entry[1], entry[2]
      local probes = {}
      for _, probe in ipairs(probesOf[node]) do
        local world = node:convertToWorldSpace({x = probe[1], y = probe[2]})
        local at = camera and camera:projectGL({x = world.x, y = world.y, z = 0}) or world
        probes[#probes + 1] = {at.x, at.y, probe[3], probe[4]}
      end
      T.expectAt(probes, 12, context[1] .. ", node " .. i)
    end
  end
end)
