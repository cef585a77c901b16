-- The math globals over plain tables, against matrices worked out by hand, and tv.utils.
local t = require "testing"
luarun.fixture("engine")

local function identity()
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
end

-- Column-major, as the engine keeps it: the translation sits in elements 13 to 15.
local function translation(x, y, z)
  return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}
end

local function near(actual, expected, what)
  t.eq(type(actual), "table", what)
  t.eq(#actual, #expected, what .. " length")
  for i = 1, #expected do
    if math.abs(actual[i] - expected[i]) > 1e-5 then
      error(string.format("%s[%d]: expected %g, got %g", what, i, expected[i], actual[i]), 2)
    end
  end
end

local function nearFields(actual, expected, what)
  for k, v in pairs(expected) do
    if math.abs(actual[k] - v) > 1e-5 then error(string.format("%s.%s: expected %g, got %g", what, k, v, actual[k]), 2) end
  end
end

local function count(...) return select("#", ...) end

t.case("every global is installed", function()
  for _, name in ipairs {"mat4_getInversed", "mat4_transformVector", "mat4_decompose", "mat4_multiply",
                         "mat4_translate", "mat4_createRotationZ", "mat4_setIdentity", "mat4_createTranslation",
                         "mat4_createRotation", "vec3_cross"} do
    t.eq(type(_G[name]), "function", name)
  end
end)

t.case("identity, inverse and product", function()
  local m = translation(1, 2, 3)
  local id = mat4_setIdentity(m)
  near(id, identity(), "identity")
  t.eq(m[13], 1, "the argument is left as it was")
  near(mat4_getInversed(translation(1, 2, 3)), translation(-1, -2, -3), "inverse of a translation")
  -- scale by 2 (diagonal), then translate: translate x scale.
  local scale = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}
  near(mat4_multiply(translation(5, 0, 0), scale), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 0, 0, 1}, "t x s")
  near(mat4_multiply(scale, translation(5, 0, 0)), {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 10, 0, 0, 1}, "s x t")
  local short = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}
  t.eq(count(mat4_multiply(short, identity())), 0, "15 elements: nothing")
  t.eq(count(mat4_multiply(identity(), short)), 0, "15 elements as b: nothing")
  t.eq(count(mat4_getInversed("m")), 0, "not a matrix")
  t.eq(count(mat4_setIdentity(identity(), 1)), 0, "setIdentity takes one argument")
end)

t.case("translations and rotations", function()
  near(mat4_translate(translation(1, 1, 1), {x = 1, y = 2, z = 3}), translation(2, 3, 4), "translate")
  t.eq(count(mat4_translate(identity())), 0, "translate without a vector")
  near(mat4_createTranslation(1, 2, 3, identity()), translation(1, 2, 3), "from numbers")
  near(mat4_createTranslation({x = 1, y = 2, z = 3}, identity()), translation(1, 2, 3), "from a vector")
  t.eq(count(mat4_createTranslation(1, 2, identity())), 0, "three arguments")
  near(mat4_createTranslation("a", 2, 3, identity()), translation(0, 2, 3), "a number that is not one reads 0")
  local quarter = math.pi / 2
  local rz = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}
  near(mat4_createRotationZ(identity(), quarter), rz, "rotation about z")
  near(mat4_createRotation({x = 0, y = 0, z = 1}, quarter, identity()), rz, "axis and angle")
  local s = math.sqrt(0.5)
  near(mat4_createRotation({x = 0, y = 0, z = s, w = s}, identity()), rz, "quaternion")
  t.eq(count(mat4_createRotation({x = 0, y = 0, z = 1}, quarter)), 0, "no output matrix")
end)

t.case("transformVector in both forms", function()
  local m = translation(10, 20, 30)
  local v4 = mat4_transformVector(m, {x = 1, y = 2, z = 3, w = 1}, {})
  nearFields(v4, {x = 11, y = 22, z = 33, w = 1}, "point")
  local fields = 0
  for _ in pairs(v4) do fields = fields + 1 end
  t.eq(fields, 4, "a Vec4 table")
  local v3 = mat4_transformVector(m, 1, 2, 3, 0, {})
  nearFields(v3, {x = 1, y = 2, z = 3}, "a direction is not translated")
  t.eq(v3.w, nil, "a Vec3 table")
  t.eq(count(mat4_transformVector(m, {x = 1})), 0, "two arguments")
end)

t.case("decompose returns the components asked for", function()
  local quarter = math.pi / 2
  local m = mat4_multiply(translation(1, 2, 3), mat4_createRotationZ(identity(), quarter))
  m = mat4_multiply(m, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1})
  local all = mat4_decompose(m, {}, {}, {})
  nearFields(all.scale, {x = 2, y = 2, z = 2}, "scale")
  nearFields(all.translation, {x = 1, y = 2, z = 3}, "translation")
  local s = math.sqrt(0.5)
  nearFields(all.rotation, {x = 0, y = 0, z = s, w = s}, "rotation")
  local rotationOnly = mat4_decompose(m, nil, {}, nil)
  t.truthy(rotationOnly.rotation, "rotation")
  t.eq(rotationOnly.scale, nil, "no scale")
  t.eq(rotationOnly.translation, nil, "no translation")
  t.eq(count(mat4_decompose(m)), 0, "absent components count as asked for and fail")
  t.eq(count(mat4_decompose(m, nil, nil, nil)), 0, "nothing asked for")
  t.eq(count(mat4_decompose(m, 5, nil, nil)), 0, "a scale that is not a table")
end)

t.case("vec3_cross", function()
  nearFields(vec3_cross({x = 1, y = 0, z = 0}, {x = 0, y = 1, z = 0}), {x = 0, y = 0, z = 1}, "x cross y")
  nearFields(vec3_cross({x = 0, y = 1, z = 0}, {x = 1, y = 0, z = 0}, {}), {x = 0, y = 0, z = -1}, "with an output")
  t.eq(count(vec3_cross({x = 1})), 0, "one vector")
  t.eq(count(vec3_cross({}, {}, 3)), 0, "an output that is not a table")
end)

t.case("tv.utils:findChildren", function()
  t.eq(type(tv.utils.findChildren), "function", "installed")
  local root = tv.Node:create()
  local a, b, c = tv.Node:create(), tv.Node:create(), tv.Node:create()
  a:setName("hero")
  b:setName("hero")
  c:setName("other")
  root:addChild(a)
  root:addChild(c)
  c:addChild(b)
  local found = tv.utils:findChildren(root, "hero")
  t.eq(#found, 1, "a direct child")
  t.same(found[1], a, "the same userdata")
  found = tv.utils:findChildren(root, "//hero")
  t.eq(#found, 2, "recursive search")
  t.eq(#tv.utils:findChildren(root, "nobody"), 0, "no match: an empty table")
  t.eq(#tv.utils.findChildren(root, "hero"), 0, "a '.' call finds nothing")
  t.eq(#tv.utils:findChildren(tv.Director:getInstance(), "hero"), 0, "not a node")
  t.eq(#tv.utils:findChildren(nil, nil), 0, "nil")
end)
