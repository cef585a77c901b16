-- player: real input
-- Menus under cameras, tapped with the real pointer: an item answers where the camera that draws
-- it shows it (a moved default camera, a zoomed orthographic camera, a tilted perspective one),
-- and not where it would stand without that camera.
local T = require "playertest"

local director = tv.Director:getInstance()
local USER1 = 2
local GREEN = {0, 255, 0}

T.run(function()
  T.window()
  local size = director:getWinSize()
  local taps = 0

  -- A scene with one green 80 x 60 item centred on the world point (x, y), in a menu drawn by
  -- the cameras of mask.
  local function menuScene(x, y, mask)
    local scene = tv.Scene:create()
    local item = tv.MenuItemLabel:create(tv.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 80, 60))
    item:registerScriptTapHandler(function() taps = taps + 1 end)
    item:setPosition(x, y)
    local menu = tv.Menu:create(item)
    menu:setPosition(0, 0)
    menu:setCameraMask(mask or 1, true)
    scene:addChild(menu)
    return scene
  end

  -- Clicks at the design point and tells whether the item answered.
  local function answers(x, y)
    local before = taps
    T.click(x, y)
    for _ = 1, 20 do
      T.frames(1)
      if taps > before then return true end
    end
    return false
  end

  local cases = {
    {"the default camera moved 100 to the right", function()
       local scene = menuScene(240, 160)
       local camera = scene:getDefaultCamera()
       camera:setPositionX(camera:getPositionX() + 100)
       return scene, {140, 160}, {240, 160}
     end},
    {"an orthographic camera showing a quarter of the world, twice as large", function()
       local scene = menuScene(180, 120, USER1)
       local camera = tv.Camera:createOrthographic(size.width / 2, size.height / 2, -1024, 1024)
       camera:setCameraFlag(USER1)
       camera:setDepth(1)
       scene:addChild(camera)
       return scene, {360, 240}, {180, 120}
     end},
    {"a perspective camera looking down at the item from in front and below", function()
       local scene = menuScene(240, 100, USER1)
       local camera = tv.Camera:createPerspective(60, size.width / size.height, 1, 2000)
       camera:setCameraFlag(USER1)
       camera:setDepth(1)
       camera:setPosition3D({x = 240, y = -150, z = 300})
       camera:lookAt({x = 240, y = 100, z = 0})
       scene:addChild(camera)
       -- The camera looks at the item's centre: it shows in the middle of the view.
       return scene, {size.width / 2, size.height / 2}, {240, 100}
     end},
  }
  for _, case in ipairs(cases) do
    local scene, shown, plain = case[2]()
    T.show(scene)
    T.expectAt({{shown[1], shown[2], GREEN, "the item"}}, 8, case[1])
    T.check(T.pixelAt(plain[1], plain[2])[2] < 100, case[1] .. ": the item does not show at its plain place")
    T.check(answers(shown[1], shown[2]), case[1] .. ": a tap where the item shows reaches it")
    T.check(not answers(plain[1], plain[2]), case[1] .. ": a tap at its place without the camera does not")
  end
end)
