-- The hand-written point-list methods: creators, polygon helpers and getPoints.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")

local function near(a, b, what) t.truthy(math.abs(a - b) < 1e-4, string.format("%s: %s ~ %s", what, a, b)) end

local triangle = {{x = 0, y = 0}, {x = 4, y = 0}, {x = 0, y = 3}}

t.case("creators take the body or the shape default material", function()
  local body = tv.PhysicsBody:createPolygon(triangle)
  t.eq(tolua.type(body), "tv.PhysicsBody", "a body")
  local m = body:getFirstShape():getMaterial()
  near(m.density, 0.1, "body density")
  near(m.restitution, 0.5, "body restitution")
  local shape = tv.PhysicsShapePolygon:create(triangle)
  t.eq(tolua.type(shape), "tv.PhysicsShapePolygon", "a shape")
  m = shape:getMaterial()
  t.eq(m.density + m.restitution + m.friction, 0, "shape material")
  t.eq(shape:getArea(), 6, "area")
  local offset = tv.PhysicsShapePolygon:create(triangle, {}, {x = 10, y = 0})
  t.eq(offset:getPoint(0).x, 10, "the offset moves the points")
  t.eq(tolua.type(tv.PhysicsBody:createEdgeChain(triangle, {}, 2)), "tv.PhysicsBody", "edge chain with a border")
  t.eq(tv.PhysicsShapeEdgeChain:create(triangle):getPointsCount(), 3, "edge chain points")
end)

t.case("unreadable lists give nothing, empty ones reach the engine, too many arguments raise", function()
  t.eq(select("#", tv.PhysicsBody:createPolygon({{x = 1, y = 1}, 5, {x = 2}})), 0, "a number in the list")
  t.eq(select("#", tv.PhysicsBody:createPolygon(triangle, 7)), 0, "an unreadable material")
  t.eq(select("#", tv.PhysicsShapeEdgePolygon:create(triangle, {}, "wide")), 0, "an unreadable border")
  t.eq(select("#", tv.PhysicsBody:createPolygon({})), 1, "an empty list: one result")
  t.eq(tv.PhysicsBody:createPolygon({}), nil, "the engine makes no body of no points")
  local origins = tv.PhysicsShapePolygon:create({{1, 2}, {x = 3, y = 4}, {5, 6}})
  t.eq(origins:getPoint(0).x + origins:getPoint(0).y + origins:getPoint(2).y, 0, "{1, 2} is (0, 0)")
  t.eq(origins:getPoint(1).y, 4, "{x = 3, y = 4} is itself")
  t.raises(errors.count("static", "createPolygon", 4, 2), function() return tv.PhysicsBody:createPolygon(triangle, {}, {}, 1) end)
  t.raises(errors.count("static", "create", 0, 2), function() return tv.PhysicsShapeEdgeChain:create() end)
end)

t.case("polygon helpers", function()
  t.eq(tv.PhysicsShapePolygon:calculateArea(triangle), 6, "area")
  t.truthy(tv.PhysicsShapePolygon:calculateMoment(2, triangle) > 0, "moment")
  t.eq(select("#", tv.PhysicsShapePolygon:calculateMoment("heavy", triangle)), 0, "a mass that is no number")
  t.raises(errors.count("static", "calculateMoment", 1, 3), function() return tv.PhysicsShapePolygon:calculateMoment(2) end)
  local square = {{x = 0, y = 0}, {x = 2, y = 0}, {x = 2, y = 2}, {x = 0, y = 2}}
  local center = tv.PhysicsShape:getPolyonCenter(square)
  t.eq(center.x .. "," .. center.y, "1,1", "centre")
  local moved = tv.PhysicsShape:recenterPoints(square, {x = 5, y = 5})
  t.eq(moved[1].x .. "," .. moved[1].y, "4,4", "recentred around (5, 5)")
  t.eq(square[1].x, 0, "the caller's table is unchanged")
  t.eq(tv.PhysicsShape:recenterPoints(square)[3].x, 1, "around the origin")
  t.raises(errors.count("static", "recenterPoints", 3, 2), function() return tv.PhysicsShape:recenterPoints(square, {}, {}) end)
end)

t.case("getPoints of each polygon and edge kind", function()
  local box = tv.PhysicsShapeBox:create({width = 4, height = 2})
  local points = box:getPoints()
  t.eq(#points, 4, "a box has four")
  t.raises(errors.count("member", "getPoints", 1, 1), function() return box:getPoints(1) end)
  t.eq(#tv.PhysicsShapeEdgeBox:create({width = 4, height = 2}):getPoints(), 4, "edge box")
  t.eq(#tv.PhysicsShapeEdgePolygon:create(triangle):getPoints(), 3, "edge polygon")
  t.eq(tv.PhysicsShapePolygon:create(triangle):getPoints()[2].x, 4, "polygon")
  t.raises("invalid 'cobj' in function 'lua_tavik_physics_PhysicsShapeBox_getPoints'",
           function() return tv.PhysicsShapeBox.getPoints(nil) end)
  local circle = tv.PhysicsShapeCircle:create(1)
  t.raises("error in function 'lua_tavik_physics_PhysicsShapeBox_getPoints'.\n     argument #1 is 'tv.PhysicsShapeCircle'; 'tv.PhysicsShapeBox' expected.\n",
           function() return tv.PhysicsShapeBox.getPoints(circle) end)
end)
