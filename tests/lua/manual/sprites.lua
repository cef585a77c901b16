-- Hand-written sprite, label, shader-program, texture and property-file bindings.
local t = require "testing"
local refs = require "handlerrefs"
luarun.fixture("engine")

local count = refs.results
local err = refs.count_error
local function member(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d \n", name, given, expected)
end

-- A PNG header big enough to tell the image's size (8 x 4).
local function pngFile()
  local path = os.tmpname() .. ".png"
  local f = assert(io.open(path, "wb"))
  f:write("\137PNG\r\n\26\n\0\0\0\13IHDR\0\0\0\8\0\0\0\4\8\6\0\0\0\0\0\0\0")
  f:close()
  return path
end

t.case("sprites from files and polygon records", function()
  t.eq(tolua.type(tv.Sprite:create()), "tv.Sprite", "no arguments")
  t.truthy(tv.Sprite.create ~= tv.Node.create, "tv.Sprite has its own create")
  local png = pngFile()
  local info = tv.AutoPolygon:generatePolygon(png)
  local fromInfo = tv.Sprite:create(info)
  t.eq(tolua.type(fromInfo), "tv.Sprite", "the polygon form")
  local sprite = tv.Sprite:create()
  t.eq(sprite:initWithPolygon(info), true, "initWithPolygon")
  t.same(sprite:setPolygonInfo(info), sprite, "setPolygonInfo returns the sprite")
  os.remove(png)
  t.eq(tv.Sprite:create(nil), nil, "nil asks for the empty file name, which is no image")
  t.raises("tv.Sprite:create has wrong number of arguments: 1, was expecting 2", function() return tv.Sprite:create({}) end)
  t.raises("tv.Sprite:create has wrong number of arguments: 2, was expecting 2", function() return tv.Sprite:create("a", 5) end)
  t.raises("tv.Sprite:create has wrong number of arguments: 3, was expecting 2", function() return tv.Sprite:create(1, 2, 3) end)
  t.raises("invalid arguments in function 'lua_tavik_Sprite_initWithPolygon'", function() return sprite:initWithPolygon(5) end)
  t.raises("invalid arguments in function 'lua_tavik_Sprite_setPolygonInfo'", function() return sprite:setPolygonInfo(nil) end)
  t.raises(member("tv.Sprite:setPolygonInfo", 0, 1), function() return sprite:setPolygonInfo() end)
end)

t.case("two-number blend functions of the sprite-side classes", function()
  for _, class in ipairs {"Sprite", "SpriteBatchNode", "AtlasNode"} do
    local object = tv[class]:new()
    t.eq(count(object:setBlendFunc(1, 0)), 0, class .. ": two numbers return nothing")
    t.eq(object:getBlendFunc().src * 10 + object:getBlendFunc().dst, 10, class)
    t.same(object:setBlendFunc({src = 770, dst = 771}), object, class .. ": a table returns self")
    t.raises(member("tv." .. class .. ":setBlendFunc", 0, 1), function() return object:setBlendFunc() end)
  end
end)

t.case("a batch node's descendants", function()
  local batch = tv.SpriteBatchNode:new()
  t.eq(#batch:getDescendants(), 0, "no children: an empty table")
  t.raises(member("tv.SpriteBatchNode:getDescendants", 1, 0), function() return batch:getDescendants(1) end)
end)

t.case("Label:createWithTTF keeps the string form and falls back to the config form", function()
  t.raises("tv.Label:createWithTTF has wrong number of arguments: 1, was expecting 2\n ",
           function() return tv.Label:createWithTTF({fontFilePath = "x.ttf"}) end)
  t.eq(count(tv.Label:createWithTTF({fontFilePath = "x.ttf"}, {})), 0, "a text that does not convert: nothing")
  local font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
  local f = io.open(font, "rb")
  if f then
    f:close()
    local label = tv.Label:createWithTTF("text", font, 24)
    t.eq(tolua.type(label), "tv.Label", "the string form")
    t.eq(label:getHorizontalAlignment(), 0, "alignment 0")
    label = tv.Label:createWithTTF({fontFilePath = font, fontSize = 20}, "text")
    t.eq(label:getHorizontalAlignment(), 1, "the config form centres by default")
  end
end)

t.case("shader programs without a GL context", function()
  local program = tv.GLProgram:create("/no/such.vert", "/no/such.frag")
  t.eq(tolua.type(program), "tv.GLProgram", "a program whatever its files")
  t.eq(program:getUniform("u_color"), nil, "no such uniform")
  t.eq(program:getVertexAttrib("a_position"), nil, "no such attribute")
  t.eq(type(program:getProgram()), "number", "getProgram")
  t.eq(count(program:setUniformLocationF32(1, 2, 3)), 0, "F32 returns nothing")
  t.same(program:setUniformLocationWith3iv(0, {1, 2, 3, 4, 5, 6}, 2), program, "array setters return self")
  t.same(program:setUniformLocationWithMatrix4fv(0, {}, 1), program, "absent elements are 0")
  t.raises(member("tv.GLProgram:getUniform", 0, 1), function() return program:getUniform() end)
  t.raises(err("tv.GLProgram:getProgram", 1, 0), function() return program:getProgram(1) end)
  t.raises(" tv.GLProgram:setUniformLocationF32 has wrong number of arguments: 1, was expecting 2\n",
           function() return program:setUniformLocationF32(1) end)
  t.raises("tv.GLProgram:create wrong number of arguments: 1, was expecting 2\n",
           function() return tv.GLProgram:create("a") end)
  t.raises("Parse params error in the lua_tavik_GLProgram_setUniformLocationWith2iv",
           function() return program:setUniformLocationWith2iv("x", {}, 1) end)
  t.raises("Allocate matrixArry in the lua_tavik_GLProgram_setUniformLocationWithMatrix3fv failed!",
           function() return program:setUniformLocationWithMatrix3fv(0, {}, 4294967295) end)
  t.raises(member("tv.GLProgram:setUniformLocationWith4iv", 2, 3), function() return program:setUniformLocationWith4iv(0, {}) end)
  local state = tv.GLProgramState:create(program)
  if state then
    t.same(state:setVertexAttribPointer("a_position", 2, 5126, false, 8, 0), state, "returns the state")
    t.raises(member("tv.GLProgramState:setVertexAttribPointer", 5, 6),
             function() return state:setVertexAttribPointer("a", 2, 5126, false, 8) end)
  end
end)

t.case("texture parameters as four numbers", function()
  local texture = tv.Texture2D:new()
  t.eq(count(texture:setTexParameters(9729, 9729, 33071, 33071)), 0, "returns nothing")
  t.raises("'setTexParameters' function of Texture2D wrong number of arguments: 1, was expecting 4\n",
           function() return texture:setTexParameters({}) end)
end)

t.case("property files owned by Lua", function()
  local p = tv.Properties:createNonRefCounted("fixtures/core/material/crate.material")
  t.eq(tolua.type(p), "tv.Properties", "a property tree")
  t.eq(p:getNamespace(), "material", "its namespace")
  t.eq(tv.Properties:createNonRefCounted("/no/such.material"), nil, "a file that cannot be read")
  t.raises("invalid arguments in function 'lua_tavik_Properties_createNonRefCounted'",
           function() return tv.Properties:createNonRefCounted({}) end)
  t.raises("tv.Properties:createNonRefCounted has wrong number of arguments: 0, was expecting 1\n ",
           function() return tv.Properties:createNonRefCounted() end)
  p = nil
  collectgarbage("collect")
end)
