-- A stopped script's stack: its visible frames, their locals, upvalues and globals, and the
-- environment in which expressions see a frame's variables.
local util = require "debugger.util"

local M = {}

local getinfo, getlocal, setlocal = debug.getinfo, debug.getlocal, debug.setlocal
local getupvalue, setupvalue = debug.getupvalue, debug.setupvalue
local stack_height = util.stack_height

M.LOCALS, M.UPVALUES, M.GLOBALS = 0, 1, 2
M.names = { [0] = "Local", [1] = "Upvalue", [2] = "Global" }

local Context = {}
Context.__index = Context

-- Captures the frames from the one at height `top` down to the bottom of the running thread,
-- leaving out C functions, tail-call marks and the frames of the chunk `hidden_source` (the
-- debugger's own). thread: the running coroutine, nil for the main thread. only_top: stop after
-- the first frame kept.
function M.capture(thread, top, hidden_source, only_top)
  local self = setmetatable({ thread = thread, frames = {} }, Context)
  local seen = stack_height()
  for height = top, 0, -1 do
    local info = getinfo(seen - height, "nSlf")
    if info and (info.what == "Lua" or info.what == "main") and info.source ~= hidden_source then
      self.frames[#self.frames + 1] = { height = height, info = info, func = info.func }
      if only_top then break end
    end
  end
  return self
end

function Context:frame(depth)
  return self.frames[(depth or 0) + 1]
end

-- Slot and value of the visible local `name` in the frame at `height` (the last slot of that
-- name wins: it shadows the earlier ones).
local function find_local(height, name)
  local level = stack_height() - height
  local slot, value
  local i = 1
  while true do
    local local_name, local_value = getlocal(level, i)
    if not local_name then break end
    if local_name == name then slot, value = i, local_value end
    i = i + 1
  end
  return slot, value
end

local function set_local(height, slot, value)
  setlocal(stack_height() - height, slot, value)
end

local function find_upvalue(func, name)
  local i = 1
  while true do
    local upvalue_name, value = getupvalue(func, i)
    if not upvalue_name then return nil end
    if upvalue_name == name then return i, value end
    i = i + 1
  end
end

-- The frame's variables of one context, in order: { name =, value =, fullname = }.
function Context:variables(depth, context_id)
  local frame = self:frame(depth)
  local list = {}
  if context_id == M.LOCALS then
    local level = stack_height() - frame.height
    local index = {}
    local i = 1
    while true do
      local name, value = getlocal(level, i)
      if not name then break end
      if name:sub(1, 1) ~= "(" then                               -- "(*temporary)" and the like
        if index[name] then
          list[index[name]].value = value
        else
          list[#list + 1] = { name = name, value = value, fullname = name }
          index[name] = #list
        end
      end
      i = i + 1
    end
  elseif context_id == M.UPVALUES then
    local i = 1
    while true do
      local name, value = getupvalue(frame.func, i)
      if not name then break end
      list[#list + 1] = { name = name, value = value, fullname = name }
      i = i + 1
    end
  else
    local globals = getfenv(frame.func)
    for _, key in ipairs(util.sorted_keys(globals)) do
      if type(key) == "string" then
        local fullname = util.is_identifier(key) and key or "__dbgp__.G[" .. util.quote(key) .. "]"
        list[#list + 1] = { name = key, value = rawget(globals, key), fullname = fullname }
      end
    end
  end
  return list
end

-- The environment of expressions evaluated in a frame: names resolve to the frame's locals, then
-- its function's upvalues, then its globals (from context_id on: 1 skips the locals, 2 sees only
-- the globals); assignments go to the same place. `__dbgp__` holds the debugger's helpers.
function Context:environment(depth, context_id, refs)
  local frame = self:frame(depth)
  local height, func = frame.height, frame.func
  local globals = getfenv(func)
  local helpers = { ref = refs.ids, mt = debug.getmetatable, G = globals }
  context_id = context_id or M.LOCALS
  local meta = {}
  function meta.__index(_, name)
    if name == "__dbgp__" then return helpers end
    if context_id <= M.LOCALS then
      local slot, value = find_local(height, name)
      if slot then return value end
    end
    if context_id <= M.UPVALUES then
      local slot, value = find_upvalue(func, name)
      if slot then return value end
    end
    return globals[name]
  end
  function meta.__newindex(_, name, value)
    if context_id <= M.LOCALS then
      local slot = find_local(height, name)
      if slot then set_local(height, slot, value) return end
    end
    if context_id <= M.UPVALUES then
      local slot = find_upvalue(func, name)
      if slot then setupvalue(func, slot, value) return end
    end
    globals[name] = value
  end
  return setmetatable({}, meta)
end

-- Compiles an expression (or, failing that, a statement) to run in a frame's environment.
-- Returns the function, or nil and the compiler's message.
function Context:compile(depth, context_id, refs, code)
  local chunk, err = loadstring("return " .. code, "=(eval)")
  if not chunk then
    -- Not an expression: a statement then; when it is neither, the expression's message is
    -- the one that makes sense to the user.
    chunk = loadstring(code, "=(eval)")
    if not chunk then return nil, err end
  end
  return setfenv(chunk, self:environment(depth, context_id, refs))
end

-- Evaluates code in a frame: true and its results, or false and the message.
function Context:evaluate(depth, context_id, refs, code)
  local chunk, err = self:compile(depth, context_id, refs, code)
  if not chunk then return false, err end
  return pcall(chunk)
end

-- Assigns value to the variable or field that `fullname` names in a frame: true, or false and
-- the message.
function Context:assign(depth, context_id, refs, fullname, value)
  local chunk, err = loadstring(fullname .. " = ...", "=(assign)")
  if not chunk then return false, err end
  setfenv(chunk, self:environment(depth, context_id, refs))
  return pcall(chunk, value)
end

return M
