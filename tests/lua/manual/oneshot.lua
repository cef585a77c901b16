-- One-shot and command callbacks: child enumeration with a Lua predicate, the texture cache's
-- load callback and console commands' functions, held and let go of. Stays in the runner: it
-- counts the references the bridge holds to the functions, which no game can read.
local t = require "testing"
local refs = require "handlerrefs"
luarun.fixture("engine")
luarun.fixture("manual")
local m = luarun.manual

local function parentOf(names)
  local parent = tv.Node:create()
  for _, name in ipairs(names) do
    local child = tv.Node:create()
    child:setName(name)
    parent:addChild(child)
  end
  return parent
end

t.case("the predicate sees every matching child while the enumeration runs", function()
  local parent = parentOf {"enemy", "enemy", "hero", "enemy"}
  local seen = {}
  local f = function(child) seen[#seen + 1] = child:getName() end
  local results = {parent:enumerateChildren("enemy", f)}
  t.eq(#results, 1, "one result")
  t.same(results[1], parent, "self")
  t.eq(table.concat(seen, ","), "enemy,enemy,enemy", "each of the three, the handler valid throughout")
  t.eq(refs.count(f), 0, "released when the enumeration returns")
  local calls = 0
  parent:enumerateChildren("enemy", function() calls = calls + 1; return true end)
  t.eq(calls, 1, "true ends the enumeration")
  calls = 0
  parent:enumerateChildren("enemy", function() calls = calls + 1; return 0 end)
  t.eq(calls, 3, "0 does not")
  local g = function() error("no child matches") end
  parent:enumerateChildren("nobody", g)
  t.eq(refs.count(g), 0, "released though never called")
  calls = 0
  parent:enumerateChildren("enemy", function() calls = calls + 1; error("a failing predicate") end)
  t.eq(calls, 3, "an error counts as false")
  t.logged({"a failing predicate", "a failing predicate", "a failing predicate"}, "each error is logged")
end)

t.case("enumerateChildren counts with the bare method name and a blank before the newline", function()
  local parent = parentOf {}
  t.raises("enumerateChildren has wrong number of arguments: 1, was expecting 2 \n",
           function() return parent:enumerateChildren("x") end)
  t.raises("enumerateChildren has wrong number of arguments: 3, was expecting 2 \n",
           function() return parent:enumerateChildren("x", print, 1) end)
end)

-- What a console command hears from a client, and when, is the player's console_answers case
-- (a command run through the console's port, its descriptor, its text, a name added without its
-- table); the results of addCommand stay here.
t.case("addCommand returns the console and holds its function", function()
  local console = tv.Director:getInstance():getConsole()
  local f = function() end
  local results = {console:addCommand({name = "luatest", help = "a test command"}, f)}
  t.same(results[1], console, "returns the console")
  t.eq(#results, 1, "one result")
  t.eq(refs.count(f), 1, "held while the console lives")
  t.raises("tv.Console:addCommand has wrong number of arguments: 1, was expecting 2",
           function() return console:addCommand({name = "x"}) end)
end)

-- Only where the engine's texture cache loads asynchronously.
if rawget(debug.getregistry()["tv.TextureCache"], "addImageAsync") then
  t.case("addImageAsync calls back once in a later frame and lets go of the function", function()
    local cache = tv.Director:getInstance():getTextureCache()
    local calls = {}
    local f = function(...) calls[#calls + 1] = {select("#", ...), ...} end
    t.eq(refs.results(cache:addImageAsync("no/such/image.png", f)), 0, "no result")
    t.eq(refs.count(f), 1, "held until the load is reported")
    m.frame()
    m.frame()
    t.eq(#calls, 1, "one call")
    t.eq(calls[1][1], 1, "one argument")
    t.eq(calls[1][2], nil, "no texture for a missing file")
    t.eq(refs.count(f), 0, "released after the call")
    t.raises("tv.TextureCache:addImageAsync function of TextureCache has wrong number of arguments: 1, was expecting 2\n",
             function() return cache:addImageAsync("x.png") end)
  end)
end
