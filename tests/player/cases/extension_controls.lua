-- player: real input
-- The extension controls as a player meets them: the slider's track and progress under its
-- thumb, the stepper's labels on its halves, the colour picker's ring and square answering drags
-- while a button beside it keeps its clicks, and controls that remove themselves from their own
-- handlers.
local T = require "playertest"

local VALUE_CHANGED = 256

-- How many pixels of the design box (x, y, w, h) pass the test.
local function count(x, y, w, h, test)
  local px, py = T.pointToPixel(x, y)
  local bytes = T.region(px, py, w, h)
  local n = 0
  for i = 1, w * h * 4, 4 do
    if test(bytes[i], bytes[i + 1], bytes[i + 2]) then n = n + 1 end
  end
  return n
end
local function white(r, g, b) return r > 180 and g > 180 and b > 180 end
local function grey(r, g, b) return math.abs(r - 100) < 12 and math.abs(g - 100) < 12 and math.abs(b - 100) < 12 end
local function green(r, g, b) return g > 150 and r < 60 and b < 60 end

T.run(function()
  local director = tv.Director:getInstance()
  local scene = tv.Scene:create()
  director:runWithScene(scene)

  -- Slider: the track bar.png (100 x 10 grey), the progress fill.png (green), the thumb ball.png;
  -- centred on (240, 280), so the track runs from x 190 to 290.
  local slider = tv.ControlSlider:create("res/widgets/bar.png", "res/widgets/fill.png", "res/widgets/ball.png")
  slider:setPosition(240, 280)
  scene:addChild(slider)
  local sliderValues = {}
  slider:registerControlEventHandler(function(sender) sliderValues[#sliderValues + 1] = sender:getValue() end,
                                     VALUE_CHANGED)
  slider:setValue(0.5)

  -- Stepper of two 60 x 50 parts from (20, 20): minus from x 20 to 80, plus from 80 to 140.
  local stepper = tv.ControlStepper:create(tv.Sprite:create("res/step.png"), tv.Sprite:create("res/step.png"))
  stepper:setAnchorPoint({x = 0, y = 0})
  stepper:setPosition(20, 20)
  scene:addChild(stepper)

  -- Colour picker centred on (340, 150): its 220 x 220 panel from (230, 40), the ring of hues
  -- (200 across) round (340, 150), the saturation-brightness square from (290, 100) to (390, 200).
  local picker = tv.ControlColourPicker:create()
  picker:setPosition(340, 150)
  scene:addChild(picker)
  local colours = 0
  picker:registerControlEventHandler(function() colours = colours + 1 end, VALUE_CHANGED)
  -- A button beside it, between the stepper and the panel.
  local button = tvui.Button:create("res/widgets/normal.png")
  button:setPosition(190, 45)
  scene:addChild(button)
  local clicks = 0
  button:addClickEventListener(function() clicks = clicks + 1 end)
  T.frames(2)

  -- The track and the progress lie under the slider's own width: green from its left end to the
  -- thumb at the middle, grey beyond, nothing left of it.
  T.check(count(192, 278, 40, 4, green) > 120, "the progress from the slider's left end to the thumb")
  T.check(count(250, 278, 38, 4, grey) > 120, "the track from the thumb to the slider's right end")
  T.eq(count(140, 270, 45, 20, function(r, g, b) return r > 40 or g > 40 or b > 40 end), 0,
       "nothing drawn left of the slider")

  -- Dragging the thumb to three quarters moves the progress with it. Allowed bounds that are no
  -- numbers were refused on the way (one that was taken made every dragged value no number).
  for _, bound in ipairs({0 / 0, 1 / 0, -1 / 0}) do
    slider:setMinimumAllowedValue(bound)
    slider:setMaximumAllowedValue(bound)
  end
  T.drag(240, 280, 265, 280, 5)
  T.waitOffFrame(function() return math.abs(slider:getValue() - 0.75) < 0.03 end, "the slider dragged to 0.75")
  T.frames(2)
  T.check(count(250, 278, 10, 4, green) > 30, "the progress follows the thumb")
  T.check(count(275, 278, 12, 4, grey) > 30, "the track beyond the thumb")
  T.check(#sliderValues >= 2, "the slider sent its values")

  -- The stepper's labels: white ink in the middle of each half, none at its corner.
  local minusInk = count(35, 30, 30, 30, white)
  local plusInk = count(95, 30, 30, 30, white)
  T.check(minusInk > 10, "the minus label on the left half (" .. minusInk .. ")")
  T.check(plusInk > minusInk, "the plus label on the right half, more ink than the minus")
  T.eq(count(0, 0, 20, 20, white), 0, "no label at the stepper's corner")

  -- Clicks on the halves step the value.
  local steps = {}
  stepper:registerControlEventHandler(function(sender) steps[#steps + 1] = sender:getValue() end, VALUE_CHANGED)
  T.click(110, 45)
  T.waitOffFrame(function() return stepper:getValue() == 1 end, "a step up")
  T.click(50, 45)
  T.waitOffFrame(function() return stepper:getValue() == 0 end, "a step down")

  -- The colour picker opens on red: the square's right side red (its top right corner holds
  -- the marker), its bottom black, its top left white.
  T.expectAt({{387, 180, {204, 0, 0}, "the right of the square"},
              {340, 102, {0, 0, 0}, "the bottom of the square"},
              {292, 197, {255, 255, 255}, "the top left of the square"},
              {340 + 87 * math.cos(math.rad(330)), 150 + 87 * math.sin(math.rad(330)), {255, 0, 128},
               "the ring at hue 330 (lower right)"},
              {340, 150 + 87, {128, 255, 0}, "the ring at hue 90 (top)"}}, 40, "the colour picker")

  -- A drag round the ring from the right to the upper left turns the square green.
  local r = 87
  T.press(340 + r, 150 + 8)
  T.frames(1)
  for deg = 10, 120, 10 do
    T.moveTo(340 + r * math.cos(math.rad(deg)), 150 + r * math.sin(math.rad(deg)))
    T.frames(1)
  end
  T.release(340 + r * math.cos(math.rad(120)), 150 + r * math.sin(math.rad(120)))
  T.waitOffFrame(function() return picker:getHuePicker():getHue() > 115 end, "the hue turned to green")
  T.frames(2)
  T.expectAt({{387, 180, {0, 204, 0}, "the right of the square, now green"}}, 40, "after the ring drag")
  local c = picker:getColor()
  T.check(c.g > 200 and c.r < 60, "the picker's colour green, got " .. c.r .. "," .. c.g .. "," .. c.b)
  T.check(colours > 0, "the picker sent its colour changes")

  -- A drag in the square to its middle: half saturation, half brightness.
  T.drag(380, 190, 340, 150, 4)
  T.waitOffFrame(function()
    local s = picker:getcolourPicker()
    return math.abs(s:getSaturation() - 0.5) < 0.05 and math.abs(s:getBrightness() - 0.5) < 0.05
  end, "the square dragged to its middle")
  T.frames(2)
  c = picker:getColor()
  T.check(math.abs(c.g - 128) < 15 and math.abs(c.r - 64) < 15, "the picker's colour half green, got " ..
          c.r .. "," .. c.g .. "," .. c.b)

  -- The button beside the picker still gets its clicks: the pickers answer only on themselves.
  T.click(190, 45)
  T.waitOffFrame(function() return clicks == 1 end, "the button's click beside the picker")

  -- setHue moves the ring's marker: its white band now stands at hue 240 (lower left).
  local at = {340 + r * math.cos(math.rad(240)), 150 + r * math.sin(math.rad(240))}
  T.check(count(at[1] - 8, at[2] - 8, 16, 16, white) == 0, "no marker at hue 240 yet")
  picker:getHuePicker():setHue(240)
  T.frames(2)
  T.check(count(at[1] - 8, at[2] - 8, 16, 16, white) > 20, "the marker at hue 240")

  -- Bad input is refused without harm.
  picker:getHuePicker():setHue(0 / 0)
  picker:getHuePicker():setHuePercentage(0 / 0)
  slider:setValue(0 / 0)
  slider:setMaximumValue(1e38)
  stepper:setValue(1 / 0)
  local orphan = tv.ControlHuePicker:create(nil, {x = 5, y = 5})
  T.eq(orphan:getContentSize().width, 200, "a picker without target takes its ring's size")
  T.frames(2)

  -- Controls that remove themselves from their own handlers, while a drag goes on.
  local gone = {}
  for name, control in pairs({slider = slider, stepper = stepper, picker = picker}) do
    control:registerControlEventHandler(function(sender)
      gone[name] = true
      sender:removeFromParent()
    end, VALUE_CHANGED)
  end
  T.drag(200, 280, 280, 280, 4)
  T.click(50, 45)  -- minus: the value stands at the maximum since setValue(inf)
  T.drag(380, 190, 300, 110, 4)
  T.waitOffFrame(function() return gone.slider and gone.stepper and gone.picker end, "the controls gone")
  collectgarbage()
  T.frames(3)
  T.eq(count(180, 20, 240, 280, function(r, g, b) return r > 40 or g > 40 or b > 40 end) <= 400, true,
       "only the button left")
end)
