-- player: real input
-- Real clicks and drags on widgets in the window: the GL view turns the mouse into touches (from
-- window pixels to a design resolution shown letterboxed at another scale), the event dispatcher
-- hands them to the widget under the pointer (hit test on its content size, visibility, clipping
-- parents) and its listeners reach the script's functions.
local T = require "playertest"

-- A widget of the given size at a design point, in the scene.
local function place(scene, widget, x, y, width, height)
  widget:ignoreContentAdaptWithSize(false)
  widget:setContentSize(width, height)
  widget:setPosition(x, y)
  scene:addChild(widget)
  return widget
end

local SHOW_ALL = 2

T.run(function()
  -- 800 x 600 points in the 480 x 320 window: about 0.53 pixels a point, with side borders.
  tv.Director:getInstance():getOpenGLView():setDesignResolutionSize(800, 600, SHOW_ALL)
  local scene = tv.Scene:create()
  tv.Director:getInstance():runWithScene(scene)

  local button = place(scene, tvui.Button:create(), 160, 450, 200, 60)
  local touches, clicks = {}, {}
  button:addTouchEventListener(function(sender, kind)
    touches[#touches + 1] = tostring(rawequal(sender, button)) .. ":" .. kind
  end)
  button:addClickEventListener(function(sender)
    clicks[#clicks + 1] = tolua.type(sender) .. ":" .. tostring(rawequal(sender, button))
  end)

  local box = place(scene, tvui.CheckBox:create(), 500, 450, 60, 60)
  local boxEvents = {}
  box:addEventListener(function(sender, event)
    boxEvents[#boxEvents + 1] = tostring(rawequal(sender, box)) .. ":" .. event
  end)

  local slider = place(scene, tvui.Slider:create(), 400, 220, 300, 30)
  local sliderEvents = {}
  slider:addEventListener(function(sender, event) sliderEvents[#sliderEvents + 1] = event end)

  -- A button whose clipping parent shows only its left half.
  local panel = place(scene, tvui.Layout:create(), 560, 60, 100, 60)
  panel:setAnchorPoint({x = 0, y = 0})
  panel:setClippingEnabled(true)
  local hidden = tvui.Button:create()
  hidden:ignoreContentAdaptWithSize(false)
  hidden:setContentSize(200, 60)
  hidden:setAnchorPoint({x = 0, y = 0})
  panel:addChild(hidden)
  local hiddenClicks = 0
  hidden:addClickEventListener(function() hiddenClicks = hiddenClicks + 1 end)
  T.frames(2)

  for _, widget in ipairs({button, box, slider}) do
    T.eq(widget:isTouchEnabled(), true, tolua.type(widget) .. " touch-enabled from the start")
  end

  T.click(160, 450)
  T.waitOffFrame(function() return #clicks == 1 end, "the button's click")
  T.eq(table.concat(touches, ","), "true:0,true:2", "touch began and ended with the button as sender")
  T.eq(clicks[1], "tvui.Button:true", "click sender")

  T.click(160 + 110, 450)  -- beside the button
  T.click(590, 90)         -- inside the clipped part of the panel's button
  T.click(710, 90)         -- on the button beyond the panel: clipped away
  T.waitOffFrame(function() return hiddenClicks == 1 end, "the click inside the clipping parent")
  T.frames(2)
  T.eq(#clicks, 1, "no click beside the button")
  T.eq(hiddenClicks, 1, "no click where the parent clips the button")

  T.click(500, 450)
  T.waitOffFrame(function() return box:isSelected() end, "the check box selected")
  T.click(500, 450)
  T.waitOffFrame(function() return not box:isSelected() end, "the check box unselected")
  T.eq(table.concat(boxEvents, ","), "true:0,true:1", "selected, then unselected, with the box as sender")

  button:setVisible(false)
  T.click(160, 450)
  T.inputHandled()
  T.frames(1)
  T.eq(#clicks, 1, "an invisible button takes no click")

  -- From the slider's left end to its right end.
  T.drag(252, 220, 548, 220)
  T.waitOffFrame(function() return sliderEvents[#sliderEvents] == 2 end, "the slider's ball released")
  T.check(slider:getPercent() >= 98, "dragged to the end: " .. slider:getPercent())
  T.eq(sliderEvents[1] .. sliderEvents[2], "10", "ball down, then the percentage")
  local moves = 0
  for _, event in ipairs(sliderEvents) do if event == 0 then moves = moves + 1 end end
  T.check(moves >= 4, "the percentage follows the drag (" .. moves .. " changes)")
end)
