-- Scroll and table views: the generated forms, and the Lua data sources, delegates and handlers
-- that serve them.
-- Stays in the runner: fixed calls read through their results; the frames only run the scene.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("extension")

local ext = luarun.extension
local SIZE_QUERY, CELL_QUERY, COUNT_QUERY = 6, 7, 8

-- A table view 100 by 100 whose handlers answer `count` cells of 100 by `height`.
local function tableView(count, height)
  local view = tv.TableView:create({width = 100, height = 100})
  view:registerScriptHandler(function() return count end, COUNT_QUERY)
  view:registerScriptHandler(function() return 100, height or 20 end, SIZE_QUERY)
  view:registerScriptHandler(function(v, i) return v:dequeueCell() or tv.TableViewCell:new() end, CELL_QUERY)
  return view
end

local function visibleCells(view)
  local found = 0
  for i = 0, 20 do if view:cellAtIndex(i) then found = found + 1 end end
  return found
end

t.case("the scroll view's generated forms", function()
  local bare = tv.ScrollView:create({width = 50, height = 60})
  t.eq(bare:getViewSize().height, 60, "view size")
  t.eq(tolua.type(bare:getContainer()), "tv.Layer", "one size: a container of its own")
  t.eq(tolua.type(tv.ScrollView:create({width = 1, height = 1}, nil):getContainer()), "tv.Layer", "size and nil")
  local node = tv.Node:create()
  t.same(tv.ScrollView:create({width = 1, height = 1}, node):getContainer(), node, "size and container")
  t.raises(errors.count("overloaded", "tv.ScrollView:create", 3, 1), tv.ScrollView.create, tv.ScrollView, 1, 2, 3)
  t.raises(errors.count("overloaded", "tv.ScrollView:create", 1, 1), tv.ScrollView.create, tv.ScrollView, 5)

  bare:setContentSize({width = 50, height = 200})
  bare:setContentOffset({x = 0, y = -30})
  t.eq(bare:getContentOffset().y, -30, "one argument sets the offset at once")
  t.eq(bare:minContainerOffset().y, -140, "minimum offset")
  bare:setMaxScale(3)
  bare:setZoomScale(2)
  t.eq(bare:getZoomScale(), 2, "one-argument zoom")
  bare:setZoomScale(3, true)
  t.eq(bare:getZoomScale(), 2, "an animated zoom has not moved yet")
  t.raises(errors.count("member", "tv.ScrollView:setZoomScale", 3, 1), bare.setZoomScale, bare, 2, true, 1)
  t.raises(errors.count("member", "tv.ScrollView:setContentOffset", 3, 1), bare.setContentOffset, bare, {}, true, 1)
  t.raises(errors.invalid("lua_tavik_extension_ScrollView_initWithViewSize"), bare.initWithViewSize, bare, 7)
  t.raises(errors.invalid("lua_tavik_extension_TableView_cellAtIndex"), tv.TableView.cellAtIndex, tableView(0), "x")
  t.raises(errors.count("static", "tv.TableViewCell:create", 1, 0), tv.TableViewCell.create, tv.TableViewCell, 1)
  luarun.drain()
end)

t.case("a view, an ancestor or a scroll view leading back is refused as container", function()
  local outer = tv.ScrollView:create({width = 50, height = 50})
  local inner = tv.ScrollView:create({width = 40, height = 40})
  outer:setContainer(inner)
  local scene = tv.Scene:create()
  scene:addChild(outer)
  for _, container in ipairs({outer, inner}) do
    inner:setContainer(container)
    t.same(inner:getContainer():getParent(), inner, "inner keeps a container of its own")
  end
  outer:setContainer(scene)
  t.same(outer:getContainer(), inner, "an ancestor is refused")
  t.eq(inner:initWithViewSize({width = 40, height = 40}, inner), false, "nor may init take the view itself")
  t.eq(inner:getContainer():getParent(), inner, "which keeps its container")
  outer:setContentSize({width = 30, height = 70})
  t.eq(outer:getContentSize().height, 70, "the content size is the container's")
  tv.Director:getInstance():runWithScene(scene)
  luarun.frames(2)
  luarun.drain()
end)

