-- Objects owned by Lua: freed by their class's collector at collection; an owned object whose
-- class has no collector is left to the engine.
local t = require "testing"
luarun.fixture("tolua")

local Ref, Node, Sprite = fixture.Ref, fixture.Node, fixture.Sprite

local function collect()
  collectgarbage("collect")
  collectgarbage("collect")
end

t.case("an owned object is destroyed by its class's collector", function()
  collect()
  local live, destroyed = Ref.counts()
  local n, s = Node:new(), Sprite:new()
  t.eq(tolua.type(s), "fixture.Sprite")
  t.eq(select(1, Ref.counts()), live + 2, "two live objects")
  n, s = nil, nil
  collect()
  local live2, destroyed2 = Ref.counts()
  t.eq(live2, live, "both gone")
  t.eq(destroyed2, destroyed + 2, "both destructors ran")
end)

t.case("engine-owned objects are not collected", function()
  collect()
  local live = Ref.counts()
  local n = Node:create()
  n = nil
  collect()
  t.eq(Ref.counts(), live + 1, "still alive: the engine owns it")
end)

t.case("takeownership and releaseownership", function()
  collect()
  local live, destroyed = Ref.counts()
  local n = Node:new()
  t.eq(tolua.takeownership(n), false, "already owned")
  t.eq(tolua.releaseownership(n), true, "released")
  t.eq(tolua.releaseownership(n), false, "not owned any more")
  t.eq(tolua.takeownership(n), true, "owned again")
  n = nil
  collect()
  local live2, destroyed2 = Ref.counts()
  t.eq(live2, live, "collected")
  t.eq(destroyed2, destroyed + 1, "by the collector")

  t.eq(tolua.takeownership(n), false, "owned again already")

  -- What the engine made and hands out is the engine's: a collector of Lua's would free it under it.
  local kept = Node:create()
  t.eq(tolua.takeownership(kept), false, "an object Lua was never given")
  t.eq(tolua.takeownership({}), false, "not a userdata")
  t.eq(tolua.releaseownership(5), false, "not a userdata")
  local gone = Node:create()
  Ref.destroy(gone)
  t.eq(tolua.takeownership(gone), false, "a destroyed object cannot be owned")
end)

t.case("an owned object without a collector is left alive, not freed", function()
  collect()
  local live, destroyed = Ref.counts()
  local b = fixture.Bare:new()
  b = nil
  collect()
  local live2, destroyed2 = Ref.counts()
  t.eq(live2, live + 1, "still alive")
  t.eq(destroyed2, destroyed, "no destructor ran, no memory was freed")
end)
