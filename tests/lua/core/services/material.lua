-- Materials, techniques and passes from a material file, as scripts see them.
local t = require "testing"
luarun.fixture("engine")

local errors = require "bindingerrors"

local folder = "fixtures/core/material/"
local identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}

t.case("a material file gives techniques in order, one of them current", function()
  local material = tv.Material:createWithFilename(folder .. "crate.material")
  t.eq(tolua.type(material), "tv.Material", "made")
  t.eq(material:getName(), "crate", "its id")
  local techniques = material:getTechniques()
  t.eq(#techniques, 2, "two techniques")
  t.eq(tolua.type(techniques[1]), "tv.Technique", "pushed as techniques")
  t.eq(techniques[2]:getName(), "glowing", "in file order")
  t.same(material:getTechniqueByIndex(0.7), techniques[1], "the integer part of the index")
  t.eq(material:getTechniqueByIndex(5), nil, "no such index")
  t.eq(material:getTechniqueByName("none"), nil, "no such name")
  t.same(material:getTechnique(), techniques[1], "the first is current")
  t.same(material:setTechnique("glowing"), material, "returns self")
  t.same(material:getTechnique(), techniques[2], "current")
  local copy = material:clone()
  t.truthy(not rawequal(copy, material), "a new material")
  t.eq(copy:getTechnique():getName(), "glowing", "the same technique current")
  luarun.drain()
end)

t.case("missing and empty materials", function()
  t.eq(tv.Material:createWithFilename(folder .. "none.material"), nil, "a file that cannot be read")
  local empty = tv.Material:createWithFilename(folder .. "empty.material")
  local techniques = empty:getTechniques()
  t.eq(type(techniques), "table", "a table")
  t.eq(#techniques, 0, "empty")
  t.eq(empty:getTechnique(), nil, "nothing current")
  t.raises("tv.Material:createWithFilename has wrong number of arguments: 0, was expecting 1\n ",
           function() return tv.Material:createWithFilename() end)
  t.eq(tv.Material:createWithProperties(nil), nil, "no properties")
  luarun.drain()
end)

t.case("passes: program states, binding with and without the attribute flag", function()
  local technique = tv.Material:createWithFilename(folder .. "crate.material"):getTechnique()
  local passes = technique:getPasses()
  t.eq(#passes, 2, "two passes")
  t.same(technique:getPassByIndex(1), passes[2], "by index")
  local base = passes[1]
  t.eq(tolua.type(base:getGLProgramState()), "tv.GLProgramState", "the shader's state")
  t.eq(base:getGLProgramState():getUniformCount(), 1, "the value of the file")
  t.eq(passes[2]:getGLProgramState(), nil, "no shader, no state")
  t.same(base:bind(identity), base, "model-view only")
  t.same(base:bind(identity, false), base, "and the attribute flag")
  t.raises(errors.count("member", "tv.Pass:bind", 1, 1), function() return base:bind({}) end)
  t.raises(errors.count("member", "tv.Pass:bind", 0, 1), function() return base:bind() end)
  t.same(base:unbind(), base, "unbind")
  t.eq(type(base:getHash()), "number", "a hash")
  t.same(base:setVertexAttribBinding(nil), base, "only nil passes for the binding")
  t.raises("invalid arguments in function 'lua_tavik_Pass_setVertexAttribBinding'",
           function() return base:setVertexAttribBinding({}) end)
  t.eq(base:getVertexAttributeBinding(), nil, "none")
  luarun.drain()
end)

t.case("techniques and passes made in script", function()
  local state = tv.GLProgramState:getOrCreateWithGLProgramName("PositionColor")
  local material = tv.Material:createWithGLStateProgram(state)
  t.eq(material:getTechniqueCount(), 1, "one technique")
  t.same(material:getTechnique():getPassByIndex(0):getGLProgramState(), state, "with the state")
  local technique = tv.Technique:create(material)
  t.eq(technique:getPassCount(), 0, "no pass yet")
  local pass = tv.Pass:createWithGLProgramState(technique, state)
  t.same(technique:addPass(pass), technique, "returns self")
  t.same(technique:getPasses()[1], pass, "the pass")
  t.same(material:addTechnique(technique), material, "returns self")
  t.eq(material:getTechniqueCount(), 2, "two techniques")
  t.same(pass:getTopmost(nil), material, "the root of the pass's tree")
  t.same(pass:getTopmost(material), technique, "below the material")
  t.same(tv.RenderState:initialize(), tv.RenderState, "returns the class table")
  t.eq(tv.Technique:createWithGLProgramState(material, nil), nil, "no state, no technique")
  t.raises("tv.Technique:create has wrong number of arguments: 0, was expecting 1\n ",
           function() return tv.Technique:create() end)
  luarun.drain()
end)

t.case("polygon infos: counts of a new one, setQuad has no Lua form", function()
  local info = tv.PolygonInfo:new()
  t.eq(tolua.type(info), "tv.PolygonInfo", "made")
  t.eq(info:getVertCount(), 0, "no vertices")
  t.eq(info:getTriaglesCount(), 0, "no triangles")
  t.eq(info:getArea(), 0, "no area")
  t.eq(info.filename, "", "the hand-written fields reach the new record")
  t.raises(errors.invalid("lua_tavik_PolygonInfo_setQuad"), function() return info:setQuad({}) end)
  t.raises(errors.invalid("lua_tavik_PolygonInfo_setQuad"), function() return info:setQuad(nil) end)
  t.raises(errors.count("member", "tv.PolygonInfo:setQuad", 0, 1), function() return info:setQuad() end)
  t.raises(errors.count("member", "tv.PolygonInfo:setQuad", 2, 1), function() return info:setQuad(1, 2) end)
  t.raises(errors.count("member", "tv.PolygonInfo:PolygonInfo", 1, 0), function() return tv.PolygonInfo:new(1) end)
  t.eq(info.retain, nil, "no base: no tv.Ref methods")
  info = nil
  collectgarbage("collect")  -- the class's one collector frees the record (a leak shows otherwise)
end)

t.case("polygon infos: a record is destroyed once, however its collector is reached", function()
  local info = tv.PolygonInfo:new()
  local collect = info[".collector"]
  t.eq(type(collect), "function", "the hand-written collector")
  t.eq(select("#", collect(info)), 0, "returns nothing")
  t.raises("invalid 'cobj' in function 'lua_tavik_PolygonInfo_getArea'", function() return info:getArea() end)
  collect(info)  -- nothing left to destroy
  info = nil
  collectgarbage("collect")  -- nor when Lua collects the userdata
end)
