-- Every function of this family's classes, called on live objects with nothing and with nils for
-- its arguments: none may crash; each returns or raises a string.
local t = require "testing"
local sweep = require "sweep"
luarun.fixture("engine")

local rect = {x = 0, y = 0, width = 64, height = 32}
local vertex = "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }"
local fragment = "void main() { gl_FragColor = vec4(1.0); }"

-- Class name and a function that makes a live object of it.
local function objects()
  local program = tv.GLProgram:createWithByteArrays(vertex, fragment)
  local material = tv.Material:createWithFilename("fixtures/core/material/crate.material")
  local technique = material:getTechnique()
  return {
    {"Event", function() return tv.EventCustom:new("e") end},
    {"EventCustom", function() return tv.EventCustom:new("e") end},
    {"EventMouse", function() return tv.EventMouse:new(0) end},
    {"EventTouch", function() return tv.EventTouch:new() end},
    {"EventDispatcher", function() return tv.EventDispatcher:new() end},
    {"EventListener", function() return tv.EventListenerKeyboard:new() end},
    {"EventListenerAcceleration", function() return tv.EventListenerAcceleration:new() end},
    {"EventListenerFocus", function() return tv.EventListenerFocus:new() end},
    {"EventListenerKeyboard", function() return tv.EventListenerKeyboard:new() end},
    {"EventListenerMouse", function() return tv.EventListenerMouse:new() end},
    {"EventListenerTouchAllAtOnce", function() return tv.EventListenerTouchAllAtOnce:new() end},
    {"EventListenerTouchOneByOne", function() return tv.EventListenerTouchOneByOne:new() end},
    {"Component", function() return tv.Component:create() end},
    {"AsyncTaskPool", function() return tv.AsyncTaskPool:new() end},
    {"Scheduler", function() return tv.Scheduler:new() end},
    {"Touch", function() return tv.Touch:new() end},
    {"GLProgram", function() return tv.GLProgram:createWithByteArrays(vertex, fragment) end},
    {"GLProgramCache", function() return tv.GLProgramCache:new() end},
    {"GLProgramState", function() return tv.GLProgramState:create(program) end},
    {"GLView", function() return tv.GLViewImpl:createWithRect("v", rect) end},
    {"GLViewImpl", function() return tv.GLViewImpl:createWithRect("v", rect) end},
    {"Material", function() return tv.Material:createWithFilename("fixtures/core/material/crate.material") end},
    {"RenderState", function() return material:clone() end},
    {"Technique", function() return technique:clone() end},
    {"Pass", function() return technique:getPassByIndex(0):clone() end},
    {"PolygonInfo", function() return tv.PolygonInfo:new() end},
    {"FileUtils", function() return tv.FileUtils:getInstance() end},
  }
end

t.case("members with nothing and with nils", function()
  -- Each function is taken from its own class, so a base's binding meets a derived object.
  local calls = sweep.onObjects(t, tv, objects(), {skip = {}, functions = {hidden = "^[_.]"}, fromClass = true,
                                                    afterEach = function() end})
  t.truthy(calls > 5 * 150, "calls made: " .. calls)
  tv.FileUtils:destroyInstance()
  luarun.drain()
  collectgarbage()
end)
