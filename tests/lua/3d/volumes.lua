-- tv.AABB, tv.OBB and tv.Ray: Lua-owned values with vector properties, their methods' quiet
-- refusals and their count errors.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("3d")

local function vec(x, y, z) return {x = x, y = y, z = z} end
local function sameVec(actual, expected, what)
  t.eq(type(actual), "table", what)
  for _, k in ipairs({"x", "y", "z"}) do
    t.truthy(math.abs(actual[k] - expected[k]) < 1e-5, string.format("%s.%s: %s ~ %s", what, k, actual[k], expected[k]))
  end
end

t.case("a box from two corners: centre, containment and property copies", function()
  local box = tv.AABB:new(vec(0, 0, 0), vec(1, 1, 1))
  t.truthy(box:containPoint(vec(0.5, 0.5, 0.5)), "contains its centre")
  t.falsy(box:containPoint(vec(1.5, 0.5, 0.5)), "not a point outside")
  sameVec(box:getCenter(), vec(0.5, 0.5, 0.5), "centre")
  sameVec(box._min, vec(0, 0, 0), "_min")
  local a, b = box._min, box._min
  t.falsy(rawequal(a, b), "two reads give two tables")
  a.x = 7
  t.eq(box._min.x, 0, "changing the copy leaves the box")
  box._max = {x = 2}
  sameVec(box._max, vec(2, 0, 0), "assigned table, missing fields 0")
  box._max = 5
  sameVec(box._max, vec(2, 0, 0), "a number leaves the box unchanged")
  t.falsy(box:isEmpty(), "not empty")
  t.same(box:reset(), box, "reset returns the box")
  t.truthy(box:isEmpty(), "empty after reset")
end)

t.case("set, transform and containPoint refuse quietly what does not convert", function()
  local box = tv.AABB:new(vec(0, 0, 0), vec(1, 1, 1))
  t.eq(select("#", box:set(1, 2)), 0, "set with numbers returns nothing")
  sameVec(box._max, vec(1, 1, 1), "and leaves the box")
  t.eq(select("#", box:containPoint(3)), 0, "containPoint of a number returns nothing")
  box:transform({1, 2, 3})
  sameVec(box._max, vec(1, 1, 1), "a short matrix does nothing")
  box:transform({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 0, 0, 1})
  sameVec(box._min, vec(10, 0, 0), "scaled and moved: min")
  sameVec(box._max, vec(12, 2, 2), "scaled and moved: max")
  t.eq(select("#", box:getCorners(nil)), 0, "getCorners into nothing")
  t.eq(select("#", box:updateMinMax(nil, 3)), 0, "updateMinMax over no points")
  sameVec(box._max, vec(12, 2, 2), "unchanged")
end)

t.case("count errors name the class and the count expected", function()
  local box = tv.AABB:new()
  local cases = {
    {errors.count("member", "tv.AABB:AABB", 1, 0), function() return tv.AABB:new(vec(0, 0, 0)) end},
    {errors.count("member", "tv.AABB:AABB", 2, 0), function() return tv.AABB:new(vec(0, 0, 0), 1) end},
    {errors.count("member", "tv.OBB:OBB", 3, 2), function() return tv.OBB:new(1, 2, 3) end},
    {errors.count("member", "tv.OBB:OBB", 1, 2), function() return tv.OBB:new({}) end},
    {errors.count("member", "tv.Ray:Ray", 1, 0), function() return tv.Ray:new(1) end},
    {errors.count("member", "tv.AABB:set", 1, 2), function() return box:set(vec(0, 0, 0)) end},
    {errors.count("member", "tv.AABB:reset", 1, 0), function() return box:reset(1) end},
    {errors.count("member", "tv.OBB:set", 4, 5), function() return tv.OBB:new():set(1, 2, 3, 4) end},
    {errors.count("member", "tv.Ray:intersects", 0, 1), function() return tv.Ray:new():intersects() end},
    {errors.count("member", "tv.OBB:getCorners", 0, 1), function() return tv.OBB:new():getCorners() end},
  }
  for _, c in ipairs(cases) do t.raises(c[1], c[2]) end
end)

