-- GL programs, the cache and program states as scripts see them (no GL context in the runner:
-- programs keep their sources and values).
local t = require "testing"
luarun.fixture("engine")

local errors = require "bindingerrors"

local vertex = "attribute vec4 a_position;\nvoid main() { gl_Position = TV_MVPMatrix * a_position; }"
local fragment = "uniform float u_x;\nvoid main() { gl_FragColor = vec4(u_x); }"

t.case("programs: overloads of the creators and initialisers", function()
  local program = tv.GLProgram:createWithByteArrays(vertex, fragment)
  t.eq(tolua.type(program), "tv.GLProgram", "two sources")
  t.eq(tolua.type(tv.GLProgram:createWithByteArrays(vertex, fragment, "A=1")), "tv.GLProgram", "with defines")
  t.raises("tv.GLProgram:createWithByteArrays has wrong number of arguments: 1, was expecting 2",
           function() return tv.GLProgram:createWithByteArrays(vertex) end)
  t.raises("tv.GLProgram:createWithFilenames has wrong number of arguments: 3, was expecting 2",
           function() return tv.GLProgram:createWithFilenames("a", "b", {}) end)
  t.eq(tv.GLProgram:createWithFilenames("none.vert", "none.frag"), nil, "unreadable files")
  local fresh = tv.GLProgram:new()
  t.eq(fresh:initWithByteArrays(vertex, fragment), true, "kept for a context")
  t.eq(fresh:initWithFilenames("none.vert", "none.frag"), false, "unreadable files")
  t.raises(errors.count("member", "tv.GLProgram:initWithFilenames", 1, 2), function() return fresh:initWithFilenames("one") end)
  t.eq(fresh:link(), false, "no context to link in")
  t.eq(fresh:getAttribLocation("a_position"), -1, "unknown before a link")
  t.same(fresh:setUniformsForBuiltins(), fresh, "without a matrix")
  t.same(fresh:setUniformsForBuiltins({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), fresh, "with one")
  t.raises(errors.count("member", "tv.GLProgram:setUniformsForBuiltins", 1, 0), function() return fresh:setUniformsForBuiltins({}) end)
  t.same(fresh:setUniformLocationI32(2, 5), fresh, "returns self")
  t.raises(errors.count("member", "tv.GLProgram:setUniformLocationWith1i", 1, 2), function() return fresh:setUniformLocationI32(1) end)
  t.eq(fresh.setUniformLocationWith1i, nil, "registered under its Lua name only")
  t.eq(type(fresh:getVertexShaderLog()), "string", "a log")
  luarun.drain()
end)

t.case("the cache: default programs by key, one userdata per program", function()
  local cache = tv.GLProgramCache:getInstance()
  t.same(tv.GLProgramCache:getInstance(), cache, "the same cache")
  local colour = cache:getGLProgram("PositionColor")
  t.eq(tolua.type(colour), "tv.GLProgram", "a default program")
  t.same(cache:getGLProgram("PositionColor"), colour, "the same userdata")
  t.eq(cache:getGLProgram("nope"), nil, "no such key")
  local mine = tv.GLProgram:createWithByteArrays(vertex, fragment)
  t.same(cache:addGLProgram(mine, "mine"), cache, "returns self")
  t.same(cache:getGLProgram("mine"), mine, "kept")
  t.same(cache:reloadDefaultGLPrograms(), cache, "reload")
  t.same(cache:getGLProgram("PositionColor"), colour, "reloaded in place")
  luarun.drain()
end)

t.case("states: a number selects the location, any other string the name", function()
  local state = tv.GLProgramState:create(tv.GLProgram:createWithByteArrays(vertex, fragment))
  t.eq(state:getUniformCount(), 0, "no values")
  state:setUniformFloat(3, 0.5)
  t.eq(state:getUniformCount(), 1, "by location")
  state:setUniformFloat("3", 0.7)
  t.eq(state:getUniformCount(), 1, "a numeric string is the same location")
  t.same(state:setUniformFloat("u_x", 0.5), state, "returns self")
  t.eq(state:getUniformCount(), 2, "by name")
  state:setUniformVec4("u_x", {x = 1, y = 2, z = 3, w = 4}):setUniformInt(4, 1)
  t.eq(state:getUniformCount(), 3, "a name keeps one value, whatever its kind")
  state:setUniformTexture("u_texture", 7)
  t.eq(state:getUniformCount(), 4, "a texture id under a name")
  t.raises(errors.count("member", "tv.GLProgramState:setUniformTexture", 2, 2),
           function() return state:setUniformTexture("u_texture", {}) end)
  for _, name in ipairs({"setUniformVec2v", "setUniformVec3v", "setUniformVec4v", "setUniformFloatv"}) do
    t.raises(errors.count("member", "tv.GLProgramState:" .. name, 3, 3), function() return state[name](state, 1, 1, nil) end)
  end
  t.raises(errors.count("member", "tv.GLProgramState:setUniformFloat", 1, 2), function() return state:setUniformFloat(1) end)
  t.same(state:applyAttributes(), state, "the flag defaults to true")
  t.raises(errors.count("member", "tv.GLProgramState:applyAttributes", 2, 0), function() return state:applyAttributes(true, 1) end)
  t.raises("invalid arguments in function 'lua_tavik_GLProgramState_applyAttributes'",
           function() return state:applyAttributes(1) end)
  t.same(state:apply({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}), state, "apply without a context")
  local copy = state:clone()
  t.eq(copy:getUniformCount(), 4, "a clone has the values")
  t.same(copy:getGLProgram(), state:getGLProgram(), "and the program")
  t.eq(state:getNodeBinding(), nil, "no node")
  local node = tv.Node:create()
  t.same(state:setNodeBinding(node):getNodeBinding(), node, "the node")
  luarun.drain()
end)

t.case("shared states, one per program", function()
  local first = tv.GLProgramState:getOrCreateWithGLProgramName("PositionColor")
  t.same(tv.GLProgramState:getOrCreateWithGLProgramName("PositionColor"), first, "shared")
  t.same(tv.GLProgramState:getOrCreateWithGLProgram(first:getGLProgram()), first, "by program")
  t.eq(tv.GLProgramState:getOrCreateWithGLProgramName("nope"), nil, "no such program")
  t.eq(tv.GLProgramState:getOrCreateWithShaders("none.vert", "none.frag", ""), nil, "no such files")
  t.eq(tv.GLProgramState:create(nil), nil, "no program")
  t.raises("tv.GLProgramState:getOrCreateWithShaders has wrong number of arguments: 2, was expecting 3\n ",
           function() return tv.GLProgramState:getOrCreateWithShaders("a", "b") end)
end)
