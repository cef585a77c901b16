-- The control bindings: overloaded creators, values kept at full precision, and Lua functions
-- registered for control events.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("extension")

local ext = luarun.extension
local image = "fixtures/sprites/sheet.png"

t.case("creators are chosen by count and by what converts", function()
  t.eq(tv.ControlButton:create():getCurrentTitle(), "", "no argument: the argument-less creator")
  t.eq(tv.ControlButton:create("Go", "Arial", 20):getCurrentTitle(), "Go", "title, font name and size")
  t.raises(errors.count("overloaded", "tv.ControlButton:create", 2, 3), tv.ControlButton.create, tv.ControlButton, "a", "b")
  t.raises(errors.count("overloaded", "tv.ControlButton:create", 4, 3), tv.ControlButton.create, tv.ControlButton, 1, 2, 3, 4)

  -- Strings fail the sprite signature and take the file one; nils pass as no sprites.
  local fromFiles = tv.ControlSlider:create(image, image, image)
  t.eq(tolua.type(fromFiles:getBackgroundSprite()), "tv.Sprite", "three files: sprites loaded")
  local fromNils = tv.ControlSlider:create(nil, nil, nil)
  t.eq(tolua.type(fromNils), "tv.ControlSlider", "three nils")
  t.eq(fromNils:getBackgroundSprite(), nil, "three nils: no sprites")
  t.eq(tolua.type(tv.ControlSlider:create(image, image, image, image):getSelectedThumbSprite()), "tv.Sprite", "four files")
  t.raises(errors.count("overloaded", "tv.ControlSlider:create", 2, 4), tv.ControlSlider.create, tv.ControlSlider, 1, 2)

  t.raises(errors.count("overloaded", "tv.ControlSwitch:create", 5, 6), tv.ControlSwitch.create, tv.ControlSwitch, nil, nil, nil, nil, nil)
  t.raises(errors.count("static", "tv.ControlStepper:create", 1, 2), tv.ControlStepper.create, tv.ControlStepper, nil)
  t.raises(errors.count("static", "tv.Control:create", 1, 0), tv.Control.create, tv.Control, 1)
  t.raises(errors.count("member", "tv.ControlSwitch:initWithMaskSprite", 5, 4), tv.ControlSwitch.initWithMaskSprite,
           tv.ControlSwitch:new(), nil, nil, nil, nil, nil)
  t.raises(errors.count("member", "tv.Control:Control", 1, 0), tv.Control.new, tv.Control, 1)
  t.raises(errors.invalid("lua_tavik_extension_ControlButton_setTitleForState"), tv.ControlButton.setTitleForState,
           tv.ControlButton:create(), "x", "not a state")
  luarun.drain()
end)

t.case("values, states and the one- and two-argument forms", function()
  local switch = tv.ControlSwitch:create(nil, nil, nil, nil)
  t.eq(switch:setOn(false), switch, "setOn returns the switch")
  t.eq(switch:isOn(), false, "one boolean")
  switch:setOn(true, true)
  t.eq(switch:isOn(), true, "two booleans")
  t.raises(errors.count("member", "tv.ControlSwitch:setOn", 3, 2), switch.setOn, switch, true, true, true)

  local stepper = tv.ControlStepper:create(nil, nil)
  stepper:setValue(0.1)
  t.eq(stepper:getValue(), 0.1, "the stepper keeps double precision")
  stepper:setValue(250)
  t.eq(stepper:getValue(), 100, "clamped to the maximum")
  stepper:setWraps(true)
  stepper:setValue(-1)
  t.eq(stepper:getValue(), 100, "wraps round to the maximum")

  local slider = tv.ControlSlider:create(nil, nil, nil)
  slider:setMaximumValue(10)
  slider:setValue(25)
  t.eq(slider:getValue(), 10, "the slider's value stays in its range")

  local button = tv.ControlButton:create("Go", "Arial", 20)
  button:setTitleForState("Pressed", 2)
  button:setHighlighted(true)
  t.eq(button:getState(), 2, "highlighted state")
  t.eq(button:getCurrentTitle(), "Pressed", "the highlighted title shows")
  button:setColor({r = 1, g = 2, b = 3})
  button:setTitleColorForState({r = 9, g = 8, b = 7}, 1)
  local color = button:getTitleColorForState(1)
  t.eq(color.r .. "," .. color.g .. "," .. color.b, "9,8,7", "title colour per state")

  -- "new" makes a control without initialising it: disabled until init runs.
  t.eq(tv.Control:new():isEnabled(), false, "an uninitialised control")
  t.eq(tv.Control:create():isEnabled(), true, "a created control")
  luarun.drain()
end)

t.case("control events reach the function registered for their bits", function()
  local control = tv.Control:create()
  local calls = {}
  local function f(sender, mask) calls[#calls + 1] = {sender, mask} end

  control:registerControlEventHandler(f, 3)
  local kinds = ext.handlers(control)
  t.truthy(kinds[7] and kinds[7] == kinds[8], "kinds 7 and 8 share one handler")
  t.eq(kinds[9], nil, "bit 2 not registered")

  control:sendActionsForControlEvents(2)
  t.eq(#calls, 1, "one call for bit 1")
  t.same(calls[1][1], control, "the control")
  t.eq(calls[1][2], 2, "the whole mask")

  control:sendActionsForControlEvents(3)
  t.eq(#calls, 3, "one call per set bit")
  t.eq(calls[3][2], 3, "each with the whole mask")

  -- Unregistering removes only the lowest bit; the other kind stays but its function is gone.
  control:unregisterControlEventHandler(3)
  kinds = ext.handlers(control)
  t.eq(kinds[7], nil, "kind 7 removed")
  t.truthy(kinds[8], "kind 8 still registered")
  control:sendActionsForControlEvents(3)
  t.eq(#calls, 3, "the released function is not called")

  local other = tv.Control:create()
  other:registerControlEventHandler(f, 512)
  t.eq(next(ext.handlers(other)), nil, "bit 9 has no kind")
  other:registerControlEventHandler(f, 256)
  t.truthy(ext.handlers(other)[15], "bit 8 is kind 15")
  other:registerControlEventHandler("not a function", 256)
  t.eq(ext.handlers(other)[15], 0, "a non-function registers handler 0")

  t.raises("tv.Control:registerControlEventHandler function of Control has wrong number of arguments: 1, was expecting 2\n",
           control.registerControlEventHandler, control, f)
  t.raises("tv.Control:unregisterControlEventHandler function of Control  has wrong number of arguments: 0, was expecting 1\n",
           control.unregisterControlEventHandler, control)
  t.eq(select("#", tv.Control.registerControlEventHandler(nil, f, 1)), 0, "nil self: nothing")
  t.eq(select("#", tv.Control.registerControlEventHandler(tv.Node:create(), f, 1)), 0, "another class: nothing")
  luarun.drain()
end)

t.case("a slider touched along its track reports its value", function()
  local slider = tv.ControlSlider:create(image, image, image)
  local scene = tv.Node:create()
  scene:addChild(slider)
  slider:setAnchorPoint({x = 0, y = 0})
  slider:setPosition({x = 0, y = 0})
  local width = slider:getContentSize().width
  t.truthy(width > 0, "the track has a width")
  local seen
  slider:registerControlEventHandler(function(sender, mask) seen = sender:getValue() end, 256)
  t.eq(ext.touch(slider, 0, width, 1), true, "the touch is taken")
  ext.touch(slider, 2, width, 1)
  t.eq(seen, 1, "the value at the track's end")
  luarun.drain()
end)
