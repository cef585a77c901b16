-- tolua classes seen from scripts: inheritance, one box per object, peers, method overrides and
-- the `tolua` table.
local t = require "testing"
luarun.fixture("tolua")

local Ref, Node, Sprite = fixture.Ref, fixture.Node, fixture.Sprite

t.case("a sprite reaches the methods of its bases", function()
  local s = Sprite:create()
  t.eq(s:getKind(), "Sprite", "virtual method of fixture.Ref")
  t.eq(type(s:getId()), "number", "id")
  t.eq(s:addChild(Node:create()), s, "addChild returns self")
  t.eq(s:getChildrenCount(), 1, "children")
  t.eq(rawget(Node, "addChild"), nil, "methods live in the metatable, not the class table")
  t.eq(Node.addChild, getmetatable(Node).addChild, "class table reads through the metatable")
  t.same(getmetatable(getmetatable(Sprite)), getmetatable(Node), "metatable chain")
end)

t.case("one userdata per object, typed by the most derived push", function()
  local n = Node:create()
  t.same(Node.pushAs(n, "fixture.Node"), n, "same pointer, same type")
  t.same(Node.pushAs(n, "const fixture.Node"), n, "const type")
  t.eq(tolua.type(n), "fixture.Node", "const push keeps the type")

  local s = Sprite:create()
  t.same(Node.pushAs(s, "fixture.Node"), s, "sprite pushed as node")
  t.eq(tolua.type(s), "fixture.Sprite", "a derived type stays")

  local m = Sprite:create("fixture.Node")
  t.eq(tolua.type(m), "fixture.Node", "first pushed as node")
  t.same(Node.pushAs(m, "fixture.Sprite"), m, "pushed again as sprite")
  t.eq(tolua.type(m), "fixture.Sprite", "node then sprite switches to sprite")
  t.eq(m:getKind(), "Sprite")

  t.eq(select("#", Node.pushAs(n, "fixture.NoSuchType")), 1, "an unregistered type pushes one value")
  t.eq(Node.pushAs(n, "fixture.NoSuchType"), nil, "an unregistered type pushes nil")
end)

t.case("an object first pushed under a const type gets the class events", function()
  local registry = debug.getregistry()
  local constSprite = registry["const fixture.Sprite"]
  local called
  rawset(constSprite, "__call", function(self, x) called = x end)
  local c = Sprite:create("const fixture.Sprite")
  t.eq(tolua.type(c), "const fixture.Sprite")
  t.same(getmetatable(c), constSprite, "typed by the const metatable")
  t.eq(c.getKind, Sprite.getKind, "methods along the chain")
  c.note = 5
  t.eq(c.note, 5, "fields go to the peer")
  t.eq(rawget(constSprite, "__gc"), registry.tolua_gc_event, "collection event")
  c(7)
  t.eq(called, 7, "an event written before the first push stays")
  local n = Node:create("const fixture.Node")
  t.eq(n.addChild, Node.addChild)
  t.eq(n == n, true)
end)

t.case("fields stored in an object go to its own peer table", function()
  local a, b = Sprite:create(), Sprite:create()
  t.eq(tolua.getpeer(a), nil, "no peer before the first store")
  a.score = 3
  t.eq(a.score, 3, "read back")
  t.eq(tolua.getpeer(a).score, 3, "peer holds it")
  t.eq(b.score, nil, "second object has no such field")
  t.eq(a[1], nil, "numeric key without .geti")
  a[1] = 5
  t.eq(a[1], 5, "numeric key stored in the peer")
  t.eq(a["2"], nil, "numeric string takes the numeric path")

  tolua.setpeer(b, setmetatable({}, { __index = { getKind = function() return "lua" end } }))
  t.eq(b:getKind(), "lua", "a peer's class is found before native methods")
  tolua.setpeer(b, nil)
  t.eq(tolua.getpeer(b), nil, "setpeer nil drops the peer")
  t.eq(b:getKind(), "Sprite")
end)

t.case("getters and setters of .get/.set", function()
  local n = Node:create()
  t.eq(n.tag, 0)
  n.tag = 7
  t.eq(n.tag, 7, "setter stored natively")
  t.eq(tolua.getpeer(n), nil, "no peer used")
  local s = Sprite:create()
  s.tag = 2
  t.eq(s.tag, 2, "a sprite uses the accessors of fixture.Node")
  t.eq(tolua.getpeer(s), nil)
end)

