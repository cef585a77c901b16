-- The form every generated binding shares: receivers, counts, conversions, results, constructors;
-- shown on the director, application, device, console and node bindings.
local t = require "testing"
luarun.fixture("engine")

local function count(name, given, expected, kind)
  local format = ({member = "%s has wrong number of arguments: %d, was expecting %d \n",
                   static = "%s has wrong number of arguments: %d, was expecting %d\n ",
                   overloaded = "%s has wrong number of arguments: %d, was expecting %d"})[kind]
  return string.format(format, name, given, expected)
end

t.case("count errors, by binding kind", function()
  local node = tv.Node:create()
  local director = tv.Director:getInstance()
  for _, c in ipairs({
    {"default argument: the smallest count", function() return node:removeChildByName() end,
     count("tv.Node:removeChildByName", 0, 1, "member")},
    {"too many for a default argument", function() return node:removeChildByName("a", true, 1) end,
     count("tv.Node:removeChildByName", 3, 1, "member")},
    {"static called with a dot", function() return tv.Director.getInstance() end,
     count("tv.Director:getInstance", -1, 0, "static")},
    {"constructor called with a dot", function() return tv.Node.new() end,
     count("tv.Node:Node", -1, 0, "member")},
    {"constructor with an argument", function() return tv.Node:new(1) end,
     count("tv.Node:Node", 1, 0, "member")},
    {"renamed registration names the engine method", function() return director:endToLua(1) end,
     count("tv.Director:end", 1, 0, "member")},
    {"one-signature static", function() return tv.Device:vibrate() end,
     count("tv.Device:vibrate", 0, 1, "static")},
    {"member", function() return tv.Director:getInstance():getConsole():listenOnTCP() end,
     count("tv.Console:listenOnTCP", 0, 1, "member")},
  }) do
    t.raises(c[3], c[2])
  end
end)

t.case("receivers: a dot call, a destroyed object, a wrong class", function()
  local node = tv.Node:create()
  t.raises("error in function 'lua_tavik_Node_setVisible'.\n" ..
           "     argument #1 is 'boolean'; 'tv.Node' expected.\n",
           function() return node.setVisible(false) end)
  t.raises("error in function 'lua_tavik_Node_getName'.\n" ..
           "     argument #1 is '[no object]'; 'tv.Node' expected.\n",
           function() return tv.Node.getName() end)
  t.raises("error in function 'lua_tavik_Console_stop'.\n" ..
           "     argument #1 is 'tv.Node'; 'tv.Console' expected.\n",
           function() return tv.Console.stop(node) end)
  t.raises("invalid 'cobj' in function 'lua_tavik_Node_getName'",
           function() return tv.Node.getName(nil) end)
  node:release()  -- the pool's reference: the engine destroys the node
  t.raises("invalid 'cobj' in function 'lua_tavik_Node_getName'", function() return node:getName() end)
end)

t.case("receivers of a class accepted before: derived ones pass, the rest are still refused", function()
  local node, sprite = tv.Node:create(), tv.Sprite:create()
  t.same(sprite:setFlippedX(true), sprite, "a sprite accepted as a sprite")
  t.eq(tv.Node.getName(sprite), "", "and as a node")
  t.raises("error in function 'lua_tavik_Sprite_setFlippedX'.\n" ..
           "     argument #1 is 'tv.Node'; 'tv.Sprite' expected.\n",
           function() return tv.Sprite.setFlippedX(node, true) end)
  local bare = newproxy()
  debug.setmetatable(bare, getmetatable(sprite))
  t.raises("invalid 'cobj' in function 'lua_tavik_Sprite_setFlippedX'",
           function() return tv.Sprite.setFlippedX(bare, true) end)
  t.raises("invalid 'cobj' in function 'lua_tavik_Node_getName'",
           function() return tv.Node.getName(bare) end)
end)

t.case("conversions that fail", function()
  local node = tv.Node:create()
  local director = tv.Director:getInstance()
  for _, c in ipairs({
    {function() return node:setVisible(1) end, "lua_tavik_Node_setVisible"},
    {function() return node:reorderChild({}, 1) end, "lua_tavik_Node_reorderChild"},
    {function() return node:reorderChild(3, 1) end, "lua_tavik_Node_reorderChild"},
    {function() return node:setParent(director) end, "lua_tavik_Node_setParent"},
    {function() return node:removeChild(tv.Node:create(), 1) end, "lua_tavik_Node_removeChild"},
    {function() return director:popToSceneStackLevel("x") end, "lua_tavik_Director_popToSceneStackLevel"},
    {function() return director:loadMatrix(0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) end,
     "lua_tavik_Director_loadMatrix"},
  }) do
    t.raises("invalid arguments in function '" .. c[2] .. "'", c[1])
  end
end)

t.case("nil for an object parameter reaches the engine as none", function()
  local stencil = tv.Node:create()
  local clip = tv.ClippingNode:create(stencil)
  t.same(clip:getStencil(), stencil, "stencil set")
  t.same(clip:setStencil(nil), clip, "setStencil(nil) returns self")
  t.eq(clip:getStencil(), nil, "stencil cleared")
end)

t.case("results: self, chaining, objects, values", function()
  local node = tv.Node:create()
  t.same(node:setPosition(1, 2):setScale(2), node, "setters chain")
  t.eq(node:getPositionX(), 1, "x")
  t.eq(node:getScale(), 2, "scale")
  t.same(tv.Device:vibrate(0.5), tv.Device, "a static without result returns the class table")
  local director = tv.Director:getInstance()
  t.same(tv.Director:getInstance(), director, "one userdata for the director")
  t.eq(tolua.type(director), "tv.Director")
  t.eq(director:getRunningScene(), nil, "no scene yet")
  local m = director:getMatrix(0)
  t.eq(#m, 16, "matrix elements")
  for i = 1, 16 do t.eq(type(m[i]), "number", "element " .. i) end
  t.same(director:loadMatrix(0, m), director, "loadMatrix with 16 numbers")
  local size = director:getVisibleSize()
  t.eq(type(size.width), "number", "size width")
  t.eq(tolua.type(director:getConsole()), "tv.Console")
  t.same(director:getConsole():log("hello"), director:getConsole(), "console log returns self")
  t.eq(type(tv.Application:getInstance():getCurrentLanguageCode()), "string", "language code")
  t.eq(tolua.type(tv.Application:getInstance()), "tv.Application")
end)

t.case("constructors", function()
  local node = tv.Node:new()
  t.eq(tolua.type(node), "tv.Node")
  t.eq(node:getReferenceCount(), 1, "only the pool holds it")
  t.same(node:getChildren()[1], nil, "a new node has no children")
  t.eq(tolua.type(tv.Node:create()), "tv.Node", "create")
end)

t.case("every binding leaves exactly one value", function()
  local node, director = tv.Node:create(), tv.Director:getInstance()
  for what, call in pairs({
    self = function() return node:setVisible(true) end,
    number = function() return node:getPositionX() end,
    boolean = function() return node:isVisible() end,
    string = function() return node:getName() end,
    ["no object"] = function() return node:getParent() end,
    table = function() return node:getContentSize() end,
    array = function() return node:getChildren() end,
    constructor = function() return tv.Node:new() end,
    static = function() return tv.Device:setKeepScreenOn(false) end,
    overload = function() return node:setPosition(3, 4) end,
    default = function() return node:removeChildByTag(1) end,
    singleton = function() return director:getScheduler() end,
  }) do
    t.eq(select("#", call()), 1, what)
  end
end)
