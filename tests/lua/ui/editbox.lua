-- The edit box: its factories and their overload order, the keyboard methods that never reach
-- the engine, and its text state.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("ui")

local size = {width = 200, height = 40}

t.case("edit box factories try the name form first and need two arguments", function()
  local box = tvui.EditBox:create(size, "box.png")
  t.eq(tolua.type(box), "tvui.EditBox", "from a name")
  t.eq(box:getContentSize().width, 200, "sized")
  t.eq(tolua.type(tvui.EditBox:create(size, "box.png", 1)), "tvui.EditBox", "from a name and a type")
  t.eq(tolua.type(tvui.EditBox:create(size, nil)), "tvui.EditBox", "nil is an empty name")
  local sprite = tvui.Scale9Sprite:create()
  t.eq(tolua.type(tvui.EditBox:create(size, sprite)), "tvui.EditBox", "from a sprite")
  t.eq(tolua.type(tvui.EditBox:create(size, sprite, sprite, nil)), "tvui.EditBox", "from three sprites")
  t.raises(errors.count("overloaded", "tvui.EditBox:create", 1, 2),
           function() tvui.EditBox:create(size) end)
  t.raises(errors.count("overloaded", "tvui.EditBox:create", 2, 2),
           function() tvui.EditBox:create(5, "box.png") end)
  t.raises(errors.count("overloaded", "tvui.EditBox:create", 2, 2),
           function() tvui.EditBox:create(size, tv.Node:create()) end)
  t.raises(errors.count("member", "tvui.EditBox:EditBox", 1, 0),
           function() tvui.EditBox:new(size) end)
  luarun.drain()
end)

t.case("initWithSizeAndBackgroundSprite tries the sprite form first", function()
  local box = tvui.EditBox:new()
  t.eq(box:getText(), nil, "no text before the box has a size and background")
  t.eq(box:getPlaceHolder(), nil, "no placeholder either")
  t.eq(box:initWithSizeAndBackgroundSprite(size, "box.png"), true, "a name falls through to the name form")
  t.eq(box:getText(), "", "text now")
  t.eq(tvui.EditBox:new():initWithSizeAndBackgroundSprite(size, nil), true, "nil: the sprite form")
  t.eq(tvui.EditBox:new():initWithSizeAndBackgroundSprite(size, "box.png", 0), true, "name and type")
  t.raises(errors.count("member", "tvui.EditBox:initWithSizeAndBackgroundSprite", 1, 2),
           function() box:initWithSizeAndBackgroundSprite(size) end)
  t.raises(errors.count("member", "tvui.EditBox:initWithSizeAndBackgroundSprite", 2, 2),
           function() box:initWithSizeAndBackgroundSprite(size, {}) end)
  luarun.drain()
end)

t.case("the keyboard methods take a record that has no conversion", function()
  local box = tvui.EditBox:create(size, "box.png")
  for _, name in ipairs({"keyboardDidHide", "keyboardDidShow", "keyboardWillHide", "keyboardWillShow"}) do
    t.raises(errors.invalid("lua_tavik_ui_EditBox_" .. name),
             function() box[name](box, {}) end)
    t.raises(errors.count("member", "tvui.EditBox:" .. name, 0, 1),
             function() box[name](box) end)
  end
  luarun.drain()
end)

t.case("text, placeholder and maximum length", function()
  local box = tvui.EditBox:create(size, "box.png")
  t.eq(box:setText("hello"):getText(), "hello", "text")
  t.eq(box:setPlaceHolder("name"):getPlaceHolder(), "name", "placeholder")
  t.eq(box:getMaxLength(), -1, "no limit at first")
  box:setMaxLength(3.9)
  t.eq(box:getMaxLength(), 3, "truncated to an integer")
  t.eq(box:getText(), "hel", "the text is cut at once")
  t.eq(box:setText("\195\164\195\182\195\188\195\159"):getText(), "\195\164\195\182\195\188", "cut by characters")
  t.eq(box:setText(12345):getText(), "123", "a number is its text")
  luarun.drain()
end)

t.case("the setters of fonts, colours and input settings convert their arguments and return the box " ..
       "(the binding only: what the box then draws is not read here)", function()
  local box = tvui.EditBox:create(size, "box.png")
  for _, call in ipairs({{"setFont", "Arial", 12}, {"setFontName", "Arial"}, {"setFontSize", 12.5},
                         {"setFontColor", {r = 255}}, {"setPlaceholderFont", "Arial", 10},
                         {"setPlaceholderFontName", "Arial"}, {"setPlaceholderFontSize", 9},
                         {"setPlaceholderFontColor", {r = 1, g = 2, b = 3, a = 4}}, {"setInputFlag", 1},
                         {"setInputMode", 2}, {"setReturnType", 3}, {"touchDownAction", nil, 0}}) do
    t.same(box[call[1]](box, unpack(call, 2, table.maxn(call))), box, call[1])
  end
  t.raises(errors.count("member", "tvui.EditBox:setFontColor", 1, 1),
           function() box:setFontColor(5) end)
  t.raises(errors.count("member", "tvui.EditBox:setPlaceholderFontColor", 1, 1),
           function() box:setPlaceholderFontColor("red") end)
  t.raises(errors.invalid("lua_tavik_ui_EditBox_setFont"),
           function() box:setFont("Arial", "big") end)
  t.raises(errors.invalid("lua_tavik_ui_EditBox_touchDownAction"),
           function() box:touchDownAction(5, 0) end)
  luarun.drain()
end)

t.case("touchDownAction begins the editing of a box in the running scene on an ended touch only", function()
  local stage = luarun.ui.stage()  -- first: making the stage runs a frame
  local box = tvui.EditBox:create(size, "box.png")
  local events = {}
  box:registerScriptEditBoxHandler(function(name) events[#events + 1] = name end)
  stage:addChild(box)
  for _, phase in ipairs({0, 1, 3}) do box:touchDownAction(nil, phase) end
  t.eq(table.concat(events, ","), "", "began, moved and cancelled touches begin nothing")
  box:touchDownAction(nil, 2)
  t.eq(table.concat(events, ","), "began", "an ended touch begins the editing")
  box:touchDownAction(box, 2)
  t.eq(table.concat(events, ","), "began", "once")
  box:removeFromParent()
  t.eq(table.concat(events, ","), "began", "leaving the scene ends it without a report")
  luarun.drain()
end)
