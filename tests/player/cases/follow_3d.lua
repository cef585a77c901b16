-- 3D nodes where their transforms put them: what hangs on a bone of a 3D sprite follows the bone
-- as a clip moves it, and a terrain's heights, read at world points, are where its surface is
-- drawn; each with the sprite or terrain at the origin, under a parent scaled and moved, seen by
-- an orthographic and a perspective camera, and two of a kind in one scene.
-- res/arm.obj: bones "arm" at the origin and "hand" one unit along x; its clip "raise" turns the
-- arm a quarter turn, carrying the hand to one unit above the origin. res/square.obj: a unit
-- square. res/ridge.png: 33 x 9 pixels, a ridge along x rising from 0 at either side to 255 at
-- column 16, the same in every row.
local T = require "playertest"

local director = tv.Director:getInstance()
local USER1 = 2
local RED = {255, 0, 0}

T.run(function()
  local size = director:getWinSize()
  local aspect = size.width / size.height

  local function perspective(scene, eye)
    local camera = T.userCamera(scene, tv.Camera:createPerspective(60, aspect, 0.1, 100))
    camera:setPosition3D(eye)
    camera:lookAt({x = 0, y = 0, z = 0})
    return camera
  end
  -- Shows `width` units across, centred on the origin.
  local function orthographic(scene, width)
    local height = width / aspect
    local camera = T.userCamera(scene, tv.Camera:createOrthographic(width, height, 0.1, 100))
    camera:setPosition3D({x = -width / 2, y = -height / 2, z = 10})
    return camera
  end

  -- Attach nodes. Each context builds under root the arms it returns (a red square 0.4 wide
  -- hung on each hand), with whether each plays the clip, and the camera that shows them.
  local function arm(parent, x)
    local sprite = tv.Sprite3D:create("res/arm.obj")
    local square = tv.Sprite3D:create("res/square.obj")
    square:setColor({r = 255, g = 0, b = 0})
    square:setScale(0.4)
    sprite:getAttachNode("hand"):addChild(square)
    sprite:setPositionX(x or 0)
    parent:addChild(sprite)
    return sprite
  end
  local contexts = {
    {"at the origin, a perspective camera in front", function(scene, root)
       return {arm(root)}, {true}, perspective(scene, {x = 0, y = 0, z = 5})
     end},
    {"under a parent scaled 0.6, moved and turned", function(scene, root)
       local parent = tv.Node:create()
       parent:setScale(0.6)
       parent:setPosition(-1, -0.5)
       parent:setRotation(30)
       root:addChild(parent)
       return {arm(parent)}, {true}, perspective(scene, {x = 0, y = 0, z = 5})
     end},
    {"an orthographic camera showing 4 units across", function(scene, root)
       return {arm(root)}, {true}, orthographic(scene, 4)
     end},
    {"a perspective camera from the side and above", function(scene, root)
       return {arm(root)}, {true}, perspective(scene, {x = 2.5, y = 1.5, z = 4})
     end},
    {"two arms, the left one raised", function(scene, root)
       return {arm(root, -1.5), arm(root, 0.5)}, {true, false}, perspective(scene, {x = 0, y = 0, z = 5})
     end},
  }
  for _, context in ipairs(contexts) do
    local scene = tv.Scene:create()
    local root = tv.Node:create()
    scene:addChild(root)
    local arms, raised, camera = context[2](scene, root)
    root:setCameraMask(USER1, true)
    T.show(scene)
    -- Where the camera shows a point of an arm's own x-y plane.
    local function shown(sprite, x, y)
      local world = sprite:convertToWorldSpace({x = x, y = y})
      return camera:projectGL({x = world.x, y = world.y, z = 0})
    end
    local function redAt(sprite, x, y)
      local at = shown(sprite, x, y)
      local pixel = T.pixelAt(at.x, at.y)
      return pixel[1] > 200 and pixel[2] < 60 and pixel[3] < 60
    end
    for i, sprite in ipairs(arms) do
      T.check(redAt(sprite, 1, 0), context[1] .. ", arm " .. i .. ": the square on the hand at rest")
      if raised[i] then sprite:runAction(tv.Animate3D:create(tv.Animation3D:create("res/arm.obj", "raise"))) end
    end
    T.waitUntil(function() return arms[1]:getNumberOfRunningActions() == 0 end, "the clip's end")
    T.frames(2)
    for i, sprite in ipairs(arms) do
      local what = context[1] .. ", arm " .. i
      if raised[i] then
        T.check(redAt(sprite, 0, 1), what .. ": the square where the raised hand is")
        T.check(not redAt(sprite, 1, 0), what .. ": nothing where the hand was")
      else
        T.check(redAt(sprite, 1, 0), what .. ": the square where the resting hand is")
      end
    end
  end

  -- Terrains seen from the front and a little above through an orthographic camera 60 units
  -- wide: the top of the ink in a column is the terrain's far edge, where getHeight at world
  -- points along that edge puts it. Each context gives its terrains with the world x of each
  -- one's ridge, the world z of its far edge and world xs to read it at.
  local function terrain(parent)
    local node = tv.Terrain:create({_heightMapSrc = "res/ridge.png", _mapHeight = 10, _mapScale = 0.5})
    parent:addChild(node)
    return node
  end
  local terrains = {
    {"at the origin", function(root)
       return {{terrain(root), 0, -2, {-6, -2.5, 0, 3}}}
     end},
    {"under a parent scaled 1.5 and moved", function(root)
       local parent = tv.Node:create()
       parent:setScale(1.5)
       parent:setPosition3D({x = 4, y = 3, z = 0})
       root:addChild(parent)
       return {{terrain(parent), 4, -3, {-5, 0, 4, 9}}}
     end},
    {"moved and stretched", function(root)
       local node = terrain(root)
       node:setPosition3D({x = -10, y = -4, z = 2})
       node:setScaleX(0.8)
       node:setScaleY(1.6)
       return {{node, -10, 0, {-14, -11, -10, -7}}}
     end},
    {"two terrains", function(root)
       local left, right = terrain(root), terrain(root)
       left:setPositionX(-12)
       right:setPosition3D({x = 12, y = 5, z = 0})
       right:setScale(0.7)
       return {{left, -12, -2, {-16, -12, -9}}, {right, 12, -1.4, {9, 12, 14}}}
     end},
  }
  for _, context in ipairs(terrains) do
    local scene = tv.Scene:create()
    local root = tv.Node:create()
    scene:addChild(root)
    local placed = context[2](root)
    root:setCameraMask(USER1, true)
    local width = 60
    local camera = T.userCamera(scene, tv.Camera:createOrthographic(width, width / aspect, 1, 200))
    camera:setPosition3D({x = -width / 2, y = -8, z = 20})
    camera:lookAt({x = -width / 2, y = -8.3, z = 19})
    T.show(scene)
    for i, entry in ipairs(placed) do
      local node, ridge, far, xs = entry[1], entry[2], entry[3], entry[4]
      local what = context[1] .. ", terrain " .. i
      local pixel = node:convertToTerrainSpace({x = ridge, y = far})
      T.check(math.abs(pixel.x - 16) < 0.01 and math.abs(pixel.y) < 0.01,
              string.format("%s: the ridge's top at its far edge is pixel (16, 0), not (%.2f, %.2f)", what, pixel.x,
                            pixel.y))
      for _, x in ipairs(xs) do
        local height = node:getHeight(x, far)
        local at = camera:projectGL({x = x, y = height, z = far})
        local px, py = T.pointToPixel(at.x, at.y)
        local top = T.inkTop(px)
        T.check(math.abs(top - py) <= 3, string.format("%s: at x = %g the height %.2f shows at row %.1f; the ink ends at row %d",
                                                       what, x, height, py, top))
      end
    end
  end
end)
