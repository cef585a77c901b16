-- tolua.cast as older scripts use it: bare class names through luaTypeByClassName, "TV" names of
-- the deprecated classes as they stand, other "TV" names with the prefix dropped. A cast gives an
-- object only as its run-time class or one of that class's bases.
local t = require "testing"
luarun.fixture("engine")

t.case("the cast is the deprecated one", function()
  t.eq(type(tolua.cast), "function", "installed")
  t.truthy(tolua.cast ~= nil and tolua.cast ~= tolua.type, "a function of its own")
end)

t.case("bare class names map to their Lua types", function()
  t.eq(tolua.type(tolua.cast(tv.Sprite:create(), "Sprite")), "tv.Sprite", "Sprite")
  t.eq(tolua.type(tolua.cast(tv.Sprite:create(), "tv.Sprite")), "tv.Sprite", "a Lua type name as it stands")
  t.eq(tolua.type(tolua.cast(tv.LabelTTF:create(), "LabelTTF")), "tv.LabelTTF", "a deprecated label class")
  local layer = tv.Layer:create()
  t.same(tolua.cast(layer, "Node"), layer, "the same userdata")
  t.eq(tolua.type(layer), "tv.Layer", "a cast to a base keeps the derived type")
  t.eq(tolua.cast(nil, "Sprite"), nil, "nil")
  t.eq(tolua.cast(tv.Node:create(), "NoSuchClass"), nil, "a name nothing registers")
  t.eq(tolua.cast(tv.Node:create()), nil, "no type name")
  t.eq(tolua.cast(tv.Node:create(), {}), nil, "a type name that is not a string")
end)

t.case("TV names", function()
  local s = TVString:create("x")
  t.eq(tolua.type(tolua.cast(s, "TVString")), "TVString", "a deprecated class keeps its name")
  local node = tv.Node:create()
  t.eq(tolua.type(tolua.cast(tv.Sprite:create(), "TVSprite")), "tv.Sprite", "TVSprite names the class Sprite")
  t.eq(tolua.cast(node, "TV"), nil, "nothing after the prefix")
  t.eq(tolua.cast(node, "TVNoSuchClass"), nil, "a class nothing registers")
  t.eq(tolua.cast(nil, "TVSprite"), nil, "nil")
  local arr = TVArray:create()
  t.eq(tolua.type(tolua.cast(arr, "TVArray")), "TVArray", "TVArray")
end)

t.case("a destroyed object casts to nil", function()
  local node = tv.Node:create()
  node:release()
  t.eq(tolua.cast(node, "Sprite"), nil, "bare name")
  t.eq(tolua.cast(node, "TVSprite"), nil, "TV name")
end)

t.case("a cast to a class the object is not gives nil", function()
  local node = tv.Node:create()
  for _, name in ipairs({"tv.Sprite", "Sprite", "TVSprite", "tv.FileUtils", "FileUtils", "tv.Properties"}) do
    t.eq(tolua.cast(node, name), nil, name)
  end
  t.eq(tolua.type(node), "tv.Node", "the box keeps its type")
  t.eq(tolua.cast(luarun.unregisteredNode(), "tv.Sprite"), nil, "a class no registration knows is its base's")
end)

t.case("a cast to the run-time class of an object pushed as its base", function()
  local parent = tv.Node:create()
  parent:addChild(tv.Sprite:create(), 0, 7)
  local child = tolua.cast(parent:getChildByTag(7), "tv.Node")
  t.eq(tolua.type(tolua.cast(child, "tv.Sprite")), "tv.Sprite", "the sprite it is")
  t.eq(tolua.type(tolua.cast(child, "tv.Ref")), "tv.Sprite", "a base keeps the derived type")
end)

t.case("the box a cast gives is emptied when its object dies", function()
  local sprite = tv.Sprite:create()
  local cast = tolua.cast(sprite, "tv.Node")
  sprite:release()
  t.eq(tolua.isnull(cast), true, "emptied")
  t.raises("invalid 'cobj' in function 'lua_tavik_Node_getTag'", cast.getTag, cast)
end)
