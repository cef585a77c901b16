-- player: real input
-- A tap finds the bone drawn under it: the game takes the touch's place in the scene (through
-- the camera that shows the armature, for a user camera) and asks the armature for the bone
-- there. With the armature moved, under a parent scaled, moved and turned, seen by a zoomed
-- orthographic and by a perspective camera, and two armatures side by side.
-- res/quad.png: 32 x 32, red top left, green top right, blue bottom left, white bottom right;
-- each bone shows it centred on the bone.
local T = require "playertest"

local director = tv.Director:getInstance()
local USER1 = 2

T.run(function()
  T.window()
  local size = director:getWinSize()

  -- An armature with bones "left" and "right", 80 apart, at (x, y) of parent.
  local function armature(parent, x, y)
    local node = tvs.Armature:create()
    for _, name in ipairs({"left", "right"}) do
      local bone = tvs.Bone:create(name)
      bone:addDisplay(tv.Sprite:create("res/quad.png"), 0)
      bone:changeDisplayWithIndex(0, true)
      node:addBone(bone, "")
      bone:setPosition(name == "left" and -40 or 40, 0)
    end
    node:setPosition(x, y)
    parent:addChild(node)
    return node
  end

  -- Each context fills a scene and gives its armatures and the camera that shows them (nil: the
  -- default one).
  local contexts = {
    {"an armature moved", function(scene)
       return {armature(scene, 240, 160)}
     end},
    {"under a parent scaled 1.5, moved and turned", function(scene)
       local parent = tv.Node:create()
       parent:setScale(1.5)
       parent:setPosition(60, -30)
       parent:setRotation(20)
       scene:addChild(parent)
       return {armature(parent, 120, 140)}
     end},
    {"an orthographic camera showing a quarter of the world, twice as large", function(scene)
       local camera = T.userCamera(scene, tv.Camera:createOrthographic(size.width / 2, size.height / 2, -1024, 1024))
       return {armature(scene, 120, 80)}, camera
     end},
    {"a perspective camera looking down from in front", function(scene)
       local camera = T.userCamera(scene, tv.Camera:createPerspective(60, size.width / size.height, 1, 2000))
       camera:setPosition3D({x = 240, y = -100, z = 350})
       camera:lookAt({x = 240, y = 160, z = 0})
       return {armature(scene, 240, 160)}, camera
     end},
    {"two armatures", function(scene)
       return {armature(scene, 130, 160), armature(scene, 350, 160)}
     end},
  }

  -- The scene's point that a touch at the view point shows: on the default camera the touch's
  -- own place, through a user camera where its line of sight meets the plane z = 0.
  local function inScene(camera, at)
    if not camera then return at end
    local near = camera:unproject({x = at.x, y = size.height - at.y, z = 0})
    local far = camera:unproject({x = at.x, y = size.height - at.y, z = 1})
    local t = near.z / (near.z - far.z)
    return {x = near.x + (far.x - near.x) * t, y = near.y + (far.y - near.y) * t}
  end

  local touched
  local listener = tv.EventListenerTouchOneByOne:create()
  listener:registerScriptHandler(function(touch)
    touched = touch:getLocation()
    return true
  end, 40 --[[touch began]])
  director:getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)

  for _, context in ipairs(contexts) do
    local scene = tv.Scene:create()
    local armatures, camera = context[2](scene)
    if camera then
      for _, node in ipairs(armatures) do node:setCameraMask(USER1, true) end
    end
    T.show(scene)
    -- Where the view shows a point of a bone's space.
    local function shown(node, x, y)
      local world = node:convertToWorldSpace({x = x, y = y})
      return camera and camera:projectGL({x = world.x, y = world.y, z = 0}) or world
    end
    -- Taps the view point and gives the name of the bone each armature finds there ("-" for none).
    local function tap(at)
      touched = nil
      T.click(at.x, at.y)
      T.waitOffFrame(function() return touched ~= nil end, "the tap")
      local point = inScene(camera, touched)
      local names = {}
      for i, node in ipairs(armatures) do
        local bone = node:getBoneAtPoint(point.x, point.y)
        names[i] = bone and bone:getName() or "-"
      end
      return table.concat(names, " ")
    end
    for i, node in ipairs(armatures) do
      for _, name in ipairs({"left", "right"}) do
        -- Inside the red quarter of the bone's picture, which shows there.
        local at = shown(node:getBone(name), -8, 8)
        local pixel = T.pixelAt(at.x, at.y)
        T.check(pixel[1] > 200 and pixel[2] < 60, string.format("%s: bone %s of armature %d shows at (%.0f, %.0f)",
                                                                  context[1], name, i, at.x, at.y))
        local expected = {}
        for k = 1, #armatures do expected[k] = k == i and name or "-" end
        T.eq(tap(at), table.concat(expected, " "), context[1] .. ": a tap on bone " .. name .. " of armature " .. i)
      end
      -- Between the two bones nothing is drawn.
      T.eq(tap(shown(node, 0, 0)), ("- "):rep(#armatures - 1) .. "-", context[1] .. ": a tap between the bones")
    end
  end
end)
