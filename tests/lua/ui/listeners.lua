-- Widget listeners that call Lua functions, layout-parameter margins, the edit box's handler and
-- the focus listener's script methods.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("ui")
luarun.ui.stage()  -- before any widget: making the stage runs a frame

local functions = debug.getregistry()["toluafix_refid_function_mapping"]

local holds = t.registryHolds
local recorder = t.recorder

local ui = luarun.ui

-- A widget of its own size on the stage, where the view's taps reach it.
local function staged(widget, x, y)
  widget:ignoreContentAdaptWithSize(false)
  luarun.ui.setSize(widget, 40, 20)
  widget:setPosition(x or 100, y or 100)
  ui.stage():addChild(widget)
  return widget
end

t.case("a check box's listener hears its selection with the box as tvui.CheckBox", function()
  local box = staged(luarun.ui.make("CheckBox"))
  local calls, f = recorder()
  t.eq(box:addEventListener(f), nil, "no value returned")
  ui.click(box)
  ui.click(box)
  t.eq(#calls, 2, "calls")
  t.same(calls[1][1], box, "sender")
  t.eq(tolua.type(calls[1][1]), "tvui.CheckBox", "sender type")
  t.eq(calls[1][2], 0, "selected")
  t.eq(calls[2][2], 1, "unselected")
  t.eq(calls[1].n, 2, "arguments")
  box:removeFromParent()
  luarun.drain()
end)

t.case("every listener set stays recorded until the widget dies, then all are released", function()
  local box = staged(luarun.ui.make("CheckBox"))
  local fCalls, f = recorder()
  local gCalls, g = recorder()
  box:addEventListener(f)
  box:addEventListener(g)
  t.eq(luarun.ui.handlerCount(box), 2, "custom pairs")
  t.truthy(holds(f) and holds(g), "both functions kept")
  ui.click(box)
  t.eq(#fCalls + #gCalls, 1, "the engine calls the last one")
  t.eq(#gCalls, 1, "g called")
  box:removeFromParent()
  luarun.drain()
  t.falsy(holds(f) or holds(g), "both released with the box")
end)

t.case("radio buttons and groups push the button as tvui.RadioButton", function()
  local button = staged(luarun.ui.make("RadioButton"))
  local calls, f = recorder()
  button:addEventListener(f)
  ui.click(button)
  t.same(calls[1][1], button, "sender")
  t.eq(tolua.type(calls[1][1]), "tvui.RadioButton", "type")
  t.eq(calls[1][2], 0, "selected")

  local group = luarun.ui.make("RadioButtonGroup")
  local buttons = {}
  for i = 1, 3 do
    buttons[i] = staged(luarun.ui.make("RadioButton"), 100 + 50 * i, 200)
    group:addRadioButton(buttons[i])
  end
  local groupCalls, g = recorder()
  group:addEventListener(g)
  ui.click(buttons[3])
  t.eq(groupCalls[1].n, 3, "arguments")
  t.same(groupCalls[1][1], buttons[3], "button")
  t.eq(tolua.type(groupCalls[1][1]), "tvui.RadioButton", "button type")
  t.eq(groupCalls[1][2], 2, "index")
  t.eq(groupCalls[1][3], 0, "event type")
  ui.stage():removeAllChildren()
  luarun.drain()
end)

t.case("sliders and text fields hand their event numbers on", function()
  local slider = staged(luarun.ui.make("Slider"))
  local sliderCalls, f = recorder()
  slider:addEventListener(f)
  ui.click(slider)
  t.same(sliderCalls[1][1], slider, "slider sender")
  local events = {}
  for i, call in ipairs(sliderCalls) do events[i] = call[2] end
  t.eq(table.concat(events, ","), "1,0,2", "ball down, percentage, ball up")

  local field = staged(luarun.ui.make("TextField"), 100, 200)
  local fieldCalls, g = recorder()
  field:addEventListener(g)
  ui.click(field)
  ui.frame()
  ui.type("a")
  ui.frame()
  ui.key("BackSpace")
  ui.frame()
  events = {}
  for i, call in ipairs(fieldCalls) do
    t.same(call[1], field, "text field sender")
    events[i] = call[2]
  end
  t.eq(table.concat(events, ","), "0,2,3", "attached, inserted, deleted")
  ui.stage():removeAllChildren()
  luarun.drain()
end)

t.case("a non-function registers id 0: the widget calls nothing", function()
  local box = staged(luarun.ui.make("CheckBox"))
  box:addEventListener(42)
  ui.click(box)  -- nothing to call, nothing raised
  t.eq(box:isSelected(), true, "the click still selects")
  t.eq(luarun.ui.handlerCount(box), 1, "the pair is kept all the same")
  box:removeFromParent()
  luarun.drain()
end)

t.case("count errors name the class and the counts", function()
  local button = luarun.ui.make("RadioButton")
  t.raises("'addEventListener' function of RadioButton has wrong number of arguments: 0, was expecting 1\n",
           function() button:addEventListener() end)
  local widget = tvui.Widget:create()
  t.raises("'addTouchEventListener' function of Widget has wrong number of arguments: 2, was expecting 1\n",
           function() widget:addTouchEventListener(print, print) end)
  t.raises("'addClickEventListener' function of Widget has wrong number of arguments: 0, was expecting 1\n",
           function() widget:addClickEventListener() end)
  local list = tvui.ListView:create()
  t.raises("'addScrollViewEventListener' function of ListView has wrong number of arguments: 0, was expecting 1\n",
           function() list:addScrollViewEventListener() end)
  t.raises("invalid 'cobj' in function 'lua_tavik_ui_manual_Widget_addTouchEventListener'",
           function() widget.addTouchEventListener(nil, print) end)
  t.raises("error in function 'lua_tavik_ui_manual_CheckBox_addEventListener'.\n     argument #1 is 'tvui.Widget'; 'tvui.CheckBox' expected.\n",
           function() tvui.CheckBox.addEventListener(widget, print) end)
  luarun.drain()
end)

t.case("widget click and touch listeners hear a click at the centre", function()
  local widget = tvui.Layout:create()
  luarun.ui.setSize(widget, 40, 20)
  widget:setPosition(100, 100):setTouchEnabled(true)
  ui.stage():addChild(widget)
  local touches, onTouch = recorder()
  local clicks, onClick = recorder()
  widget:addTouchEventListener(onTouch)
  widget:addClickEventListener(onClick)
  ui.click(widget)
  t.eq(#touches, 2, "began and ended")
  t.eq(touches[1][2], 0, "began")
  t.eq(touches[2][2], 2, "ended")
  t.same(clicks[1][1], widget, "click sender")
  t.eq(clicks[1].n, 1, "click arguments")
  widget:setEnabled(false)
  ui.click(widget)
  t.eq(#clicks, 1, "a disabled widget takes no touch")
  widget:removeFromParent()
  luarun.drain()
end)

t.case("a list view's scroll events and item events go to different functions", function()
  local list = tvui.ListView:create()
  luarun.ui.setSize(list, 100, 100)
  for _ = 1, 3 do
    local item = tvui.Layout:create()
    luarun.ui.setSize(item, 100, 60)
    item:setTouchEnabled(true)
    list:pushBackCustomItem(item)
  end
  list:refreshView()
  ui.stage():addChild(list)
  local scrolls, onScroll = recorder()
  local items, onItem = recorder()
  list:addScrollViewEventListener(onScroll)
  list:addEventListener(onItem)
  list:jumpToBottom()
  t.eq(#items, 0, "no item event from scrolling")
  local kinds = {}
  for i, call in ipairs(scrolls) do
    t.same(call[1], list, "scroll sender")
    kinds[i] = call[2]
  end
  t.eq(table.concat(kinds, ","), "9,1,4", "moved, reached the bottom, scrolling")
  ui.click(list:getItem(1))
  t.eq(#items, 2, "item events")
  t.eq(items[1][2], 0, "selection starts")
  t.eq(items[2][2], 1, "selection ends")
  t.eq(list:getCurSelectedIndex(), 1, "selected index")
  t.eq(#scrolls, 3, "no scroll event from selecting")
  list:removeFromParent()
  luarun.drain()
end)

t.case("layout-parameter margins: absent sides are 0", function()
  local parameter = tvui.LinearLayoutParameter:create()
  t.eq(parameter:setMargin({left = 5}), nil, "no value returned")
  local margin = parameter:getMargin()
  t.eq(margin.left, 5, "left")
  t.eq(margin.top, 0, "top")
  t.eq(margin.right, 0, "right")
  t.eq(margin.bottom, 0, "bottom")
  parameter:setMargin({left = "7", top = "x", right = 1.5, bottom = true})
  margin = parameter:getMargin()
  t.eq(margin.left .. "," .. margin.top .. "," .. margin.right .. "," .. margin.bottom, "7,0,1.5,0", "converted sides")
  t.raises("'getMargin' function of LayoutParameter has wrong number of arguments: 1, was expecting 0\n",
           function() parameter:getMargin(1) end)
  t.raises("'setMargin' function of LayoutParameter has wrong number of arguments: 0, was expecting 1\n",
           function() parameter:setMargin() end)
  t.raises("attempt to index a number value", function() parameter:setMargin(5) end)
  luarun.drain()
end)

t.case("the edit box owns its handler and gives it back", function()
  local box = luarun.ui.make("EditBox")
  local f = function() end
  box:registerScriptEditBoxHandler(f)
  local id = luarun.ui.editBoxHandler(box)
  t.truthy(id > 0, "a handler id")
  t.same(functions[id], f, "stored")
  box:unregisterScriptEditBoxHandler()
  t.eq(luarun.ui.editBoxHandler(box), 0, "no handler")
  t.eq(functions[id], nil, "released")
  t.raises("tvui.EditBox:registerScriptEditBoxHandler function of EditBox  has wrong number of arguments: 0, was expecting 1\n",
           function() box:registerScriptEditBoxHandler() end)
  t.raises("tvui.EditBox:unregisterScriptEditBoxHandler function of EditBox  has wrong number of arguments: 1, was expecting 0\n",
           function() box:unregisterScriptEditBoxHandler(f) end)
  box:registerScriptEditBoxHandler(f)
  id = luarun.ui.editBoxHandler(box)
  luarun.drain()
  t.eq(functions[id], nil, "released with the box")
end)

t.case("focus listeners: create, handler, and a clone that outlives its source", function()
  t.raises("tv.EventListenerFocus:create has wrong number of arguments: 1, was expecting 0\n",
           function() tv.EventListenerFocus:create(1) end)
  local source = tv.EventListenerFocus:create()
  t.eq(tolua.type(source), "tv.EventListenerFocus", "type")
  t.raises("tv.EventListenerFocus:registerScriptHandler has wrong number of arguments: 0, was expecting 1\n",
           function() source:registerScriptHandler() end)
  t.raises("tv.EventListenerFocus:clone has wrong number of arguments: 1, was expecting 0\n",
           function() source:clone(1) end)
  local calls, f = recorder()
  source:registerScriptHandler(f)
  local copy = source:clone()
  t.eq(tolua.type(copy), "tv.EventListenerFocus", "clone type")
  copy:retain()
  luarun.drain()  -- the source dies and releases its own handler
  t.eq(tolua.isnull(source), true, "source gone")
  luarun.ui.listen(copy)
  local first, second = tvui.Widget:create(), tvui.Widget:create()
  first:retain()
  second:retain()
  t.eq(first:getCurrentFocusedWidget(), nil, "nothing has the focus")
  first:requestFocus()
  second:requestFocus()
  t.eq(#calls, 2, "focus changes heard by the clone")
  t.eq(calls[1][1], nil, "nothing lost the focus")
  t.same(calls[1][2], first, "first got it")
  t.eq(tolua.type(calls[1][2]), "tvui.Widget", "as tvui.Widget")
  t.same(calls[2][1], first, "first lost it")
  t.same(calls[2][2], second, "second got it")
  t.same(second:getCurrentFocusedWidget(), second, "the focused widget")
  t.eq(first:isFocused(), false, "first no longer focused")
  second:release()
  first:release()
  copy:release()
  luarun.drain()
end)