t.case("the count handler decides how many cells a table shows", function()
  local view = tv.TableView:create({width = 100, height = 100})
  t.eq(visibleCells(view), 0, "no handlers: no cells")
  for _, case in ipairs({{3.9, 3}, {"5", 5}, {nil, 0}, {-2, 0}}) do
    local v = tableView(case[1])
    v:reloadData()
    t.eq(visibleCells(v), case[2], "count handler returning " .. tostring(case[1]))
  end
  local v = tableView(2)
  v:reloadData()
  t.eq(tolua.type(v:cellAtIndex(1)), "tv.TableViewCell", "a cell")
  t.eq(v:cellAtIndex(1):getIdx(), 1, "its index")
  luarun.drain()
end)

t.case("what the size and cell handlers answer", function()
  for _, case in ipairs({
    {"two numbers", function() return 100, 30 end, 90},
    {"one number", function() return 100 end, 0},
    {"nothing", function() end, 0},
    {"an error", function() error("boom") end, 0, {"boom", "boom", "boom"}},
    {"numeric text", function() return "100", "15" end, 45},
  }) do
    local view = tableView(3)
    view:registerScriptHandler(case[2], SIZE_QUERY)
    view:reloadData()
    t.eq(view:getContentSize().height, case[3], "size handler returning " .. case[1])
    t.logged(case[4] or {}, "errors of the size handler returning " .. case[1] .. ", one a cell")
  end
  for _, case in ipairs({{"nil", function() end}, {"a node", function() return tv.Node:create() end},
                         {"a number", function() return 4 end}}) do
    local view = tableView(2)
    view:registerScriptHandler(case[2], CELL_QUERY)
    view:reloadData()
    t.eq(visibleCells(view), 0, "cell handler returning " .. case[1])
  end
  local view = tableView(2)
  local shared = tv.TableViewCell:new()
  view:registerScriptHandler(function() return shared end, CELL_QUERY)
  view:reloadData()
  t.eq(visibleCells(view), 1, "one cell handed out for two indices shows once")
  luarun.drain()
end)

t.case("scroll handlers: a table view's receive the view, a scroll view's an empty string", function()
  local view = tableView(10)
  view:setDelegate()
  local got
  view:registerScriptHandler(function(...) got = {n = select("#", ...), ...} end, 0)
  view:setContentOffset({x = 0, y = -10})
  t.eq(got.n, 1, "one argument")
  t.same(got[1], view, "the table view")

  local scroll = tv.ScrollView:create({width = 10, height = 10})
  scroll:setDelegate()
  scroll:registerScriptHandler(function(...) got = {n = select("#", ...), ...} end, 0)
  -- A kind that is no number of a kind registers and removes nothing.
  for _, kind in ipairs({0 / 0, 1 / 0, 2 ^ 31, 2 ^ 32 - 1, 1e300, -1e300}) do
    scroll:registerScriptHandler(function() got = {n = 0, "stray " .. tostring(kind)} end, kind)
    scroll:unregisterScriptHandler(kind)
    view:registerScriptHandler(function() got = {n = 0, "stray " .. tostring(kind)} end, kind)
  end
  scroll:setContentOffset({x = 0, y = -5})
  t.eq(got.n, 1, "one argument")
  t.eq(got[1], "", "an empty string")
  view:setContentOffset({x = 0, y = -12})
  t.same(got[1], view, "the table view's handler still hears its view")
  scroll:unregisterScriptHandler(0)
  got = nil
  scroll:setContentOffset({x = 0, y = -6})
  t.eq(got, nil, "unregistered")

  -- Without a delegate the handlers are kept but nothing calls them.
  local quiet = tableView(3)
  quiet:registerScriptHandler(function() got = "called" end, 0)
  quiet:setContentOffset({x = 0, y = -1})
  t.eq(got, nil, "no delegate yet")
  luarun.drain()
end)

