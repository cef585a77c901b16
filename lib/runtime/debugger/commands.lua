-- The DBGp commands the debugger serves, its features and its breakpoints.
local util = require "debugger.util"
local dbgp = require "debugger.dbgp"
local context = require "debugger.context"
local introspection = require "debugger.introspection"

local M = {}

local errors, fail = dbgp.errors, dbgp.fail
local element, escape = util.element, util.xml_escape

---------------------------------------------------------------------------------------------------
-- Features
---------------------------------------------------------------------------------------------------

-- Features with their values; those with a parser can be changed by feature_set.
local function boolean_feature(value)
  if value == "0" or value == "1" then return value end
end

local function count_feature(value)
  local number = tonumber(value)
  if number and number >= 0 and number % 1 == 0 then return tostring(number) end
end

local feature_parsers = {
  max_children = function(value)
    local number = tonumber(value)
    if number and number >= 1 and number % 1 == 0 then return tostring(number) end
  end,
  max_data = count_feature,
  max_depth = count_feature,
  show_hidden = boolean_feature,
  notify_ok = boolean_feature,
  multiple_sessions = function(value) if value == "0" then return value end end,
  encoding = function(value) if value:upper() == "UTF-8" then return "UTF-8" end end,
  extended_properties = function(value) if value == "0" then return value end end,
}

function M.new_features()
  return {
    language_supports_threads = "0", language_name = "Lua", language_version = _VERSION,
    encoding = "UTF-8", protocol_version = "1", supports_async = "1", data_encoding = "base64",
    breakpoint_languages = "Lua", breakpoint_types = "line conditional",
    multiple_sessions = "0", max_children = "32", max_data = "1024", max_depth = "1",
    show_hidden = "0", notify_ok = "0", extended_properties = "0", resolved_breakpoints = "0",
    supports_postmortem = "0",
  }
end

---------------------------------------------------------------------------------------------------
-- Option helpers
---------------------------------------------------------------------------------------------------

local function required(options, letter, what)
  local value = options[letter]
  if value == nil or value == "" then
    fail(errors.invalid_options, "missing option -" .. letter .. " (" .. what .. ")")
  end
  return value
end

local function integer(options, letter, default, minimum)
  local text = options[letter]
  if text == nil then return default end
  local number = tonumber(text)
  if not number or number % 1 ~= 0 or number < (minimum or 0) then
    fail(errors.invalid_options, "invalid value '" .. text .. "' of option -" .. letter)
  end
  return number
end

local function data(options, what)
  local encoded = options["--"]
  if encoded == nil then fail(errors.invalid_options, "missing data (" .. what .. ")") end
  local text = util.b64decode(encoded)
  if not text then fail(errors.invalid_options, "data is not base64 (" .. what .. ")") end
  return text
end

local function stopped_context(session)
  if not session.ctx then fail(errors.not_available, "not available while the script runs") end
  return session.ctx
end

local function frame_depth(session, options)
  local ctx = stopped_context(session)
  local depth = tonumber(options.d or "0")
  if not depth or depth % 1 ~= 0 or not ctx:frame(depth) then
    fail(errors.stack_depth, "no stack frame at depth " .. tostring(options.d))
  end
  return ctx, depth
end

local function context_id(options)
  local id = tonumber(options.c or "0")
  if not context.names[id] then fail(errors.context, "no context " .. tostring(options.c)) end
  return id
end

-- The file URI of -f; without it, the file of the frame the script stopped in.
local function file_option(session, options)
  if options.f ~= nil and options.f ~= "" then return options.f end
  local frame = session.ctx and session.ctx:frame(0)
  if not frame then fail(errors.invalid_options, "missing option -f (file URI)") end
  return session.platform:uri_of(frame.info.source)
end

local function property_options(session, options)
  local features = session.features
  return { depth = tonumber(features.max_depth), max_children = tonumber(features.max_children),
           max_data = integer(options, "m", tonumber(features.max_data)), refs = session.refs }
end

---------------------------------------------------------------------------------------------------
-- Breakpoints
---------------------------------------------------------------------------------------------------

