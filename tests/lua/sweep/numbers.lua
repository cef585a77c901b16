-- Hostile numbers through the hand-written bindings that narrow a script's numbers themselves
-- (indices, capacities, lengths, counts, segments, handler kinds, locations, alignments, time
-- scales): every function of the table below gets every number in each of its numeric places.
-- Each call must return or raise a string; under the sanitizers no conversion may be undefined,
-- and what no script can mean (a negative count, one far beyond its data) is refused without
-- allocating for it.
-- Stays in the runner: a fixed table of known numbers over chosen calls, no generated values.
local t = require "testing"
local GL = require "gldefs"
luarun.fixture("engine")
luarun.fixture("gl")
luarun.fixture("network")
luarun.fixture("spine")
luarun.fixture("3d")

local nan, inf = 0 / 0, 1 / 0
local numbers = {nan, inf, -inf, -1, -2 ^ 31, 2 ^ 31 - 1, 2 ^ 31, 2 ^ 32 - 1, 2 ^ 50, 1e300, -1e300, 1e9, 0.5}

local function named(v)
  if v ~= v then return "nan" end
  return string.format("%.17g", v)
end

-- The process's peak resident memory in kB: a refused count allocates nothing, so the calls
-- below leave it far under the gigabytes a taken count would cost.
local function peakKB()
  local f = assert(io.open("/proc/self/status"))
  local text = f:read("*a")
  f:close()
  return tonumber(text:match("VmHWM:%s*(%d+)"))
end

local node = tv.Node:create()
node:retain()
local other = tv.Node:create()
other:retain()

-- Objects the rows call on.
local scene = tv.Scene:create()
tv.Director:getInstance():runWithScene(scene)
luarun.frames(1, 0)

local skeletonFile = os.tmpname()
do
  local f = assert(io.open(skeletonFile, "w"))
  f:write([[{"bones": [{"name": "root"}], "events": {"step": {}},
             "animations": {"walk": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1}]}},
                                     "events": [{"time": 0.5, "name": "step"}]}}}]])
  f:close()
end
local skeleton = sp.SkeletonAnimation:create(skeletonFile, "atlas")
scene:addChild(skeleton)
skeleton:setAnimation(0, "walk", true)

local heightMap = os.tmpname() .. ".png"
assert(luarun.scene3d.writeHeightMap(heightMap, 3, {0, 0, 0, 0, 255, 0, 0, 0, 0}))
local terrain = tv.Terrain:create({_heightMapSrc = heightMap})
terrain:retain()

local socket = tv.WebSocket:create("ws://127.0.0.1:1/")


local program = tv.GLProgram:createWithByteArrays(
  "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }",
  "uniform float u_value;\nvoid main() { gl_FragColor = vec4(u_value); }")
program:retain()

local texture = gl._createTexture()
gl._bindTexture(GL.TEXTURE_2D, texture)
local buffer = gl._createBuffer()
gl._bindBuffer(GL.ARRAY_BUFFER, buffer)

local function results(...) return select("#", ...), ... end

