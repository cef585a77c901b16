-- Image views, loading bars, the widget helper and rich text: overloads, counts, conversions and
-- the state scripts read back.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("ui")

local function rect(r)
  return r.x .. "," .. r.y .. "," .. r.width .. "," .. r.height
end

t.case("image views from a name, a name and a type, or nothing", function()
  for _, args in ipairs({{}, {"a.png"}, {"a.png", 1}}) do
    t.eq(tolua.type(tvui.ImageView:create(unpack(args))), "tvui.ImageView", #args .. " arguments")
  end
  t.raises(errors.count("overloaded", "tvui.ImageView:create", 1, 0),
           function() tvui.ImageView:create({}) end)
  t.eq(tolua.type(tvui.ImageView:createInstance()), "tvui.ImageView", "createInstance")
  local view = tvui.ImageView:new()
  t.eq(view:init("a.png"), true, "init")
  t.raises(errors.count("member", "tvui.ImageView:loadTexture", 0, 1),
           function() view:loadTexture() end)
  t.raises(errors.invalid("lua_tavik_ui_ImageView_loadTexture"),
           function() view:loadTexture("a.png", "local") end)
  luarun.drain()
end)

t.case("widgets show the image they are given: a file, a frame of a loaded sheet, or none", function()
  local cache = tv.SpriteFrameCache:getInstance()
  cache:addSpriteFrames("fixtures/sprites/sheet.plist")
  local function size(s) return s.width .. "x" .. s.height end
  for _, case in ipairs({
    {"fixtures/sprites/sheet.png", 0, "64x32"},
    {"red.png", 1, "32x32"},
    {"missing.png", 0, "0x0"},
    {"missing.png", 1, "0x0"},
    {"red.png", 0, "0x0"},  -- a frame name is no file
  }) do
    local name, kind, want = case[1], case[2], case[3]
    local view = tvui.ImageView:create(name, kind)
    local button = tvui.Button:create(name, "", "", kind)
    local bar = tvui.LoadingBar:create(name, kind, 50)
    local box = tvui.CheckBox:create(name, name, kind)
    local slider = tvui.Slider:create(name, name, kind)
    t.eq(table.concat({size(view:getContentSize()), size(button:getNormalTextureSize()), size(bar:getContentSize()),
                       size(box:getRendererBackground():getContentSize()), size(slider:getContentSize())}, " "),
         table.concat({want, want, want, want, want}, " "), name .. " as kind " .. kind)
  end
  cache:removeSpriteFrames()
  luarun.drain()
end)

t.case("a scale-9 image view keeps its size; its insets fit its image", function()
  local view = tvui.ImageView:create("a.png")
  view:setScale9Enabled(true)
  t.eq(view:isScale9Enabled(), true, "scale-9")
  t.eq(view:isIgnoreContentAdaptWithSize(), false, "keeps its size")
  view:setScale9Enabled(false)
  t.eq(view:isIgnoreContentAdaptWithSize(), true, "ignores again")
  view:setCapInsets({x = 1, y = 1, width = 2, height = 2})
  t.eq(rect(view:getCapInsets()), "0,0,0,0", "an empty image leaves no insets")
  t.same(view:setTextureRect({x = 0, y = 0, width = 4, height = 4}), view, "texture rect")
  luarun.drain()
end)

t.case("loading bars: the name-and-number form wins, and the percentage is clamped", function()
  t.eq(tvui.LoadingBar:create("bar.png", 50):getPercent(), 50, "name and number")
  t.eq(tvui.LoadingBar:create("bar.png", 1, 50):getPercent(), 50, "name, type and number")
  t.eq(tvui.LoadingBar:create("bar.png"):getPercent(), 0, "name only: 0")
  t.eq(tvui.LoadingBar:create():getPercent(), 100, "nothing: full")
  t.raises(errors.count("overloaded", "tvui.LoadingBar:create", 1, 2),
           function() tvui.LoadingBar:create({}) end)
  t.raises(errors.count("overloaded", "tvui.LoadingBar:create", 4, 2),
           function() tvui.LoadingBar:create("a", 1, 2, 3) end)
  local bar = tvui.LoadingBar:create("bar.png")
  for _, case in ipairs({{42.5, 42.5}, {-1, 0}, {250, 100}, {"75", 75}}) do
    t.eq(bar:setPercent(case[1]):getPercent(), case[2], "percent " .. case[1])
  end
  t.eq(bar:getDirection(), 0, "from the left")
  t.eq(bar:setDirection(1):getDirection(), 1, "from the right")
  t.eq(bar:setScale9Enabled(true):isScale9Enabled(), true, "scale-9")
  t.eq(rect(bar:setCapInsets({x = 1}):getCapInsets()), "1,0,0,0", "insets that fit")
  t.raises(errors.invalid("lua_tavik_ui_LoadingBar_setPercent"),
           function() bar:setPercent({}) end)
  t.eq(tolua.type(tvui.LoadingBar:createInstance()), "tvui.LoadingBar", "createInstance")
  luarun.drain()
end)

t.case("the helper finds widgets under their own types", function()
  local root = tvui.Layout:create()
  local panel = tvui.Layout:create()
  local ok = tvui.Button:create()
  ok:setName("ok")
  ok:setTag(7)
  ok:setActionTag(70)
  root:addChild(panel)
  panel:addChild(ok)
  local found = tvui.Helper:seekWidgetByName(root, "ok")
  t.same(found, ok, "by name")
  t.eq(tolua.type(found), "tvui.Button", "its own type")
  t.same(tvui.Helper:seekWidgetByTag(root, 7), ok, "by tag")
  t.same(tvui.Helper:seekActionWidgetByActionTag(root, 70), ok, "by action tag")
  t.eq(tvui.Helper:seekWidgetByName(root, "cancel"), nil, "none")
  t.eq(tvui.Helper:seekWidgetByTag(nil, 7), nil, "no root")
  t.raises(errors.count("static", "tvui.Helper:seekWidgetByName", 1, 2),
           function() tvui.Helper:seekWidgetByName(root) end)
  t.raises(errors.invalid("lua_tavik_ui_Helper_seekWidgetByTag"),
           function() tvui.Helper:seekWidgetByTag(tv.Node:create(), 7) end)
  luarun.drain()
end)

t.case("helper text, layout and geometry statics", function()
  t.eq(tvui.Helper:getSubStringOfUTF8String("abc", 1, 1), "b", "substring")
  t.eq(tvui.Helper:getSubStringOfUTF8String("h\195\169llo", 1, 3), "\195\169ll", "by characters")
  t.eq(tvui.Helper:getSubStringOfUTF8String("abc", 9, 1), "", "start beyond the end")
  t.raises(errors.count("static", "tvui.Helper:getSubStringOfUTF8String", 2, 3),
           function() tvui.Helper:getSubStringOfUTF8String("abc", 1) end)
  local node = tv.Node:create()
  t.same(tvui.Helper:doLayout(node), tvui.Helper, "the class table")
  t.same(tvui.Helper:changeLayoutSystemActiveState(true), tvui.Helper, "the class table")
  local fitted = tvui.Helper:restrictCapInsetRect({x = 1, y = 2, width = 30, height = 4}, {width = 10, height = 10})
  t.eq(rect(fitted), "5,2,1,4", "too wide: one point across the middle")
  t.eq(tolua.type(tvui.Helper:convertBoundingBoxToScreen(node)), "table", "a rect")
  t.raises(errors.invalid("lua_tavik_ui_Helper_restrictCapInsetRect"),
           function() tvui.Helper:restrictCapInsetRect({}, 5) end)
  luarun.drain()
end)

t.case("rich elements and rich text", function()
  local white = {r = 255, g = 255, b = 255}
  local text = tvui.RichElementText:create(1, white, 255, "hi", "Arial", 20)
  t.eq(tolua.type(text), "tvui.RichElementText", "text element")
  t.raises(errors.count("static", "tvui.RichElementText:create", 5, 6),
           function() tvui.RichElementText:create(1, white, 255, "hi", "Arial") end)
  t.eq(tolua.type(tvui.RichElementImage:create(2, white, 256, "a.png")), "tvui.RichElementImage", "image")
  t.eq(tolua.type(tvui.RichElementCustomNode:create(3, white, 1, tv.Node:create())), "tvui.RichElementCustomNode",
       "custom node")
  t.eq(tvui.RichElement:new():init(1, white, 2), true, "plain element")
  t.raises(errors.invalid("lua_tavik_ui_RichElementImage_init"),
           function() tvui.RichElementImage:new():init(1, 5, 2, "a.png") end)

  local rich = tvui.RichText:create()
  rich:pushBackElement(text):insertElement(tvui.RichElementText:create(0, white, 255, "a", "Arial", 20), 0)
  t.same(rich:formatText(), rich, "formatText")
  local one = rich:getContentSize()
  t.truthy(one.width > 0 and one.height > 0, "laid out")
  t.same(rich:removeElement(0), rich, "by index")
  t.same(rich:removeElement(text), rich, "by element")
  t.same(rich:removeElement(nil), rich, "nil: the element form")
  rich:formatText()
  t.eq(rich:getContentSize().width, 0, "empty")
  t.raises(errors.count("member", "tvui.RichText:removeElement", 1, 1),
           function() rich:removeElement("x") end)
  t.same(rich:setVerticalSpace(3), rich, "vertical space")
  luarun.drain()
end)