local hit_conditions = { [">="] = true, ["=="] = true, ["%"] = true }

function M.new_breakpoints()
  return { by_id = {}, lines = {}, count = 0 }
end

local function index_breakpoint(store, bp)
  local set = store.lines[bp.lineno]
  if not set then set = {} store.lines[bp.lineno] = set end
  set[bp] = true
end

local function unindex_breakpoint(store, bp)
  local set = store.lines[bp.lineno]
  if set then
    set[bp] = nil
    if next(set) == nil then store.lines[bp.lineno] = nil end
  end
end

local function remove_breakpoint(store, bp)
  unindex_breakpoint(store, bp)
  store.by_id[bp.id] = nil
end

local function breakpoint_element(bp)
  local body = bp.expression and element("expression", nil, escape(bp.expression))
  return element("breakpoint", {
    id = bp.id, type = bp.type, state = bp.state, filename = bp.filename, lineno = bp.lineno,
    hit_count = bp.hit_count, hit_value = bp.hit_value, hit_condition = bp.hit_condition,
    temporary = bp.temporary and "1" or "0",
  }, body)
end

local function breakpoint_of(session, options)
  local id = tonumber(required(options, "d", "breakpoint id"))
  local bp = id and session.breakpoints.by_id[id]
  if not bp then fail(errors.no_such_breakpoint, "no breakpoint " .. options.d) end
  return bp
end

local function check_state(state)
  if state ~= "enabled" and state ~= "disabled" then
    fail(errors.breakpoint_state, "invalid breakpoint state '" .. tostring(state) .. "'")
  end
  return state
end

local function check_hit(options, bp)
  if options.h then bp.hit_value = integer(options, "h", 0) end
  if options.o then
    if not hit_conditions[options.o] then
      fail(errors.invalid_options, "invalid hit condition '" .. options.o .. "'")
    end
    bp.hit_condition = options.o
  end
end

-- Whether one of the breakpoints in `candidates` (the set of a line) stops the script in the
-- chunk with breakpoint key `key`. condition(expression) -> ok, value evaluates in the frame.
-- Counts hits and drops temporary breakpoints that stopped.
function M.breakpoint_hit(session, candidates, key, condition)
  local stop = false
  for bp in pairs(candidates) do
    if bp.state == "enabled" and bp.key == key then
      local taken = true
      if bp.expression then
        local ok, value = condition(bp.expression)
        taken = ok and value and true or false
      end
      if taken then
        bp.hit_count = bp.hit_count + 1
        local goal, rule = bp.hit_value, bp.hit_condition or ">="
        local hit = goal == nil or goal == 0
          or (rule == ">=" and bp.hit_count >= goal)
          or (rule == "==" and bp.hit_count == goal)
          or (rule == "%" and bp.hit_count % goal == 0)
        if hit then
          stop = true
          if bp.temporary then remove_breakpoint(session.breakpoints, bp) end
        end
      end
    end
  end
  return stop
end

---------------------------------------------------------------------------------------------------
-- Handlers: handler(session, options, command, transaction_id); a handler that resumes the
-- script returns true.
---------------------------------------------------------------------------------------------------

local H = {}
M.handlers = H

function H.status(s, _, command, id)
  s:respond(command, id, { status = s.state, reason = "ok" })
end

function H.feature_get(s, o, command, id)
  local name = required(o, "n", "feature name")
  local value = s.features[name]
  local supported = value ~= nil or H[name] ~= nil
  s:respond(command, id, { feature_name = name, supported = supported and "1" or "0" },
            value and escape(value))
end

function H.feature_set(s, o, command, id)
  local name = required(o, "n", "feature name")
  local parser = feature_parsers[name]
  local value = parser and parser(o.v or "")
  if value then s.features[name] = value end
  s:respond(command, id, { feature = name, success = value and "1" or "0" })
end

local function stream_command(s, o, command, id)
  local mode = integer(o, "c", nil)
  if mode == nil or mode > 2 then fail(errors.invalid_options, "option -c must be 0, 1 or 2") end
  s:set_stream(command, mode)
  s:respond(command, id, { success = "1" })
end
H.stdout, H.stderr = stream_command, stream_command

