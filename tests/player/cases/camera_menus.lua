-- player: real input
-- Menus and widgets under cameras, clicked with the real pointer: a menu item, a button, a check
-- box, a slider, a text field and a list view's item answer where the camera that draws them
-- shows them (a moved default camera, a zoomed orthographic camera, a tilted perspective one),
-- and not where they would stand without that camera.
local T = require "playertest"

local director = tv.Director:getInstance()
local USER1 = 2
local GREEN = {0, 255, 0}
local W, H = 80, 60

T.run(function()
  T.window()
  local size = director:getWinSize()

  -- A green W x H patch drawn with its parent, so that the case sees where that shows.
  local function green()
    return tv.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, W, H)
  end
  local function sized(widget)
    widget:ignoreContentAdaptWithSize(false)
    widget:setContentSize({width = W, height = H})
    widget:addChild(green(), -1)
    return widget
  end

  -- What is clicked: each makes a node centred on the world point (x, y) that calls answered
  -- when it answers a click.
  local kinds = {
    {"a menu item", function(answered, x, y)
       local item = tv.MenuItemLabel:create(green())
       item:registerScriptTapHandler(answered)
       item:setPosition(x, y)
       local menu = tv.Menu:create(item)
       menu:setPosition(0, 0)
       return menu
     end},
    {"a button", function(answered)
       local button = sized(tvui.Button:create())
       button:addClickEventListener(answered)
       return button
     end},
    {"a check box", function(answered)
       local box = sized(tvui.CheckBox:create())
       box:addEventListener(function(sender) if sender:isSelected() then answered() end end)
       return box
     end},
    {"a slider", function(answered)
       local slider = sized(tvui.Slider:create())
       -- Only a press read at the slider's middle counts: a click mapped without the camera
       -- would set another share.
       slider:addEventListener(function(sender, event)
         if event == 0 and math.abs(sender:getPercent() - 50) <= 3 then answered() end
       end)
       return slider
     end},
    {"a text field", function(answered)
       local field = sized(tvui.TextField:create("name", "Arial", 20))
       field:addEventListener(function(_, event) if event == 0 then answered() end end)
       return field
     end},
    {"a list view's item", function(answered)
       local list = tvui.ListView:create()
       list:setContentSize({width = W, height = H})
       local item = sized(tvui.Layout:create())
       item:setTouchEnabled(true)
       list:pushBackCustomItem(item)
       list:addEventListener(function(_, event) if event == 1 then answered() end end)
       return list
     end},
  }

  -- Each camera: what it adds to the scene, the world point the node stands on, where the camera
  -- shows that point, and the cameras that draw the node.
  local cameras = {
    {"the default camera moved 100 to the right", function(scene)
       local camera = scene:getDefaultCamera()
       camera:setPositionX(camera:getPositionX() + 100)
     end, {240, 160}, {140, 160}, 1},
    {"an orthographic camera showing a quarter of the world, twice as large", function(scene)
       local camera = tv.Camera:createOrthographic(size.width / 2, size.height / 2, -1024, 1024)
       camera:setCameraFlag(USER1)
       camera:setDepth(1)
       scene:addChild(camera)
     end, {180, 120}, {360, 240}, USER1},
    {"a perspective camera looking down from in front and below", function(scene)
       local camera = tv.Camera:createPerspective(60, size.width / size.height, 1, 2000)
       camera:setCameraFlag(USER1)
       camera:setDepth(1)
       camera:setPosition3D({x = 240, y = -150, z = 300})
       camera:lookAt({x = 240, y = 100, z = 0})
       scene:addChild(camera)
       -- The camera looks at the node's centre: it shows in the middle of the view.
     end, {240, 100}, {size.width / 2, size.height / 2}, USER1},
  }

  for _, camera in ipairs(cameras) do
    local world, shown, mask = camera[3], camera[4], camera[5]
    for _, kind in ipairs(kinds) do
      local what = kind[1] .. " under " .. camera[1]
      local answers = 0
      local scene = tv.Scene:create()
      local node = kind[2](function() answers = answers + 1 end, world[1], world[2])
      if kind[1] ~= "a menu item" then
        node:setAnchorPoint({x = 0.5, y = 0.5})
        node:setPosition(world[1], world[2])
      end
      scene:addChild(node)
      node:setCameraMask(mask, true)
      camera[2](scene)
      T.show(scene)

      -- Clicks at the design point and tells whether the node answered.
      local function answersAt(x, y)
        local before = answers
        T.click(x, y)
        T.inputHandled()
        T.frames(1)
        return answers > before
      end
      T.expectAt({{shown[1], shown[2], GREEN, "the node"}}, 8, what)
      T.check(T.pixelAt(world[1], world[2])[2] < 100, what .. ": nothing shows at its plain place")
      T.check(not answersAt(world[1], world[2]), what .. ": a click at its place without the camera does not reach it")
      T.check(answersAt(shown[1], shown[2]), what .. ": a click where it shows reaches it")
    end
  end
end)
