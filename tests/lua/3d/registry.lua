-- The 3D module's set-up: fifteen classes in tv with their bases, the hand-written methods in
-- place of or beside the generated ones, and objects arriving under their own Lua types.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("3d")

local classes = {
  {"Animate3D", "tv.ActionInterval"}, {"Sprite3D", "tv.Node"}, {"AttachNode", "tv.Node"},
  {"TextureCube", "tv.Texture2D"}, {"Sprite3DCache", nil}, {"Terrain", "tv.Node"},
  {"Skybox", "tv.Node"}, {"Bundle3D", nil}, {"Skeleton3D", "tv.Ref"}, {"BillBoard", "tv.Sprite"},
  {"Animation3D", "tv.Ref"}, {"Mesh", "tv.Ref"}, {"AABB", nil}, {"OBB", nil}, {"Ray", nil},
}

t.case("the set-up leaves the stack as it found it", function()
  t.eq(luarun.scene3d.setupGrowth, 0, "stack growth")
end)

t.case("fifteen class tables, each over its base", function()
  local registry = debug.getregistry()
  for _, entry in ipairs(classes) do
    local name, base = entry[1], entry[2]
    local class = tv[name]
    t.eq(rawget(class, ".isclass"), true, name .. " is a class table")
    local meta = getmetatable(class)
    t.same(meta, registry["tv." .. name], name .. " class metatable")
    if base then
      t.same(getmetatable(meta), registry[base], name .. " derives from " .. base)
    else
      t.eq(class.retain, nil, name .. " reaches no tv.Ref method")
    end
  end
end)

t.case("hand-written methods are in place; Sprite3D has no constructor of its own", function()
  for _, path in ipairs({{"Sprite3D", "createAsync"}, {"Sprite3D", "getAABB"}, {"Terrain", "create"},
                         {"Terrain", "getHeight"}, {"Bundle3D", "getTrianglesList"}, {"AABB", "new"},
                         {"OBB", "new"}, {"Ray", "new"}}) do
    t.eq(type(tv[path[1]][path[2]]), "function", "tv." .. path[1] .. "." .. path[2])
  end
  t.eq(rawget(getmetatable(tv.Sprite3D), "new"), nil, "tv.Sprite3D has no new of its own")
  -- The hand-written setBlendFunc takes two numbers, which the generated one never did.
  local sprite = tv.Sprite3D:create()
  t.same(sprite:setBlendFunc(1, 771), sprite, "two numbers")
  t.eq(sprite:getBlendFunc().dst, 771, "dst")
end)

t.case("objects reach Lua under their own types through more general results", function()
  local parent = tv.Node:create()
  local sprite = tv.Sprite3D:create()
  local board = tv.BillBoard:create()
  parent:addChild(sprite)
  parent:addChild(board)
  local children = parent:getChildren()
  t.eq(tolua.type(children[1]), "tv.Sprite3D", "a 3D sprite as a node")
  t.eq(tolua.type(children[2]), "tv.BillBoard", "a billboard as a node")
  t.eq(tolua.type(sprite:getAABB()), "tv.AABB", "the sprite's box")
end)

t.case("Lua owns new readers and boxes; engine objects from new are autoreleased", function()
  -- Collected values delete their objects: the leak checker of the sanitizer run fails otherwise.
  for _ = 1, 20 do
    tv.Bundle3D:new()
    tv.AABB:new()
    tv.OBB:new()
    tv.Ray:new()
    tv.Sprite3DCache:new()
  end
  collectgarbage("collect")
  local mesh = tv.Mesh:new()
  t.eq(tolua.type(mesh), "tv.Mesh", "a mesh")
  mesh:retain()
  luarun.drain()
  t.eq(mesh:getReferenceCount(), 1, "the pool let go; the script's retain keeps it")
  mesh:release()
end)
