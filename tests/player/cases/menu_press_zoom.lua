-- player: real input
-- A text menu item pressed with the real pointer grows to 1.2 times its scale while held and
-- is back when the press leaves it or ends, from the scale it had before that press; callbacks
-- that remove their own item or replace the scene are played through.
local T = require "playertest"

local director = tv.Director:getInstance()
local BLACK = {0, 0, 0}

T.run(function()
  T.window()
  local size = director:getWinSize()
  local cx, cy = size.width / 2, size.height / 2
  local taps = 0

  -- A 100 x 60 green label item centred in the view.
  local scene = tv.Scene:create()
  local item = tv.MenuItemLabel:create(tv.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 100, 60))
  item:registerScriptTapHandler(function() taps = taps + 1 end)
  item:setPosition(cx, cy)
  local menu = tv.Menu:create(item)
  menu:setPosition(0, 0)
  scene:addChild(menu)
  T.show(scene)

  -- Green at dx right of the centre (on the middle row) means the item reaches that far.
  local function reaches(dx) return T.pixelAt(cx + dx, cy)[2] > 200 end
  local function settle() T.frames(12) end  -- the zoom lasts 0.1 s

  -- Half widths: 50 at scale 1, 60 pressed; 30 at scale 0.6, 36 pressed.
  local steps = {
    {"at rest", function() end, {{45, true}, {55, false}}},
    {"held down", function() T.press(cx, cy) end, {{55, true}, {65, false}}},
    {"released", function() T.release(cx, cy) end, {{45, true}, {55, false}}},
    {"scaled by the script to 0.6", function() item:setScale(0.6) end, {{27, true}, {33, false}}},
    {"held down again", function() T.press(cx, cy) end, {{33, true}, {40, false}}},
    {"the press moved off the item", function() T.moveTo(cx, cy + 100) end, {{27, true}, {33, false}}},
    {"the press back on it", function() T.moveTo(cx, cy) end, {{33, true}, {40, false}}},
  }
  for _, step in ipairs(steps) do
    step[2]()
    settle()
    for _, probe in ipairs(step[3]) do
      T.check(reaches(probe[1]) == probe[2],
              string.format("%s: the item %s %d right of its centre", step[1], probe[2] and "reaches" or "ends before",
                            probe[1]))
    end
  end
  -- Released off the item: no activation and the scale from before the press.
  T.moveTo(cx, cy + 100)
  T.frames(2)
  T.release(cx, cy + 100)
  settle()
  T.eq(taps, 1, "only the press released on the item ran its callback")
  T.near(item:getScale(), 0.6, 1e-4, "the item's scale after a press released off it")

  -- Activation puts the scale back at once: in the callback's frame it is no longer zoomed.
  local scaleInCallback
  item:registerScriptTapHandler(function() scaleInCallback = item:getScale() end)
  T.press(cx, cy)
  settle()
  T.release(cx, cy)
  T.waitOffFrame(function() return scaleInCallback ~= nil end, "the callback")
  T.near(scaleInCallback, 0.6, 1e-4, "the scale the callback sees")

  -- A callback that removes its own item, and one that replaces the scene, while zoomed.
  local cases = {
    {"removes its own item", function(it) it:removeFromParent() end},
    {"replaces the scene", function() director:replaceScene(tv.Scene:create()) end},
  }
  for _, case in ipairs(cases) do
    local ran = false
    local own = tv.MenuItemFont:create("Go")
    own:setScale(3)
    own:registerScriptTapHandler(function() ran = true; case[2](own) end)
    own:setPosition(cx, cy)
    local ownMenu = tv.Menu:create(own)
    ownMenu:setPosition(0, 0)
    local ownScene = tv.Scene:create()
    ownScene:addChild(ownMenu)
    T.show(ownScene)
    T.click(cx, cy)
    T.waitOffFrame(function() return ran end, "the callback that " .. case[1])
    T.frames(12)
    T.check(director:getRunningScene() ~= nil, "frames go on after a callback that " .. case[1])
  end
  T.expectColor(T.pixelAt(cx, cy), BLACK, 8, "the empty scene")
end)
