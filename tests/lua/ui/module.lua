-- The widget module's registration: the tvui table, its 32 classes, bases and method tables.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("ui")

local ownMethods = require("sweep").functionsOf

local order = {
  {"Widget", "tv.ProtectedNode"}, {"Layout", "tvui.Widget"}, {"RelativeBox", "tvui.Layout"},
  {"AbstractCheckButton", "tvui.Widget"}, {"CheckBox", "tvui.AbstractCheckButton"},
  {"TextAtlas", "tvui.Widget"}, {"TextBMFont", "tvui.Widget"}, {"LoadingBar", "tvui.Widget"},
  {"TextField", "tvui.Widget"}, {"Scale9Sprite", "tv.Node"}, {"RichElement", "tv.Ref"},
  {"RichElementCustomNode", "tvui.RichElement"}, {"VBox", "tvui.Layout"}, {"Slider", "tvui.Widget"},
  {"RadioButtonGroup", "tvui.Widget"}, {"ScrollView", "tvui.Layout"}, {"ListView", "tvui.ScrollView"},
  {"LayoutComponent", "tv.Component"}, {"Button", "tvui.Widget"}, {"LayoutParameter", "tv.Ref"},
  {"LinearLayoutParameter", "tvui.LayoutParameter"}, {"RadioButton", "tvui.AbstractCheckButton"},
  {"ImageView", "tvui.Widget"}, {"HBox", "tvui.Layout"}, {"RichElementText", "tvui.RichElement"},
  {"PageView", "tvui.Layout"}, {"Helper", nil}, {"EditBox", "tvui.Widget"}, {"Text", "tvui.Widget"},
  {"RichText", "tvui.Widget"}, {"RichElementImage", "tvui.RichElement"},
  {"RelativeLayoutParameter", "tvui.LayoutParameter"},
}

t.case("the set-up leaves the stack as it found it", function()
  t.eq(luarun.ui.setupGrowth, 0, "stack growth")
end)

t.case("tvui is a global table of exactly the 32 class tables", function()
  t.eq(type(tvui), "table", "tvui")
  t.eq(getmetatable(tvui), nil, "tvui has no module metatable")
  local count = 0
  for name, class in pairs(tvui) do
    t.eq(rawget(class, ".isclass"), true, name .. " is a class table")
    count = count + 1
  end
  t.eq(count, 32, "classes in tvui")
  for _, entry in ipairs(order) do t.truthy(tvui[entry[1]], "tvui." .. entry[1]) end
end)

t.case("each class derives from its base; tvui.Helper from nothing", function()
  local registry = debug.getregistry()
  for _, entry in ipairs(order) do
    local name, base = entry[1], entry[2]
    local meta = getmetatable(tvui[name])
    t.same(meta, registry["tvui." .. name], name .. " class metatable")
    if base then
      t.same(getmetatable(meta), registry[base], name .. " derives from " .. base)
    end
  end
  t.eq(tvui.Helper.retain, nil, "tvui.Helper reaches no tv.Ref method")
  t.eq(type(tvui.ListView.jumpToTop), "function", "a list reaches the scroll view's methods")
  t.eq(type(tvui.PageView.setBackGroundColor), "function", "a page view reaches the layout's methods")
  t.eq(type(tvui.Widget.addChild), "function", "a widget reaches the node's methods")
end)

t.case("the classes of these tables register their counts of names, hand-written ones added", function()
  for name, count in pairs({Widget = 69 + 2, Layout = 36, RelativeBox = 3, HBox = 3, LayoutParameter = 6 + 2,
                            LinearLayoutParameter = 4, RelativeLayoutParameter = 8, LayoutComponent = 52,
                            ScrollView = 54, ListView = 22 + 1, PageView = 21}) do
    t.eq(#ownMethods(tvui[name]), count, "tvui." .. name .. " names")
  end
  t.eq(type(tvui.Widget.new), "function", "tvui.Widget.new")
  t.eq(rawget(getmetatable(tvui.AbstractCheckButton), "new"), nil, "tvui.AbstractCheckButton has no new")
end)

t.case("the hand-written functions stand under their names", function()
  for _, pair in ipairs({{"Widget", "addTouchEventListener"}, {"Widget", "addClickEventListener"},
                         {"CheckBox", "addEventListener"}, {"RadioButton", "addEventListener"},
                         {"RadioButtonGroup", "addEventListener"}, {"Slider", "addEventListener"},
                         {"TextField", "addEventListener"}, {"PageView", "addEventListener"},
                         {"ScrollView", "addEventListener"}, {"ListView", "addEventListener"},
                         {"ListView", "addScrollViewEventListener"}, {"LayoutParameter", "setMargin"},
                         {"LayoutParameter", "getMargin"}, {"EditBox", "registerScriptEditBoxHandler"},
                         {"EditBox", "unregisterScriptEditBoxHandler"}}) do
    t.eq(type(rawget(getmetatable(tvui[pair[1]]), pair[2])), "function", pair[1] .. "." .. pair[2])
  end
  for _, name in ipairs({"create", "registerScriptHandler", "clone"}) do
    t.eq(type(rawget(getmetatable(tv.EventListenerFocus), name)), "function", "tv.EventListenerFocus." .. name)
  end
  -- The list's own listener and the scroll view's are different functions.
  t.truthy(tvui.ListView.addEventListener ~= tvui.ScrollView.addEventListener, "list and scroll listeners")
end)

t.case("a widget pushed by a core binding arrives with its own tvui type", function()
  local node = tv.Node:create()
  local view = tvui.ScrollView:create()
  node:addChild(view, 0, "view")
  local found = node:getChildByName("view")
  t.same(found, view, "the same userdata")
  t.eq(tolua.type(found), "tvui.ScrollView", "type")
  t.eq(tolua.type(node:getChildren()[1]), "tvui.ScrollView", "in the children array")
  t.eq(tolua.type(tvui.ScrollView:createInstance()), "tvui.ScrollView", "createInstance")
  luarun.drain()
end)
