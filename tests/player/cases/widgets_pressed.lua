-- player: real input
-- Widgets change their look under the real pointer: a button shows its pressed image while the
-- button is held on it and its normal image again after, with its title inside it; a check box
-- shows its cross after a click; a slider's ball follows a drag; a text field clicked shows its
-- blinking cursor until a click elsewhere; a scroll view dragged up shows what lay below its view.
-- The pictures are those of widgets_draw (copied from its folder by the CMake list of cases is
-- not possible, so this case has a folder of its own holding the same files).
local T = require "playertest"

local NORMAL, PRESSED, BOX, CROSS, BALL = {0, 0, 200}, {200, 0, 0}, {60, 60, 60}, {0, 220, 0}, {255, 0, 255}
local BLACK, RED = {0, 0, 0}, {255, 0, 0}

local function place(scene, widget, x, y)
  widget:setAnchorPoint({x = 0, y = 0})
  widget:setPosition(x, y)
  scene:addChild(widget)
  return widget
end

-- Waits until the pixel at the design point has the colour (within 10).
local function waitColour(x, y, colour, what)
  T.waitOffFrame(function()
    local pixel = T.pixelAt(x, y)
    for i = 1, 3 do
      if math.abs(pixel[i] - colour[i]) > 10 then return false end
    end
    return true
  end, what)
end

T.run(function()
  local scene = tv.Scene:create()
  tv.Director:getInstance():runWithScene(scene)

  local button = place(scene, tvui.Button:create("res/widgets/normal.png", "res/widgets/pressed.png"), 20, 200)
  button:setScale9Enabled(true)
  button:setContentSize({width = 120, height = 60})
  button:setTitleText("Press")
  button:setTitleFontSize(24)
  button:setTitleColor({r = 255, g = 255, b = 255})

  local box = place(scene, tvui.CheckBox:create("res/widgets/box.png", "res/widgets/cross.png"), 200, 220)

  local slider = place(scene, tvui.Slider:create("res/widgets/bar.png", "res/widgets/ball.png"), 200, 150)

  -- A field whose placeholder does not show on the black window: its only ink is the cursor.
  local field = place(scene, tvui.TextField:create("name", "Arial", 20), 80, 60)
  field:setPlaceHolderColor({r = 0, g = 0, b = 0})
  field:setTouchAreaEnabled(true)
  field:setTouchSize({width = 100, height = 40})
  local attached = false
  field:addEventListener(function(_, event)
    if event == 0 then attached = true elseif event == 1 then attached = false end
  end)

  local view = place(scene, tvui.ScrollView:create(), 340, 20)
  view:setContentSize({width = 100, height = 100})
  view:setInnerContainerSize({width = 100, height = 200})
  view:addChild(tv.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 100, 50))
  T.frames(2)

  -- The button: normal, pressed while held, normal again after.
  T.expectAt({{25, 205, NORMAL}, {135, 255, NORMAL}}, 10, "the button before the press")
  T.press(30, 210)
  waitColour(25, 205, PRESSED, "the pressed image while the button is held")
  T.expectAt({{135, 255, PRESSED}}, 10, "the pressed image fills the button")
  T.release(30, 210)
  waitColour(25, 205, NORMAL, "the normal image after the release")
  -- The title's ink, if any, lies inside the button's box.
  local outside = T.inkAt(0, 180, 160, 18) + T.inkAt(0, 262, 160, 18)
  T.eq(outside, 0, "ink just above and below the button")

  -- The check box: a click shows the cross.
  T.expectAt({{210, 230, BOX}}, 10, "the check box before the click")
  T.click(210, 230)
  waitColour(210, 230, CROSS, "the cross after the click")
  T.check(box:isSelected(), "the box is selected")
  T.expectAt({{202, 222, BOX}}, 10, "the box around the cross")

  -- The slider: its ball follows the pointer.
  T.expectAt({{200, 155, BALL}}, 10, "the ball at the start")
  T.drag(202, 155, 250, 155)
  waitColour(250, 155, BALL, "the ball where the drag ended")
  T.check(math.abs(slider:getPercent() - 50) <= 3, "the percentage follows: " .. slider:getPercent())
  T.expectAt({{205, 155, {100, 100, 100}}}, 10, "the bar where the ball was")

  -- The text field: its cursor shows once a click attaches it, and not after a click elsewhere.
  local function cursorInk() return (T.inkAt(60, 40, 40, 40)) end
  T.eq(cursorInk(), 0, "no cursor before the click")
  T.click(80, 60)
  T.waitOffFrame(function() return attached end, "the field attached")
  T.waitUntil(function() return cursorInk() > 10 end, "the cursor's ink")
  T.click(300, 300)
  T.waitOffFrame(function() return not attached end, "the field detached")
  for _ = 1, 40 do
    T.frames(1)
    T.eq(cursorInk(), 0, "no cursor once detached")
  end

  -- The scroll view: the red block below the view shows once dragged up.
  T.expectAt({{390, 30, BLACK}}, 10, "the block below the view")
  T.eq(view:getInnerContainerPosition().y, -100, "the container's top shows")
  T.drag(390, 25, 390, 115, 10)
  T.waitOffFrame(function() return view:getInnerContainerPosition().y > -40 end, "the container dragged up")
  T.frames(2)
  -- The block's top edge in the window: inside the view now.
  local top = 20 + view:getInnerContainerPosition().y + 50
  T.expectAt({{390, top - 5, RED}, {390, 22, RED}}, 10, "the block inside the view")
  T.expectAt({{390, 15, BLACK}}, 10, "nothing of it below the view")
end)