t.case("cell notices reach kinds 2 to 5 with the view and the cell", function()
  local view = tableView(3, 40)
  view:setDelegate()
  local seen = {}
  for kind = 2, 5 do
    view:registerScriptHandler(function(v, cell) seen[#seen + 1] = {kind, v, cell} end, kind)
  end
  view:reloadData()
  local scene = tv.Node:create()
  scene:addChild(view)
  -- The first cell fills the top 40 points of the 100-point view (top-down order is the default
  -- of bottom-up views reversed: index 0 at the bottom).
  view:setVerticalFillOrder(1)
  view:reloadData()
  seen = {}
  t.eq(ext.touch(view, 0, 50, 10), true, "touch taken")
  ext.touch(view, 2, 50, 10)
  local kinds = {}
  for _, entry in ipairs(seen) do kinds[#kinds + 1] = entry[1] end
  t.eq(table.concat(kinds, ","), "3,4,2", "highlight, unhighlight, touched")
  t.same(seen[3][2], view, "the view")
  t.eq(tolua.type(seen[3][3]), "tv.TableViewCell", "the cell")
  t.eq(seen[3][3]:getIdx(), 0, "the touched cell")

  seen = {}
  view:reloadData()
  t.eq(#seen > 0 and seen[1][1], 5, "reloading recycles the cells (kind 5)")
  luarun.drain()
end)

t.case("setting a delegate or data source again replaces and frees the earlier one", function()
  local view = tableView(2)
  view:retain()  -- it outlives the frames drained below
  t.truthy(ext.dataSourceOf(view), "create attaches a data source")
  t.eq(ext.delegateOf(view), nil, "and no delegate")
  view:setDelegate()
  local first = ext.delegateOf(view)
  view:setDelegate()
  luarun.drain()
  t.eq(ext.alive(first), false, "the first delegate is freed")
  t.truthy(ext.alive(ext.delegateOf(view)), "the second serves")
  local source = ext.dataSourceOf(view)
  view:setDataSource()
  luarun.drain()
  t.eq(ext.alive(source), false, "the first data source is freed")

  -- A script that replaces the user object leaves the view's helpers alive while they serve.
  view:setUserObject(tv.Node:create())
  luarun.drain()
  view:reloadData()
  t.eq(visibleCells(view), 2, "the data source still answers")

  view:release()
  local scroll = tv.ScrollView:create({width = 1, height = 1})
  scroll:retain()
  scroll:setDelegate()
  local delegate = ext.delegateOf(scroll)
  scroll:setDelegate()
  luarun.drain()
  t.eq(ext.alive(delegate), false, "the scroll view's first delegate is freed")
  scroll:release()
  luarun.drain()
end)

t.case("the hand-written methods' errors and receivers", function()
  local view = tableView(1)
  local scroll = tv.ScrollView:create()
  for _, case in ipairs({
    {"'create' function of TableView wrong number of arguments: 0, was expecting 1\n", function() return tv.TableView.create(tv.TableView) end},
    {"'create' function of TableView wrong number of arguments: 3, was expecting 1\n", function() return tv.TableView.create(tv.TableView, {}, nil, 1) end},
    {"'setDataSource' function of TableView wrong number of arguments: 1, was expecting 0\n", function() return view.setDataSource(view, 1) end},
    {"'setDelegate' function of TableView wrong number of arguments: 1, was expecting 0\n", function() return view.setDelegate(view, 1) end},
    {"tv.TableView:registerScriptHandler has wrong number of arguments: 1, was expecting 2\n", function() return view.registerScriptHandler(view, print) end},
    {"tv.TableView:unregisterScriptHandler has wrong number of arguments: 0, was expecting 1\n", function() return view.unregisterScriptHandler(view) end},
    {"'setDelegate' function of ScrollView wrong number of arguments: 2, was expecting 0\n", function() return scroll.setDelegate(scroll, 1, 2) end},
    {"tv.ScrollView:registerScriptHandler function of ScrollView has wrong number of arguments: 0, was expecting 2\n", function() return scroll.registerScriptHandler(scroll) end},
    {"tv.ScrollView:unregisterScriptHandler function of ScrollView  has wrong number of arguments: 2, was expecting 1\n", function() return scroll.unregisterScriptHandler(scroll, 1, 2) end},
  }) do
    t.raises(case[1], case[2])
  end
  local top = select("#", view:registerScriptHandler(print, 3))
  t.eq(top, 0, "no results")
  t.eq(select("#", tv.TableView.setDelegate(nil)), 0, "nil self: nothing")
  t.eq(select("#", tv.TableView.setDelegate(scroll)), 0, "a scroll view is no table view: nothing")
  t.eq(tolua.type(tv.TableView:create({width = 5, height = 5}, tv.Node:create())), "tv.TableView", "with a container")
  t.eq(tolua.type(tv.TableView:create("not a size", tv.Control:create())), "tv.TableView", "with a control as container")
  view:registerScriptHandler(print, 20)
  t.truthy(ext.handlers(view)[41], "a kind outside 0 to 8 registers its value + 21")
  luarun.drain()
end)