t.case("assigning a class method redirects it for derived classes and keeps the native one", function()
  local native = Node.addChild
  t.eq(tolua.getcfunction(Node, "addChild"), nil, "nothing shadowed yet")
  local calls = 0
  local function f(self, child) calls = calls + 1; return self end
  Node.addChild = f
  local n, s = Node:create(), Sprite:create()
  n:addChild(s)
  s:addChild(n)
  t.eq(calls, 2, "node and sprite call f")
  t.eq(n:getChildrenCount(), 0, "native addChild not called")
  t.eq(rawget(Node, "addChild"), nil, "class table stays empty")
  t.same(tolua.getcfunction(n, "addChild"), native, "from an object")
  t.same(tolua.getcfunction(Sprite, "addChild"), native, "from a derived class")
  Node.addChild = function() end
  t.same(tolua.getcfunction(Node, "addChild"), native, "a second assignment keeps the first backup")
  Node.addChild = native
  n:addChild(s)
  t.eq(n:getChildrenCount(), 1, "native restored")

  -- Overriding in a derived class backs up the base's native in the base.
  Sprite.getKind = function() return "overridden" end
  t.eq(s:getKind(), "overridden")
  t.eq(n:getKind(), "Node", "the base is untouched")
  t.same(tolua.getcfunction(Sprite, "getKind"), tolua.getcfunction(Ref, "getKind"), "backup in fixture.Ref")
  rawset(getmetatable(Sprite), "getKind", nil)
  t.eq(s:getKind(), "Sprite", "the native one again")
  t.raises("Invalid argument #2 to getcfunction: string expected.", tolua.getcfunction, Node, {})
  t.raises("Invalid argument #1 to getcfunction: class or object expected.", tolua.getcfunction, 5, "x")
end)

t.case("tolua.type", function()
  t.eq(tolua.type(Node), "table", "class table")
  t.eq(tolua.type(getmetatable(Node)), "class fixture.Node", "class metatable")
  t.eq(tolua.type(Sprite:create()), "fixture.Sprite")
  t.eq(tolua.type(5), "number")
  t.eq(tolua.type(), "[no object]")
  t.eq(tolua.type(1, "x"), "string", "the last argument")
end)

t.case("tolua.iskindof", function()
  local s = Sprite:create()
  t.eq(tolua.iskindof(s, "fixture.Node"), true)
  t.eq(tolua.iskindof(s, "fixture.Ref"), true)
  t.eq(tolua.iskindof(s, "const fixture.Node"), true)
  t.eq(tolua.iskindof(Node:create(), "fixture.Sprite"), false)
  t.eq(tolua.iskindof(Node, "fixture.Node"), false, "a class table is no object")
  t.eq(tolua.iskindof(fixture.Counter:new(1), "fixture.Ref"), false, "a class without base")
  t.raises("bad argument #2 to 'iskindof' (string expected, got no value)",
           function() return tolua.iskindof(s) end)
  t.raises("Invalid argument #1 to iskindof: class or object expected.", tolua.iskindof, nil, "x")
end)

t.case("tolua.isnull and an object the engine destroyed", function()
  local n = Node:create()
  n.score = 1
  t.eq(tolua.isnull(n), false)
  t.eq(tolua.isnull(5), true)
  t.eq(tolua.isnull(), true)
  Ref.destroy(n)
  t.eq(tolua.isnull(n), true, "destroyed")
  t.eq(n.score, nil, "its peer was dropped")
  t.raises("invalid 'cobj' in function 'getKind'", n.getKind, n)
end)

t.case("tolua.cast", function()
  local s = Sprite:create()
  local c = tolua.cast(s, "fixture.Node")
  t.same(c, s, "same box")
  t.eq(tolua.type(c), "fixture.Sprite", "a base keeps the derived type")
  -- Without a run-time class to look up, the box's own type is all that is known of the object.
  t.eq(tolua.cast(Sprite:create("fixture.Node"), "fixture.Sprite"), nil, "a derived type of the box's")
  t.eq(tolua.cast(s, "fixture.Counter"), nil, "another hierarchy")
  t.eq(tolua.cast(nil, "fixture.Node"), nil)
  t.eq(tolua.cast(s), nil, "no type name")
  t.eq(tolua.cast(s, "fixture.NoSuchType"), nil, "unregistered type")
end)

