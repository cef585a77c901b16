-- Hand-written action, sequence and menu factories: argument lists and tables, skipped values,
-- Bezier points, menu items, alignment and the two reverse overrides. Stays in the runner: fixed
-- calls read through their results and the bridge's handler references, which no game can read.
local t = require "testing"
local refs = require "handlerrefs"
luarun.fixture("engine")
luarun.fixture("manual")
local m = luarun.manual
local err = refs.count_error

local function callCounter()
  local counter = {n = 0}
  counter.f = function() counter.n = counter.n + 1 end
  return counter
end

-- Runs an action to its end on a node of a running scene.
local scene = tv.Scene:create()
tv.Director:getInstance():runWithScene(scene)
m.frame()

t.case("sequences and spawns skip nil and what is not a finite action", function()
  for _, class in ipairs {"Sequence", "Spawn"} do
    local a, b = callCounter(), callCounter()
    local node = tv.Node:create()
    scene:addChild(node)
    local action = tv[class]:create(tv.CallFunc:create(a.f), nil, tv.CallFunc:create(b.f))
    t.eq(tolua.type(action), "tv." .. class, class)
    for _, bad in ipairs {tv.Node:create(), 5, tv.Follow:create(tv.Node:create())} do
      t.eq(tv[class]:create(tv.DelayTime:create(1), bad):getDuration(), 1, class .. " without " .. tostring(bad))
      t.eq(tv[class]:create({tv.DelayTime:create(1), bad}):getDuration(), 1, class .. " of a table without " .. tostring(bad))
    end
    node:runAction(action)
    m.frame()
    m.frame()
    t.eq(a.n + b.n, 2, class .. " of the two actions")
    local fromTable = tv[class]:create({tv.CallFunc:create(a.f), tv.CallFunc:create(b.f)})
    node:runAction(fromTable)
    m.frame()
    m.frame()
    t.eq(a.n + b.n, 4, class .. " from a table")
    t.raises(err("tv." .. class .. ":create", 0, 1), function() return tv[class]:create() end)
    t.eq(refs.results(tv[class]:create({})), 1, class .. " of an empty table returns one value")
    scene:removeChild(node)
  end
end)

t.case("Bezier actions take three points of a table", function()
  t.eq(refs.results(tv.BezierBy:create(1, {{x = 0, y = 10}, {x = 5, y = 20}})), 0, "two points: nothing")
  t.eq(refs.results(tv.BezierTo:create("x", {})), 0, "a duration that is not a number: nothing")
  t.eq(refs.results(tv.BezierTo:create(1, {{x = 1}, 2, {}})), 0, "an element that is not a table: nothing")
  t.raises(err("tv.BezierBy:create", 1, 2), function() return tv.BezierBy:create(1) end)
  local node = tv.Node:create()
  scene:addChild(node)
  node:setPosition(0, 0)
  local to = tv.BezierTo:create(0.5, {{x = 0, y = 50}, {x = 100, y = 50}, {x = 100, y = 0}, {x = 999, y = 999}})
  t.eq(tolua.type(to), "tv.BezierTo", "type")
  node:runAction(to)
  for _ = 1, 40 do m.frame() end
  t.eq(node:getPositionX(), 100, "ends at the third point (the fourth is ignored)")
  t.eq(node:getPositionY(), 0, "y")
  t.eq(tolua.type(tv.BezierBy:create(1, {{}, {}, {}})), "tv.BezierBy", "absent fields are 0")
  scene:removeChild(node)
end)

t.case("spline actions take point tables", function()
  t.raises(err("tv.CatmullRomTo:create", 2, 2), function() return tv.CatmullRomTo:create(1, {}) end)
  t.raises(err("tv.CardinalSplineBy:create", 2, 3), function() return tv.CardinalSplineBy:create(1, {{x = 1}}) end)
  t.raises(err("tv.CardinalSplineBy:create", 3, 3), function() return tv.CardinalSplineBy:create(1, {}, 0.5) end)
  t.eq(refs.results(tv.CatmullRomBy:create(1, {5})), 0, "an element that is not a table: nothing")
  t.eq(refs.results(tv.CardinalSplineBy:create(1, {{x = 1}}, "taut")), 0, "a tension that is not a number: nothing")
  t.eq(tolua.type(tv.CatmullRomBy:create(1, {{x = 1}, {y = 2}})), "tv.CatmullRomBy", "by")
  t.eq(tolua.type(tv.CardinalSplineBy:create(1, {{x = 1}, {y = 2}}, 0.5)), "tv.CardinalSplineBy", "cardinal")
  local node = tv.Node:create()
  scene:addChild(node)
  local to = tv.CatmullRomTo:create(0.25, {{x = 1}})
  t.eq(tolua.type(to), "tv.CatmullRomTo", "to")
  node:runAction(to)
  for _ = 1, 30 do m.frame() end
  t.eq(node:getPositionX(), 1, "through the point (1, 0)")
  t.eq(node:getPositionY(), 0, "y")
  scene:removeChild(node)
end)

