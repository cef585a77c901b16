-- tv.PhysicsBody: creators and their defaults, overloads by count and conversion, bit masks.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")

local function near(a, b, what) t.truthy(math.abs(a - b) < 1e-4, string.format("%s: %s ~ %s", what, a, b)) end

t.case("create picks the creator by count", function()
  t.eq(tv.PhysicsBody:create():getMass(), 1, "no argument: the default mass")
  t.eq(tv.PhysicsBody:create(5):getMass(), 5, "a mass")
  local body = tv.PhysicsBody:create(5, 7)
  t.eq(body:getMoment(), 7, "a mass and a moment")
  t.eq(tolua.type(body), "tv.PhysicsBody", "type")
  t.raises(errors.count("overloaded", "tv.PhysicsBody:create", 3, 2),
           function() return tv.PhysicsBody:create(1, 2, 3) end)
  t.raises(errors.count("overloaded", "tv.PhysicsBody:create", 1, 2),
           function() return tv.PhysicsBody:create("heavy") end)
end)

t.case("createBox uses the body material and no offset when they are left out", function()
  local body = tv.PhysicsBody:createBox({width = 10, height = 20})
  local shape = body:getFirstShape()
  local m = shape:getMaterial()
  near(m.density, 0.1, "density")
  near(m.restitution, 0.5, "restitution")
  near(m.friction, 0.5, "friction")
  t.eq(shape:getOffset().x, 0, "offset")
  near(body:getMass(), 0.1 * 200, "mass from the shape")
  local partial = tv.PhysicsBody:createBox({width = 10, height = 20}, {density = 2}):getFirstShape():getMaterial()
  t.eq(partial.restitution, 0, "a missing field is 0")
  t.raises(errors.count("static", "tv.PhysicsBody:createBox", 0, 1), function() return tv.PhysicsBody:createBox() end)
  t.raises(errors.count("static", "tv.PhysicsBody:createEdgeSegment", 1, 2), function() return tv.PhysicsBody:createEdgeSegment({}) end)
  t.raises(errors.invalid("lua_tavik_physics_PhysicsBody_createCircle"),
           function() return tv.PhysicsBody:createCircle("r") end)
  t.falsy(tv.PhysicsBody:createEdgeBox({width = 4, height = 4}):isDynamic(), "edge bodies are static")
end)

t.case("removeShape takes a tag, then a shape, with or without the flag", function()
  local body = tv.PhysicsBody:create()
  local a = body:addShape(tv.PhysicsShapeCircle:create(1))
  t.eq(tolua.type(a), "tv.PhysicsShapeCircle", "addShape returns the shape")
  a:setTag(3)
  local b = body:addShape(tv.PhysicsShapeBox:create({width = 2, height = 2}), false)
  t.same(body:removeShape(3), body, "by tag, returns the body")
  t.eq(#body:getShapes(), 1, "shapes left")
  body:removeShape(b, false)
  t.eq(#body:getShapes(), 0, "by shape")
  t.raises(errors.count("member", "tv.PhysicsBody:removeShape", 1, 1), function() return body:removeShape("3x") end)
  t.raises(errors.count("member", "tv.PhysicsBody:removeShape", 0, 1), function() return body:removeShape() end)
  t.raises(errors.count("member", "tv.PhysicsBody:applyForce", 2, 1),
           function() return body:applyForce({x = 1}, "offset") end)
  t.same(body:applyForce({x = 1}), body, "applyForce with one vector")
  t.same(body:applyImpulse({x = 1}, {y = 1}), body, "applyImpulse with an offset")
end)

t.case("bit masks are signed 32-bit integers", function()
  local body = tv.PhysicsBody:create()
  for _, case in ipairs({{-1, -1}, {2147483648, -2147483648}, {5, 5}}) do
    body:setCategoryBitmask(case[1])
    t.eq(body:getCategoryBitmask(), case[2], "category " .. case[1])
    body:setContactTestBitmask(case[1])
    t.eq(body:getContactTestBitmask(), case[2], "contact test " .. case[1])
  end
  t.eq(body:getCPBody(), nil, "the library's body has no Lua form")
end)

t.case("a destroyed body and a call with a dot are refused", function()
  t.raises("invalid 'cobj' in function 'lua_tavik_physics_PhysicsBody_getMass'",
           function() return tv.PhysicsBody.getMass(nil) end)
  local body = tv.PhysicsBody:create()
  luarun.drain()
  t.raises("invalid 'cobj' in function 'lua_tavik_physics_PhysicsBody_getMass'", function() return body:getMass() end)
end)
