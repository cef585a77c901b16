-- The gl table in the monkey's pool (see monkey.lua): bursts of random gl calls (every function
-- of the table, hostile numbers, GL's enumerations, the names of GL objects the engine made and
-- of those the calls made, now and then an object of the pool in a numeric place) between frames,
-- from inside the handlers the monkey's steps call, and from the draw handlers of GL nodes in the
-- tree. The run has a current GL context (the gl fixture), so the engine's frames, uploads and
-- read-backs meet what the calls left.
local glcalls = require "glcalls"

local monkeygl = {fixtures = {"gl"}}

local function show(value)
  if type(value) == "table" then return "{" .. #value .. " numbers}" end
  if type(value) == "number" then return string.format("%.17g", value) end
  if type(value) == "string" then return string.format("%q", value) end
  if type(value) == "userdata" then return tolua.isnull(value) and "a dead object" or tolua.type(value) end
  return tostring(value)
end

-- run: random, say(text), pick() (an object of the pool), pickKind(luaType), handler(tag) (a
-- handler that takes nested steps and changes the tree). Gives the step (a burst of calls), its
-- weight among the monkey's steps and makers of nodes whose drawing calls gl.
function monkeygl.start(run)
  local random, say = run.random, run.say
  local call, names = glcalls.caller(random, {
    other = function() return run.pick() end,
    log = function(name, args, n)
      local shown = {}
      for i = 1, n do shown[i] = show(args[i]) end
      say("gl." .. name .. "(" .. table.concat(shown, ", ") .. ")")
    end,
  })
  local known = {}
  local function learn(name)
    if type(name) == "number" and name > 0 and not known[name] then
      known[name] = true
      names[#names + 1] = name
    end
  end

  -- The names of the engine's textures and programs behind objects of the pool.
  local sources = {
    {"tv.Texture2D", function(o) return o:getName() end},
    {"tv.GLProgram", function(o) return o:getProgram() end},
    {"tv.Sprite", function(o) return o:getTexture():getName() end},
    {"tv.Node", function(o) return o:getGLProgram():getProgram() end},
    {"tv.RenderTexture", function(o) return o:getSprite():getTexture():getName() end},
    {"tv.Label", function(o) return o:getGLProgramState():getGLProgram():getProgram() end},
  }
  local function harvest()
    local source = sources[random(#sources)]
    local object = run.pickKind(source[1])
    if object then
      local ok, name = pcall(source[2], object)
      if ok then learn(name) end
    end
  end

  local function burst(where)
    local n = ({1, 3, 10, 40})[random(4)]
    say(string.format("%d gl calls %s", n, where))
    harvest()
    for _ = 1, n do call() end
  end

  local makers = {
    function()
      local node = tv.GLNode:create()
      local h = run.handler("gl draw")
      node:registerScriptDrawHandler(function(...)
        burst("in a GL node's draw handler")
        return h(node, ...)
      end)
      return node
    end,
  }
  return {weight = 6, step = function() burst("") end, makers = makers}
end

return monkeygl