t.case("menus collect their items; their alignment returns nothing", function()
  local a, b = tv.MenuItemFont:create("a"), tv.MenuItemFont:create("b")
  local menu = tv.Menu:create(a, nil, tv.Node:create(), b)
  t.eq(tolua.type(menu), "tv.Menu", "type")
  t.eq(menu:getChildrenCount(), 2, "nil and a node skipped")
  t.eq(tv.Menu:create():getChildrenCount(), 0, "an empty menu")
  t.eq(tv.Menu:create({a}):getChildrenCount(), 0, "a table is skipped too")
  t.raises("create wrong number of arguments: -1, was expecting 0\n", function() return tv.Menu.create() end)
  t.eq(refs.results(menu:alignItemsInColumns(2)), 0, "no result")
  t.eq(refs.results(menu:alignItemsInRows(1, 1)), 0, "no result")
  t.raises("'alignItemsInColumns' has wrong number of arguments in tolua_tavik_Menu_alignItemsInColumns: 0, was expecting 1\n",
           function() return menu:alignItemsInColumns() end)
  t.raises("'alignItemsInRows' has wrong number of arguments in tolua_tavik_Menu_alignItemsInRows: 0, was expecting 1\n",
           function() return menu:alignItemsInRows() end)
  t.truthy(tv.Menu.create ~= tv.Layer.create, "tv.Menu has its own create")
  t.eq(tolua.type(tv.Layer:create()), "tv.Layer", "a plain layer keeps the generated create")
end)

t.case("menu items of every kind", function()
  t.eq(tolua.type(tv.MenuItemFont:create(12)), "tv.MenuItemFont", "a number as the text")
  t.eq(tolua.type(tv.MenuItemImage:create()), "tv.MenuItemImage", "no image")
  t.eq(tolua.type(tv.MenuItemImage:create("a.png", "b.png")), "tv.MenuItemImage", "two images")
  t.eq(tolua.type(tv.MenuItemImage:create("a.png", "b.png", "c.png")), "tv.MenuItemImage", "three images")
  t.raises(err("tv.MenuItemImage:create", 1, 0), function() return tv.MenuItemImage:create("a.png") end)
  local label = tv.Node:create()
  local item = tv.MenuItemLabel:create(label)
  t.eq(tolua.type(item), "tv.MenuItemLabel", "label item")
  t.same(item:getLabel(), label, "its label")
  t.raises("invalid arguments in function 'lua_tavik_MenuItemLabel_create'",
           function() return tv.MenuItemLabel:create(tv.EventListenerKeyboard:create()) end)
  local n, s, d = tv.Node:create(), tv.Node:create(), tv.Node:create()
  local sprite = tv.MenuItemSprite:create(n, s)
  t.same(sprite:getNormalImage(), n, "normal")
  t.eq(sprite:getDisabledImage(), nil, "no disabled image with two")
  t.same(tv.MenuItemSprite:create(tv.Node:create(), tv.Node:create(), d):getDisabledImage(), d, "disabled")
  t.raises(err("tv.MenuItemSprite:create", 1, 3), function() return tv.MenuItemSprite:create(n) end)
  local on, off = tv.MenuItemFont:create("on"), tv.MenuItemFont:create("off")
  local toggle = tv.MenuItemToggle:create(on, nil, off)
  t.eq(tolua.type(toggle), "tv.MenuItemToggle", "toggle")
  t.eq(toggle:getSelectedIndex(), 0, "selects the first")
  toggle:setSelectedIndex(1)
  t.same(toggle:getSelectedItem(), off, "nil skipped")
  t.raises(err("tv.MenuItemToggle:create", 0, 1), function() return tv.MenuItemToggle:create() end)
  t.raises(err("tv.MenuItemFont:create", 0, 1), function() return tv.MenuItemFont:create() end)
  t.raises(err("tv.MenuItemLabel:create", 2, 1), function() return tv.MenuItemLabel:create(n, s) end)
end)

t.case("a multiplex takes layers and refuses other objects", function()
  local one, two = tv.Layer:create(), tv.LayerColor:create()
  local multiplex = tv.LayerMultiplex:create(one, "skipped", two)
  t.eq(tolua.type(multiplex), "tv.LayerMultiplex", "type")
  t.raises("error in tolua_tavik_LayerMultiplex_create \n",
           function() return tv.LayerMultiplex:create(one, tv.Node:create()) end)
  t.raises(err("tv.LayerMultiplex:create", 0, 1), function() return tv.LayerMultiplex:create() end)
end)

t.case("camera and grid actions reverse with their own binding", function()
  local registry = debug.getregistry()
  t.truthy(rawget(registry["tv.ActionCamera"], "reverse"), "tv.ActionCamera has its own reverse")
  t.truthy(rawget(registry["tv.GridAction"], "reverse"), "tv.GridAction has its own reverse")
  local camera = m.cameraAction()
  t.eq(refs.results(camera:reverse()), 1, "one value")
  t.raises("tv.ActionCamera:reverse has wrong number of arguments: 1, was expecting 0 \n",
           function() return camera:reverse(1) end)
  t.raises("tv.GridAction:reverse has wrong number of arguments: 1, was expecting 0 \n",
           function() return m.gridAction():reverse(1) end)
  t.eq(refs.results(m.gridAction():reverse()), 1, "one value, nil when the action has no reverse")
end)
