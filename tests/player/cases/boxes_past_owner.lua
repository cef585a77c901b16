-- A value box that lives inside another object (a 3D sprite's bounding box) works while its
-- owner lives and is refused once the owner is gone: each use (a method, a field read or write)
-- raises the destroyed-object error and reaches none of the sprites made after it, wherever
-- their boxes lie; the frames go on.
local T = require "playertest"

local lo, hi = {x = -1, y = -2, z = -3}, {x = 1, y = 2, z = 3}
local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
-- {method, arguments}: every way a script uses a box.
local uses = {
  {"set", {lo, hi}}, {"reset", {}}, {"transform", {identity}}, {"getCenter", {}}, {"isEmpty", {}},
  {"getCorners", {}}, {"updateMinMax", {{lo, hi}, 2}}, {"containPoint", {lo}},
}

local function sameBox(a, b)
  return a.x == b.x and a.y == b.y and a.z == b.z
end

T.run(function()
  -- While the sprite lives the box is the sprite's own: a change through it is what the sprite
  -- gives out next.
  local sprite = tv.Sprite3D:create("res/plain.obj")
  sprite:retain()
  local box = sprite:getAABB()
  box:set(lo, hi)
  T.check(sameBox(sprite:getAABB()._min, lo) and sameBox(sprite:getAABB()._max, hi), "the box is the sprite's")
  sprite:release()
  T.frames(2)
  T.check(tolua.isnull(sprite), "the sprite is gone")

  -- New sprites take the freed memory; the old box must not reach them.
  local newcomers = {}
  for i = 1, 30 do
    local s = tv.Sprite3D:create("res/plain.obj")
    s:retain()
    newcomers[i] = s
  end
  local before = newcomers[1]:getAABB()._min
  before = {x = before.x, y = before.y, z = before.z}
  for _, use in ipairs(uses) do
    local ok, message = pcall(box[use[1]], box, unpack(use[2]))
    T.check(not ok, use[1] .. " on the box of a sprite that is gone is refused")
    T.eq(message, "invalid 'cobj' in function 'lua_tavik_3d_AABB_" .. use[1] .. "'", use[1])
  end
  -- Its fields too: reading or writing one raises the same error.
  local fields = {
    {"reading _min", function() return box._min end, "lua_tavik_3d_AABB_get__min"},
    {"reading _max", function() return box._max end, "lua_tavik_3d_AABB_get__max"},
    {"writing _min", function() box._min = lo end, "lua_tavik_3d_AABB_set__min"},
    {"writing _max", function() box._max = hi end, "lua_tavik_3d_AABB_set__max"},
  }
  for _, field in ipairs(fields) do
    local ok, message = pcall(field[2])
    T.check(not ok, field[1] .. " of the box of a sprite that is gone is refused")
    T.eq(message, "invalid 'cobj' in function '" .. field[3] .. "'", field[1])
  end
  for i, s in ipairs(newcomers) do
    T.check(sameBox(s:getAABB()._min, before) and not sameBox(s:getAABB()._max, hi),
            "sprite " .. i .. " made later keeps its box")
    s:release()
  end
  T.frames(2)
end)