function H.typemap_get(s, _, command, id)
  s:respond(command, id, { ["xmlns:xsi"] = "http://www.w3.org/2001/XMLSchema-instance",
                           ["xmlns:xsd"] = "http://www.w3.org/2001/XMLSchema" },
            introspection.typemap())
end

function H.breakpoint_set(s, o, command, id)
  local kind = required(o, "t", "breakpoint type")
  if kind ~= "line" and kind ~= "conditional" then
    fail(errors.breakpoint_type, "breakpoint type '" .. kind .. "' is not supported")
  end
  local filename = file_option(s, o)
  local lineno = integer(o, "n", nil, 1)
  if not lineno then fail(errors.invalid_options, "missing option -n (line number)") end
  local bp = { type = kind, state = check_state(o.s or "enabled"), filename = filename,
               key = s.platform:canonical(filename), lineno = lineno, hit_count = 0,
               temporary = o.r == "1" }
  check_hit(o, bp)
  if o["--"] then
    bp.expression = data(o, "condition")
    if not loadstring("return " .. bp.expression) then
      fail(errors.invalid_expression, "invalid condition: " .. bp.expression)
    end
  elseif kind == "conditional" then
    fail(errors.invalid_expression, "a conditional breakpoint needs a condition")
  end
  local store = s.breakpoints
  store.count = store.count + 1
  bp.id = store.count
  store.by_id[bp.id] = bp
  index_breakpoint(store, bp)
  s:respond(command, id, { id = bp.id, state = bp.state })
end

function H.breakpoint_get(s, o, command, id)
  s:respond(command, id, nil, breakpoint_element(breakpoint_of(s, o)))
end

function H.breakpoint_update(s, o, command, id)
  local bp = breakpoint_of(s, o)
  local state = o.s and check_state(o.s)
  local lineno = integer(o, "n", nil, 1)
  check_hit(o, bp)
  if state then bp.state = state end
  if lineno then
    unindex_breakpoint(s.breakpoints, bp)
    bp.lineno = lineno
    index_breakpoint(s.breakpoints, bp)
  end
  s:respond(command, id)
end

function H.breakpoint_remove(s, o, command, id)
  local bp = breakpoint_of(s, o)
  remove_breakpoint(s.breakpoints, bp)
  s:respond(command, id)
end