t.case("tolua.inherit: a table stands for an object", function()
  local s = Sprite:create()
  local wrapper = {}
  tolua.inherit(wrapper, s)
  t.eq(rawget(wrapper, ".c_instance"), s)
  t.eq(Node.getChildrenCount(wrapper), 0, "checks and reads unwrap the table")
  t.eq(s:addChild(wrapper), s, "as an argument too")
  t.raises("Invalid argument #1 to inherit: table expected.", tolua.inherit, 5, s)
end)

t.case("tolua.setpeer and getpeer", function()
  local peer = {}
  local n = Node:create()
  tolua.setpeer(n, peer)
  t.same(tolua.getpeer(n), peer)
  n.x = 1
  t.eq(peer.x, 1)
  t.raises("Invalid argument #1 to setpeer: userdata expected.", tolua.setpeer, {}, peer)
  t.raises("Invalid argument #2 to setpeer: table or nil expected.", tolua.setpeer, n, 5)
  t.raises("Invalid argument #1 to getpeer: userdata expected.", tolua.getpeer, {})
  -- A userdata of another library keeps its environment (a file's holds the function that
  -- closes it).
  local file = io.tmpfile()
  t.raises("Invalid argument #1 to setpeer: userdata expected.", tolua.setpeer, file, peer)
  t.raises("Invalid argument #1 to setpeer: userdata expected.", tolua.setpeer, file, nil)
  t.raises("Invalid argument #1 to getpeer: userdata expected.", tolua.getpeer, file)
  t.eq(file:close(), true, "the file closes")
end)

t.case("a key that reads as a number never reaches a class member", function()
  local numeric = { "2", " 2", "0x10", "-1.5", ".5", "nan", "inf" }
  for _, key in ipairs(numeric) do Node[key] = function() end end
  Node.info = function() return "member" end
  local n = Node:create()
  for _, key in ipairs(numeric) do t.eq(n[key], nil, "numeric key " .. key) end
  t.eq(n:info(), "member", "a name that only starts like a number is a member")
end)

t.case("lookups made before a change see the change", function()
  local n, s = Node:create(), Sprite:create()
  t.eq(s:getKind(), "Sprite", "found two levels up, and remembered")
  t.eq(s.extra, nil, "a missing member, remembered too")
  t.eq(Sprite.extra, nil, "through the class table as well")

  local native = Ref.getKind
  Ref.getKind = function() return "base" end
  t.eq(s:getKind(), "base", "an override in a base reaches objects of derived classes")
  Sprite.getKind = function() return "own" end
  t.eq(s:getKind(), "own", "a derived class's own entry hides the base's")
  t.eq(n:getKind(), "base", "for its own objects only")
  Node.extra = 7
  t.eq(s.extra, 7, "a member added to a base")
  t.eq(Sprite.extra, 7)

  tolua.setpeer(s, { getKind = function() return "peer" end })
  t.eq(s:getKind(), "peer", "a peer still comes first")
  tolua.setpeer(s, nil)
  t.eq(s:getKind(), "own")

  rawset(getmetatable(Sprite), "getKind", nil)
  rawset(getmetatable(Node), "extra", nil)
  t.eq(s:getKind(), "base", "raw removals")
  t.eq(s.extra, nil)
  Ref.getKind = native
  t.eq(s:getKind(), "Sprite")

  local Bare = fixture.Bare
  local parent = getmetatable(getmetatable(Bare))
  t.eq(Bare.getChildrenCount, nil)
  setmetatable(getmetatable(Bare), getmetatable(Node))
  t.same(Bare.getChildrenCount, Node.getChildrenCount, "a new parent")
  setmetatable(getmetatable(Bare), parent)
  t.eq(Bare.getChildrenCount, nil, "and the old one back")
  t.raises("cannot change a protected metatable", setmetatable, setmetatable({}, { __metatable = 1 }), {})
  t.raises("bad argument #1 to '?' (table expected, got number)", rawset, 1, 2, 3)
end)