-- name, function of one number v; a row may check what it must refuse.
local rows = {
  {"TVArray index calls", function(v)
    local array = TVArray:createWithObject(node)
    local whole = v >= 0 and v < 1  -- 0 or a fraction of it: the first element
    t.eq(array:objectAtIndex(v), whole and node or nil, "objectAtIndex(" .. named(v) .. ")")
    array:insertObject(other, v)
    array:exchangeObjectAtIndex(v, 0)
    array:exchangeObjectAtIndex(0, v)
    array:replaceObjectAtIndex(v, other)
    array:removeObjectAtIndex(v)
    array:fastRemoveObjectAtIndex(v)
    array:removeAllObjects()
  end},
  {"TVArray:createWithCapacity", function(v)
    local array = TVArray:createWithCapacity(v)
    t.truthy(array:capacity() <= 2 ^ 20, "a capacity of " .. named(v) .. " reserves at most 2^20")
    array:addObject(node)
    t.eq(array:count(), 1, "and the array takes objects")
  end},
  {"TVString:createWithData", function(v)
    local s = TVString:createWithData("abc", v)
    local expected = (v >= 3 and 3) or (v >= 1 and math.floor(v)) or 0
    t.eq(s:length(), expected, "createWithData of " .. named(v))
  end},
  {"gl counts and sizes", function(v)
    local refused = v < 0 or v ~= v or v > 2 ^ 21
    t.eq(results(gl.readPixels(0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, v)), refused and 0 or 1,
         "readPixels with " .. named(v) .. " bytes")
    t.eq(results(gl._texSubImage2D(GL.TEXTURE_2D, 0, 0, 0, 1, 1, GL.RGBA, GL.UNSIGNED_BYTE, v)), refused and 0 or 1,
         "_texSubImage2D with " .. named(v) .. " bytes")
    gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 1, 1, 0, GL.RGBA, GL.UNSIGNED_BYTE, v, {})
    gl._texImage2D(GL.TEXTURE_2D, 0, GL.RGBA, v, v, 0, GL.RGBA, GL.UNSIGNED_BYTE, 4, {})
    gl.compressedTexImage2D(GL.TEXTURE_2D, 0, GL.RGBA, 1, 1, 0, 4, v, {})
    gl.bufferData(GL.ARRAY_BUFFER, v, {1, 2}, GL.STATIC_DRAW)
    gl.bufferSubData(GL.ARRAY_BUFFER, v, 1, {1})
    gl.bufferSubData(GL.ARRAY_BUFFER, 0, v, {1})
    gl.drawElements(GL.TRIANGLES, v, GL.UNSIGNED_SHORT, 3, {0, 1, 2})
    gl.drawElements(GL.TRIANGLES, 3, GL.UNSIGNED_SHORT, v, {0, 1, 2})
    gl.uniform1fv(0, 1, v, {1})
    gl.uniform2iv(0, v, 2, {1, 2})
    gl.uniformMatrix4fv(0, false, v, {})
    gl.vertexAttrib4fv(0, v, {1, 2, 3, 4})
    gl.getError()
  end},
  {"tv.DrawPrimitives segments", function(v)
    local c = {x = 32, y = 32}
    tv.DrawPrimitives.drawCircle(c, 10, 0, v, false)
    tv.DrawPrimitives.drawSolidCircle(c, 10, 0, v)
    tv.DrawPrimitives.drawQuadBezier(c, {x = 0, y = 0}, {x = 64, y = 0}, v)
    tv.DrawPrimitives.drawCubicBezier(c, {x = 0, y = 0}, {x = 64, y = 64}, {x = 64, y = 0}, v)
    tv.DrawPrimitives.drawCatmullRom({c, {x = 0, y = 0}, {x = 64, y = 64}}, v)
    tv.DrawPrimitives.drawCardinalSpline({c, {x = 0, y = 0}, {x = 64, y = 64}}, v, v)
  end},
  {"handler kinds", function(v)
    socket:registerScriptHandler(function() end, v)
    socket:unregisterScriptHandler(v)
    skeleton:registerSpineEventHandler(function() end, v)
    skeleton:unregisterSpineEventHandler(v)
  end},
  {"GLProgram:setUniformLocationF32", function(v)
    program:setUniformLocationF32(v, 1)
    program:setUniformLocationF32(v, 1, 2, 3, 4)
  end},
  {"tv.Label:createWithTTF", function(v)
    tv.Label:createWithTTF({fontFilePath = "fixtures/fonts/missing.ttf", fontSize = 12}, "a", v, v)
    tv.Label:createWithTTF("a", "fixtures/fonts/missing.ttf", 12, {width = 0, height = 0}, v, v)
  end},
  {"tv.Terrain", function(v)
    t.eq(type(terrain:getHeight(v, v)), "number", "getHeight(" .. named(v) .. ")")
    t.eq(type(terrain:getHeight({x = v, y = 0})), "number", "getHeight at x " .. named(v))
    tv.Terrain:create({_heightMapSrc = heightMap, _detailMapAmount = v})
  end},
  {"actions made of the number", function(v)
    local makers = {
      function() return tv.MoveTo:create(v, {x = 10, y = 10}) end,
      function() return tv.MoveBy:create(1, {x = v, y = 0}) end,
      function() return tv.JumpBy:create(1, {x = 10, y = 0}, v, 2) end,
      function() return tv.Speed:create(tv.RotateBy:create(1, 90), v) end,
      function() return tv.EaseIn:create(tv.MoveBy:create(1, {x = 10, y = 0}), v) end,
      function() return tv.EaseElasticOut:create(tv.MoveBy:create(1, {x = 10, y = 0}), v) end,
      function() return tv.ScaleTo:create(1, v) end,
    }
    for i, make in ipairs(makers) do
      local mover = tv.Node:create()
      scene:addChild(mover)
      local ok, action = pcall(make)
      if ok and action then mover:runAction(action) end
      luarun.frames(3, 0.25)
      local x, y, sx = mover:getPositionX(), mover:getPositionY(), mover:getScaleX()
      t.truthy(x == x and y == y and sx == sx and math.abs(x) < 1e30 and math.abs(sx) < 1e30,
               "action " .. i .. " of " .. named(v) .. " keeps the node on finite ground")
      mover:removeFromParent()
    end
  end},
  {"sp.SkeletonAnimation:setTimeScale", function(v)
    skeleton:setTimeScale(v)
    luarun.frames(2, 1 / 60)
    skeleton:setTimeScale(1)
  end},
}

t.case("every number in every place: each call returns or raises a string", function()
  local before = peakKB()
  for _, row in ipairs(rows) do
    for _, v in ipairs(numbers) do
      local ok, message = pcall(row[2], v)
      if not ok then
        t.eq(type(message), "string", row[1] .. " with " .. named(v) .. " raised a " .. type(message))
        error(row[1] .. " with " .. named(v) .. ": " .. message, 0)
      end
    end
  end
  local grown = peakKB() - before
  t.truthy(grown < 256 * 1024, "the peak memory grew by " .. grown .. " kB")
end)


program:release()
terrain:release()
node:release()
other:release()
os.remove(skeletonFile)
os.remove(heightMap)