function H.breakpoint_list(s, _, command, id)
  local ids = {}
  for bp_id in pairs(s.breakpoints.by_id) do ids[#ids + 1] = bp_id end
  table.sort(ids)
  local body = {}
  for _, bp_id in ipairs(ids) do body[#body + 1] = breakpoint_element(s.breakpoints.by_id[bp_id]) end
  s:respond(command, id, nil, table.concat(body))
end

local function continuation(kind)
  return function(s, _, command, id)
    if s.state ~= "starting" and s.state ~= "break" then
      fail(errors.not_available, command .. " is not available while the script runs")
    end
    s:resume(kind, command, id)
    return true
  end
end
H.run = continuation("run")
H.step_into = continuation("into")
H.step_over = continuation("over")
H.step_out = continuation("out")

H["break"] = function(s, _, command, id)
  local running = s.state == "running"
  if running then s.break_requested = true end
  s:respond(command, id, { success = running and "1" or "0" })
end

function H.stop(s, _, command, id)
  s:stop(command, id)
  return true
end

function H.detach(s, _, command, id)
  s:detach(command, id)
  return true
end

function H.stack_depth(s, _, command, id)
  s:respond(command, id, { depth = #stopped_context(s).frames })
end

local function stack_element(s, frame, level)
  local info = frame.info
  local uri = s.platform:uri_of(info.source)
  local where = info.name or (info.what == "main" and "main chunk")
                or ("function at line " .. info.linedefined)
  return element("stack", { level = level, type = uri:match("^file:") and "file" or "eval",
                            filename = uri, lineno = info.currentline, where = where })
end

function H.stack_get(s, o, command, id)
  local ctx = stopped_context(s)
  local body = {}
  if o.d then
    local _, depth = frame_depth(s, o)
    body[1] = stack_element(s, ctx:frame(depth), depth)
  else
    for level, frame in ipairs(ctx.frames) do body[#body + 1] = stack_element(s, frame, level - 1) end
  end
  s:respond(command, id, nil, table.concat(body))
end

function H.context_names(s, _, command, id)
  local body = {}
  for cid = 0, 2 do body[#body + 1] = element("context", { name = context.names[cid], id = cid }) end
  s:respond(command, id, nil, table.concat(body))
end

function H.context_get(s, o, command, id)
  local ctx, depth = frame_depth(s, o)
  local cid = context_id(o)
  local options = property_options(s, o)
  local body = {}
  for _, variable in ipairs(ctx:variables(depth, cid)) do
    body[#body + 1] = introspection.property(variable.value, variable.name, variable.fullname,
                                             options)
  end
  s:respond(command, id, { context = cid }, table.concat(body))
end

-- The value of the property that -n names, in the frame and context of -d and -c.
local function property_value(s, o)
  local ctx, depth = frame_depth(s, o)
  local cid = context_id(o)
  local name = required(o, "n", "property name")
  local chunk = loadstring("return " .. name, "=(property)")
  if not chunk then fail(errors.property, "cannot get property " .. name) end
  setfenv(chunk, ctx:environment(depth, cid, s.refs))
  local ok, value = pcall(chunk)
  if not ok then fail(errors.property, "cannot get property " .. name .. ": " .. tostring(value)) end
  return value, name
end

function H.property_get(s, o, command, id)
  local value, name = property_value(s, o)
  local options = property_options(s, o)
  local page = integer(o, "p", 0)
  s:respond(command, id, nil, introspection.property(value, name, introspection.root_fullname(name),
                                                     options, options.depth, page))
end

function H.property_value(s, o, command, id)
  local value = property_value(s, o)
  local text = introspection.value_text(value)
  local size = #text
  local max_data = integer(o, "m", tonumber(s.features.max_data))
  if max_data > 0 and size > max_data then text = text:sub(1, max_data) end
  s:respond(command, id, { size = size, encoding = "base64" }, util.b64encode(text))
end

function H.property_set(s, o, command, id)
  local ctx, depth = frame_depth(s, o)
  local cid = context_id(o)
  local name = required(o, "n", "property name")
  local text = data(o, "value")
  local ok, value = true, text
  if o.t ~= "string" then
    local chunk, err = loadstring("return " .. text, "=(value)")
    if chunk then
      setfenv(chunk, ctx:environment(depth, cid, s.refs))
      ok, value = pcall(chunk)
    else
      ok, value = false, err
    end
  end
  if ok then ok = ctx:assign(depth, cid, s.refs, name, value) end
  s:respond(command, id, { success = ok and "1" or "0" })
end

local function pack(...)
  return { n = select("#", ...), ... }
end

function H.eval(s, o, command, id)
  local ctx, depth = frame_depth(s, o)
  local code = data(o, "expression")
  local results = pack(ctx:evaluate(depth, context.LOCALS, s.refs, code))
  if not results[1] then fail(errors.evaluation, tostring(results[2])) end
  local body
  if results.n > 1 then
    local options = property_options(s, o)
    body = introspection.property(results[2], code, introspection.root_fullname(code), options,
                                  options.depth, integer(o, "p", 0))
  end
  s:respond(command, id, { success = "1" }, body)
end
H.expr, H.exec = H.eval, H.eval

function H.source(s, o, command, id)
  local uri = file_option(s, o)
  local text, err = s.platform:read_source(uri)
  if not text then fail(errors.cannot_open_file, "cannot open " .. uri .. ": " .. tostring(err)) end
  local first, last = integer(o, "b", 1, 1), integer(o, "e", nil, 1)
  if first > 1 or last then
    local lines, number = {}, 0
    for line in (text .. "\n"):gmatch("([^\n]*)\n") do
      number = number + 1
      if number >= first and (not last or number <= last) then lines[#lines + 1] = line end
    end
    text = table.concat(lines, "\n")
  end
  s:respond(command, id, { success = "1", encoding = "base64" }, util.b64encode(text))
end

return M
