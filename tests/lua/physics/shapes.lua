-- The shape classes: creator defaults, static helpers, and shapes seen under their own class.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")

t.case("a circle left without material and offset has neither", function()
  local circle = tv.PhysicsShapeCircle:create(10)
  local m = circle:getMaterial()
  t.eq(m.density + m.restitution + m.friction, 0, "material 0, 0, 0")
  t.eq(circle:getOffset().x, 0, "offset x")
  t.eq(circle:getRadius(), 10, "radius")
  t.eq(circle:getType(), tv.PhysicsShapeCircle:create(1):getType(), "one type for circles")
  t.truthy(math.abs(tv.PhysicsShapeCircle:calculateArea(2) - 4 * math.pi) < 1e-4, "area")
  t.eq(tv.PhysicsShapeCircle:calculateMoment(2, 3), tv.PhysicsShapeCircle:calculateMoment(2, 3, {x = 0, y = 0}),
       "the offset defaults to the origin")
  t.raises(errors.count("static", "tv.PhysicsShapeCircle:calculateMoment", 4, 2),
           function() return tv.PhysicsShapeCircle:calculateMoment(1, 2, {}, 4) end)
  t.raises(errors.invalid("lua_tavik_physics_PhysicsShapeCircle_calculateMoment"),
           function() return tv.PhysicsShapeCircle:calculateMoment(1, "r") end)
end)

t.case("edge borders: 1 for a segment, 0 for a box, unless given", function()
  -- A point 0.4 off the line lies within a border of 1 and outside a border of 0.
  local segment = tv.PhysicsShapeEdgeSegment:create({x = 0, y = 0}, {x = 10, y = 0})
  t.truthy(segment:containsPoint({x = 5, y = 0.4}), "segment, border 1")
  t.falsy(tv.PhysicsShapeEdgeSegment:create({x = 0, y = 0}, {x = 10, y = 0}, {}, 0):containsPoint({x = 5, y = 0.4}),
          "segment, border 0")
  t.eq(segment:getPointB().x, 10, "point b")
  local box = tv.PhysicsShapeEdgeBox:create({width = 10, height = 10})
  t.falsy(box:containsPoint({x = 5.4, y = 0}), "edge box, border 0")
  t.truthy(tv.PhysicsShapeEdgeBox:create({width = 10, height = 10}, {}, 2):containsPoint({x = 5.4, y = 0}),
           "edge box, border 2")
  t.raises(errors.count("static", "tv.PhysicsShapeEdgeBox:create", 0, 1), function() return tv.PhysicsShapeEdgeBox:create() end)
end)

t.case("a box from a body answers its own methods and its polygon base's", function()
  local body = tv.PhysicsBody:createBox({width = 4, height = 6})
  local box = body:getShapes()[1]
  t.eq(tolua.type(box), "tv.PhysicsShapeBox", "type")
  t.eq(box:getSize().height, 6, "getSize")
  t.eq(box:getPointsCount(), 4, "getPointsCount")
  t.same(box:getBody(), body, "getBody")
  t.eq(box:getPoint(99).x, 0, "an index outside the polygon gives the origin")
  t.eq(box:getArea(), 24, "area")
end)

t.case("mass, density and material move together", function()
  local body = tv.PhysicsBody:create()
  local box = body:addShape(tv.PhysicsShapeBox:create({width = 2, height = 5}))
  box:setDensity(3)
  t.eq(box:getMass(), 30, "mass from density")
  t.eq(body:getMass(), 30, "the body's mass follows")
  box:setMaterial({density = 1, restitution = 0.25, friction = 0.75})
  t.eq(box:getMass(), 10, "mass from the material's density")
  t.eq(box:getRestitution(), 0.25, "restitution")
  box:setMass(-5)
  t.eq(box:getMass(), 10, "a negative mass is refused")
  box:setSensor(true)
  t.truthy(box:isSensor(), "sensor")
end)
