-- Buttons, check boxes, radio buttons and radio groups: the overloads, counts and conversions
-- of their bindings, and what clicks do to them.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("ui")
luarun.ui.stage()  -- before any widget: making the stage runs a frame

-- A widget given a size of its own on the stage, so a tap at its centre lands on it.
local placed = 0
local function sized(widget, width, height)
  widget:ignoreContentAdaptWithSize(false)
  luarun.ui.setSize(widget, width, height)
  placed = placed + 1
  widget:setPosition(40 * placed, 100)
  luarun.ui.stage():addChild(widget)
  return widget
end

t.case("button factories: every count of names, nothing, or a count error naming 0", function()
  for _, args in ipairs({{}, {"n.png"}, {"n.png", "p.png"}, {"n.png", "p.png", "d.png"}, {"n.png", "p.png", "d.png", 1}}) do
    t.eq(tolua.type(tvui.Button:create(unpack(args))), "tvui.Button", #args .. " arguments")
  end
  t.raises(errors.count("overloaded", "tvui.Button:create", 1, 0),
           function() tvui.Button:create({}) end)
  t.raises(errors.count("overloaded", "tvui.Button:create", 5, 0),
           function() tvui.Button:create("a", "b", "c", 0, 0) end)
  t.eq(tolua.type(tvui.Button:createInstance()), "tvui.Button", "createInstance")
  t.raises(errors.count("member", "tvui.Button:Button", 1, 0),
           function() tvui.Button:new(1) end)
  t.eq(tvui.Button:new():init("n.png"), true, "init with one name")
  luarun.drain()
end)

t.case("button members: defaults, counts and conversions", function()
  local button = tvui.Button:create()
  t.eq(select("#", button:loadTextureNormal("n.png")), 1, "self returned")
  t.same(button:loadTextureNormal(nil), button, "nil is an empty name")
  t.raises(errors.count("member", "tvui.Button:loadTextureNormal", 3, 1),
           function() button:loadTextureNormal("n.png", 0, 1) end)
  t.raises(errors.count("member", "tvui.Button:loadTextures", 1, 2),
           function() button:loadTextures("n.png") end)
  t.raises(errors.invalid("lua_tavik_ui_Button_setTitleColor"),
           function() button:setTitleColor(5) end)
  t.same(button:setTitleAlignment(1), button, "one alignment")
  t.same(button:setTitleAlignment(1, 2), button, "two alignments")
  t.raises(errors.count("member", "tvui.Button:setTitleAlignment", 0, 1),
           function() button:setTitleAlignment() end)
  t.raises(errors.count("member", "tvui.Button:setTitleAlignment", 1, 1),
           function() button:setTitleAlignment("left") end)
  local size = button:getNormalTextureSize()
  t.eq(size.width .. "x" .. size.height, "0x0", "no image shown")
  luarun.drain()
end)

t.case("a button's title: text, font and colour, its size, and its copies", function()
  local button = tvui.Button:create()
  t.eq(button:getTitleText(), "", "no title")
  button:setTitleText("OK"):setTitleFontName("Serif"):setTitleFontSize(20):setTitleColor({r = 1, g = 2, b = 3})
  t.eq(button:getTitleText() .. button:getTitleFontName() .. button:getTitleFontSize(), "OKSerif20", "title")
  local c = button:getTitleColor()
  t.eq(c.r .. c.g .. c.b, "123", "title colour")
  t.eq(tolua.type(button:getTitleRenderer()), "tv.Label", "title renderer")
  -- A button without a normal image is as large as its title.
  local title = button:getTitleRenderer():getContentSize()
  t.eq(button:getContentSize().width, title.width, "sized by its title")
  t.truthy(title.width > 0, "the title has a width")
  local copy = button:setPressedActionEnabled(true):setZoomScale(0.5):clone()
  t.eq(tolua.type(copy), "tvui.Button", "clone type")
  t.eq(copy:getTitleText() .. copy:getZoomScale(), "OK0.5", "clone title and zoom")
  luarun.drain()
end)

t.case("scale-9 buttons keep the size they are given", function()
  local button = tvui.Button:create("n.png")
  t.eq(button:isIgnoreContentAdaptWithSize(), true, "ignores by default")
  button:setScale9Enabled(true)
  t.eq(button:isScale9Enabled(), true, "scale-9")
  t.eq(button:isIgnoreContentAdaptWithSize(), false, "a scale-9 button keeps its size")
  button:ignoreContentAdaptWithSize(true)
  t.eq(button:isIgnoreContentAdaptWithSize(), false, "and cannot ignore it")
  button:setScale9Enabled(false)
  t.eq(button:isIgnoreContentAdaptWithSize(), true, "ignoring again")
  -- Insets wider than the (empty) image shrink to nothing.
  button:setCapInsets({x = 1, y = 2, width = 3, height = 4})
  local r = button:getCapInsetsNormalRenderer()
  t.eq(r.x .. r.y .. r.width .. r.height, "0000", "fitted insets")
  t.raises(errors.invalid("lua_tavik_ui_Button_setCapInsetsPressedRenderer"),
           function() button:setCapInsetsPressedRenderer("r") end)
  luarun.drain()
end)

t.case("check-box and radio-button factories", function()
  for _, class in ipairs({"CheckBox", "RadioButton"}) do
    local C = tvui[class]
    t.eq(tolua.type(C:create()), "tvui." .. class, class .. " from nothing")
    t.eq(tolua.type(C:create("bg.png", "cross.png")), "tvui." .. class, class .. " from two names")
    t.eq(tolua.type(C:create("bg.png", "cross.png", 1)), "tvui." .. class, class .. " with a type")
    t.eq(tolua.type(C:create("a", "b", "c", "d", "e")), "tvui." .. class, class .. " from five names")
    t.eq(tolua.type(C:createInstance()), "tvui." .. class, class .. " createInstance")
    t.raises(errors.count("overloaded", "tvui." .. class .. ":create", 4, 2),
             function() C:create("a", "b", "c", "d") end)
    t.raises(errors.count("overloaded", "tvui." .. class .. ":create", 2, 2),
             function() C:create("a", {}) end)
    t.raises(errors.count("member", "tvui." .. class .. ":" .. class, 2, 0),
             function() C:new(1, 2) end)
  end
  luarun.drain()
end)

t.case("check-button members", function()
  local box = tvui.CheckBox:create()
  t.eq(box:isSelected(), false, "not selected")
  t.eq(box:setSelected(true):isSelected(), true, "selected")
  t.eq(box:setZoomScale(0.25):getZoomScale(), 0.25, "zoom")
  t.eq(tolua.type(box:getRendererBackground()), "tv.Sprite", "background renderer")
  t.eq(tolua.type(box:getRendererFrontCrossDisabled()), "tv.Sprite", "disabled cross renderer")
  t.eq(box:init("a", "b", "c", "d", "e", 0), true, "init")
  t.raises(errors.count("member", "tvui.AbstractCheckButton:init", 4, 5),
           function() box:init("a", "b", "c", "d") end)
  t.raises(errors.count("member", "tvui.AbstractCheckButton:loadTextures", 7, 5),
           function() box:loadTextures("a", "b", "c", "d", "e", 0, 0) end)
  t.raises(errors.invalid("lua_tavik_ui_AbstractCheckButton_setSelected"),
           function() box:setSelected(1) end)
  luarun.drain()
end)

t.case("clicks toggle a check box and move a group's selection", function()
  local box = sized(tvui.CheckBox:create(), 20, 20)
  local states = {}
  box:addEventListener(function(sender, event) states[#states + 1] = event end)
  luarun.ui.click(box)
  t.eq(box:isSelected(), true, "on")
  luarun.ui.click(box)
  t.eq(box:isSelected(), false, "off")
  t.eq(table.concat(states, ","), "0,1", "selected, then unselected")

  local group = tvui.RadioButtonGroup:create()
  local buttons = {}
  for i = 1, 3 do
    buttons[i] = sized(tvui.RadioButton:create(), 20, 20)
    group:addRadioButton(buttons[i])
  end
  local changes = {}
  group:addEventListener(function(button, index, event)
    changes[#changes + 1] = tostring(rawequal(button, buttons[index + 1])) .. index .. event
  end)
  t.eq(group:getSelectedButtonIndex(), 0, "the first is selected at once")
  luarun.ui.click(buttons[3])
  t.eq(group:getSelectedButtonIndex(), 2, "the clicked one")
  t.eq(tostring(buttons[1]:isSelected()) .. tostring(buttons[3]:isSelected()), "falsetrue", "only one selected")
  t.eq(table.concat(changes, ","), "true20", "reported with its index")
  luarun.ui.stage():removeAllChildren()
  luarun.drain()
end)

t.case("radio group selection by button, by index and by nothing", function()
  local group = tvui.RadioButtonGroup:create()
  local a, b = tvui.RadioButton:create(), tvui.RadioButton:create()
  group:addRadioButton(a):addRadioButton(b)
  t.eq(group:getNumberOfRadioButtons(), 2, "two buttons")
  t.same(group:getRadioButtonByIndex(1), b, "by index")
  t.eq(group:getRadioButtonByIndex(5), nil, "none there")
  group:setSelectedButton(1)
  t.eq(group:getSelectedButtonIndex(), 1, "the index form")
  group:setSelectedButtonWithoutEvent(a)
  t.eq(group:getSelectedButtonIndex(), 0, "the button form")
  t.raises(errors.count("member", "tvui.RadioButtonGroup:setSelectedButton", 1, 1),
           function() group:setSelectedButton("second") end)
  t.raises(errors.count("member", "tvui.RadioButtonGroup:setSelectedButtonWithoutEvent", 0, 1),
           function() group:setSelectedButtonWithoutEvent() end)
  group:setSelectedButton(nil)
  t.eq(group:getSelectedButtonIndex(), 0, "a selection is required")
  group:setAllowedNoSelection(true)
  t.eq(group:isAllowedNoSelection(), true, "no selection allowed")
  group:setSelectedButton(nil)
  t.eq(group:getSelectedButtonIndex(), -1, "none selected")
  group:removeRadioButton(a)
  t.same(group:getRadioButtonByIndex(0), b, "removed")
  group:removeAllRadioButtons()
  t.eq(group:getNumberOfRadioButtons(), 0, "all removed")
  t.raises(errors.invalid("lua_tavik_ui_RadioButtonGroup_addRadioButton"),
           function() group:addRadioButton(tvui.CheckBox:create()) end)
  luarun.drain()
end)

-- Last: the director keeps the other view.
t.case("a touch handler that gives the director another view", function()
  local button = tvui.Button:create()
  button:ignoreContentAdaptWithSize(false)
  luarun.ui.setSize(button, 40, 20)
  luarun.ui.stage():addChild(button)
  local director = tv.Director:getInstance()
  local touches = 0
  button:addTouchEventListener(function()
    touches = touches + 1
    if touches == 1 then director:setOpenGLView(tv.GLViewImpl:createWithRect("other", {x = 0, y = 0, width = 480, height = 320})) end
  end)
  luarun.ui.click(button)  -- the view that took the press is let go of inside its handler
  t.truthy(touches >= 1, "the handler ran")
  t.eq(director:getOpenGLView():getViewName(), "other", "the new view")
  button:removeFromParent()
end)