t.case("an oriented box from an axis-aligned one: properties, containment, intersection", function()
  local obb = tv.OBB:new(tv.AABB:new(vec(0, 0, 0), vec(2, 2, 2)))
  sameVec(obb._center, vec(1, 1, 1), "_center")
  sameVec(obb._extents, vec(1, 1, 1), "_extents")
  sameVec(obb._xAxis, vec(1, 0, 0), "_xAxis")
  t.eq(obb:containPoint(vec(1.5, 1.5, 1.5)), true, "inside")
  t.eq(obb:containPoint(vec(2.5, 1, 1)), false, "outside")
  local near = tv.OBB:new(tv.AABB:new(vec(1.5, 1.5, 1.5), vec(3, 3, 3)))
  local far = tv.OBB:new(tv.AABB:new(vec(5, 5, 5), vec(6, 6, 6)))
  t.eq(obb:intersects(near), true, "overlapping")
  t.eq(obb:intersects(far), false, "apart")
  t.eq(select("#", obb:intersects(tv.AABB:new())), 0, "an axis-aligned box is no oriented one")
  t.eq(select("#", obb:intersects(nil)), 0, "nil is no box")
  obb:set(vec(0, 0, 0), vec(0, 1, 0), vec(-1, 0, 0), vec(0, 0, 1), vec(3, 1, 1))
  t.eq(obb:containPoint(vec(0, 2.5, 0)), true, "set turns the long side onto y")
  t.eq(obb:containPoint(vec(2.5, 0, 0)), false, "and off x")
end)

t.case("getCorners returns as many vectors as given: eight corners, then the rest", function()
  local obb = tv.OBB:new(tv.AABB:new(vec(-1, -1, -1), vec(1, 1, 1)))
  t.raises("Table's len equal 0", function() return obb:getCorners({}) end)
  t.raises("Table's len equal 0", function() return obb:getCorners(nil) end)
  local eight = obb:getCorners({1, 2, 3, 4, 5, 6, 7, 8})
  t.eq(#eight, 8, "eight")
  sameVec(eight[1], vec(-1, 1, 1), "first corner")
  sameVec(eight[7], vec(-1, -1, -1), "seventh corner")
  local given = {}
  for i = 1, 8 do given[i] = vec(0, 0, 0) end
  given[9], given[10] = vec(9, 9, 9), vec(10, 10, 10)
  local ten = obb:getCorners(given)
  t.eq(#ten, 10, "ten")
  sameVec(ten[9], vec(9, 9, 9), "ninth as given")
  sameVec(ten[10], vec(10, 10, 10), "tenth as given")
  t.eq(#obb:getCorners({vec(0, 0, 0)}), 1, "a shorter table gives as many entries")
end)

t.case("a ray meets oriented boxes ahead of it, and nothing else", function()
  local obb = tv.OBB:new(tv.AABB:new(vec(-1, -1, -1), vec(1, 1, 1)))
  local ray = tv.Ray:new(vec(-5, 0, 0), vec(2, 0, 0))
  sameVec(ray._direction, vec(1, 0, 0), "the direction is a unit vector")
  t.eq(ray:intersects(obb), true, "ahead")
  t.eq(select("#", ray:intersects(tv.AABB:new(vec(-1, -1, -1), vec(1, 1, 1)))), 0, "an axis-aligned box gives nothing")
  ray:set(vec(-5, 0, 0), vec(-1, 0, 0))
  t.eq(ray:intersects(obb), false, "behind")
  t.eq(select("#", ray:set(vec(0, 0, 0), 3)), 0, "set with a number returns nothing")
  sameVec(ray._origin, vec(-5, 0, 0), "and keeps the ray")
  ray:transform({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 10, 0, 1})
  sameVec(ray._origin, vec(-5, 10, 0), "moved")
  ray._origin = vec(0, 5, 0)
  ray._direction = vec(0, -1, 0)
  t.eq(ray:intersects(obb), true, "properties set the ray")
end)
