-- The debugger's start function and its session: connect out to the IDE, serve its commands, and
-- stop the script where it asks through the debug hook of every thread the script runs in.
local util = require "debugger.util"
local dbgp = require "debugger.dbgp"
local platform = require "debugger.platform"
local context = require "debugger.context"
local commands = require "debugger.commands"
local introspection = require "debugger.introspection"

local VERSION = "1.0"
local DEFAULT_HOST, DEFAULT_PORT, DEFAULT_KEY = "127.0.0.1", 10000, "luaidekey"
local DEFAULT_TRANSPORT = "debugger.transport.luasocket"
local CONNECT_ATTEMPTS, RETRY_DELAY = 4, 0.5
local POLL_INTERVAL = 1000               -- line events between two looks for IDE commands
local HOOK_MASK = "crl"
local STOPPED = "debugger: the IDE stopped the script"

-- Frames of this chunk belong to the debugger, not to the script: the hook and the stack skip them.
local OWN_SOURCE = debug.getinfo(1, "S").source

local getinfo, sethook, gethook = debug.getinfo, debug.sethook, debug.gethook
local running = coroutine.running
local stack_height = util.stack_height

local current                             -- the session that is connected, if any

local Session = {}
Session.__index = Session

---------------------------------------------------------------------------------------------------
-- Talking to the IDE
---------------------------------------------------------------------------------------------------

function Session:send(xml)
  if not self.connection then return false end
  if not self.connection:send(dbgp.frame(xml)) then
    self:shutdown()
    return false
  end
  return true
end

function Session:respond(command, id, attributes, body)
  return self:send(dbgp.response(command, id, attributes, body))
end

-- Runs one command line; true when the command resumes the script.
function Session:dispatch(line)
  local command, options = dbgp.parse(line)
  if not command then
    self:send(dbgp.error_response(line:match("^%s*(%S*)"), line:match("%-i%s+(%S+)"),
                                  dbgp.errors.parse, options))
    return false
  end
  local id = options.i
  local handler = commands.handlers[command]
  if not handler then
    self:send(dbgp.error_response(command, id, dbgp.errors.unimplemented,
                                  "unknown command " .. command))
    return false
  end
  local ok, result = pcall(handler, self, options, command, id)
  if ok then return result == true end
  if type(result) == "table" and result.dbgp_code then
    self:send(dbgp.error_response(command, id, result.dbgp_code, result.message))
  else
    self:send(dbgp.error_response(command, id, dbgp.errors.internal, tostring(result)))
  end
  return false
end

-- Serves commands until one resumes the script or the IDE goes away.
function Session:serve()
  while self.connection do
    local line, err = self.reader:read(nil)
    if line then
      if self:dispatch(line) then return end
    elseif err ~= "timeout" then
      self:shutdown()
    end
  end
end

-- Serves the commands that have arrived while the script runs (break, breakpoints, status...).
function Session:poll()
  while self.connection do
    local line, err = self.reader:read(0)
    if not line then
      if err ~= "timeout" then self:shutdown() end
      return
    end
    self:dispatch(line)
  end
end

function Session:stream(kind, text)
  self:send(util.element("stream", { xmlns = dbgp.XMLNS, type = kind, encoding = "base64" },
                         util.b64encode(text)))
end

---------------------------------------------------------------------------------------------------
-- Output copied to the IDE ("stdout"): print and io.write of the script's globals
---------------------------------------------------------------------------------------------------

function Session:restore_streams()
  local saved = self.saved_stdout
  if not saved then return end
  if saved.globals.print == saved.print_wrapper then saved.globals.print = saved.print end
  if saved.io.write == saved.write_wrapper then saved.io.write = saved.write end
  self.saved_stdout = nil
end

function Session:set_stream(kind, mode)
  self.streams[kind] = mode
  if kind ~= "stdout" then return end            -- stderr has no Lua function to catch
  if mode == 0 then self:restore_streams() return end
  if self.saved_stdout then return end
  local session, globals = self, self.globals
  local io_table = globals.io or io
  local saved = { globals = globals, print = globals.print, io = io_table, write = io_table.write }
  function saved.print_wrapper(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    session:stream("stdout", table.concat(parts, "\t") .. "\n")
    if session.streams.stdout == 1 then return saved.print(...) end
  end
  function saved.write_wrapper(...)
    local parts = {}
    for i = 1, select("#", ...) do
      local value = select(i, ...)
      if type(value) == "number" then
        parts[i] = string.format("%.14g", value)
      elseif type(value) == "string" then
        parts[i] = value
      else
        error(string.format("bad argument #%d to 'write' (string expected, got %s)", i,
                            type(value)), 2)
      end
    end
    session:stream("stdout", table.concat(parts))
    if session.streams.stdout == 1 then return saved.write(...) end
    return io_table.output()
  end
  globals.print, io_table.write = saved.print_wrapper, saved.write_wrapper
  self.saved_stdout = saved
end

---------------------------------------------------------------------------------------------------
-- Running, stopping, ending
---------------------------------------------------------------------------------------------------

-- A continuation command: the script runs until the next stop, which answers `command`.
function Session:resume(kind, command, id)
  self.pending = { command = command, id = id }
  local frame = self.ctx and self.ctx:frame(0)
  if kind == "run" then
    self.step = nil
  elseif kind == "into" or not frame then
    self.step = { kind = "into" }
  else
    self.step = { kind = kind, thread = self.ctx.thread, height = frame.height }
  end
  self.state = "running"
end

-- Stops the script in the frame at height `top` of the running thread and serves the IDE.
function Session:suspend(thread, top)
  self.busy = true
  self.step, self.break_requested = nil, false
  self.ctx = context.capture(thread, top, OWN_SOURCE)
  self.state = "break"
  local pending, frame = self.pending, self.ctx:frame(0)
  self.pending = nil
  if pending then
    local message = frame and util.element("message", {
      filename = self.platform:uri_of(frame.info.source), lineno = frame.info.currentline })
    self:respond(pending.command, pending.id, { status = "break", reason = "ok" }, message)
  end
  local ok = pcall(self.serve, self)
  if not ok then self:shutdown() end
  self.ctx = nil
  self.busy = false
end

function Session:stop(command, id)
  self:respond(command, id, { status = "stopped", reason = "ok" })
  self.stop_requested = true
  self:shutdown()
end

function Session:detach(command, id)
  self:respond(command, id, { status = "stopping", reason = "ok" })
  self:shutdown()
end

-- Ends the session without a word to the IDE; the script runs on undebugged.
function Session:shutdown()
  local connection = self.connection
  self.connection = nil
  if connection then pcall(connection.close, connection) end
  self.state = "stopped"
  self.step, self.pending, self.break_requested = nil, nil, false
  self:restore_streams()
  if current == self then current = nil end
  if gethook() == self.hook then sethook() end   -- other threads drop the hook when it next runs
end

-- Ends the session: the command that let the script run is answered with "stopping".
function Session:close()
  local pending = self.pending
  if self.connection and pending then
    self.pending = nil
    self:respond(pending.command, pending.id, { status = "stopping", reason = "ok" })
  end
  self:shutdown()
end

function Session:is_connected()
  return self.connection ~= nil
end

---------------------------------------------------------------------------------------------------
-- The hook
---------------------------------------------------------------------------------------------------

local function make_hook(session)
  local countdown = POLL_INTERVAL
  return function(event, line)
    if session.busy then return end
    if not session.connection then
      sethook()
      return
    end
    if event == "line" then
      countdown = countdown - 1
      if countdown <= 0 then
        countdown = POLL_INTERVAL
        session.busy = true
        session:poll()
        session.busy = false
        if session.stop_requested then
          session.stop_requested = false
          error(STOPPED, 0)
        end
        if not session.connection then return end
      end
      local step, candidates = session.step, session.breakpoints.lines[line]
      if not (step or candidates or session.break_requested) then return end
      local source = getinfo(2, "S").source
      if source == OWN_SOURCE then return end
      local thread = running()
      local top = stack_height() - 2                  -- this hook is level 1, the script level 2
      local stop = session.break_requested
      if not stop and step then
        if step.kind == "into" then
          stop = true
        elseif thread == step.thread then
          stop = top < step.height or (step.kind == "over" and top == step.height)
        else                                           -- stepped thread yielded or ended
          stop = step.thread ~= nil and coroutine.status(step.thread) ~= "normal"
        end
      end
      if candidates then
        local key = session.platform:key_of(source)
        session.busy = true
        local ok, hit = pcall(commands.breakpoint_hit, session, candidates, key, function(expression)
          local ctx = context.capture(thread, top, OWN_SOURCE, true)
          return ctx:evaluate(0, context.LOCALS, session.refs, expression)
        end)
        session.busy = false
        stop = stop or (ok and hit)
      end
      if stop then
        session:suspend(thread, top)
        if session.stop_requested then
          session.stop_requested = false
          error(STOPPED, 0)
        end
      end
    elseif event == "return" then
      -- A stepped frame that returns into C (a callback of table.sort, of the host...) has no
      -- caller line to stop at: the step continues in the nearest script frame below the C
      -- function, or stops at the next line that runs anywhere when there is none.
      local step = session.step
      if step and step.kind ~= "into" and step.thread == running() then
        local seen = stack_height()
        if seen - 2 <= step.height then
          local level = 3
          local info = getinfo(level, "S")
          if not info or info.what == "C" or info.source == OWN_SOURCE then
            while info and (info.what == "C" or info.what == "tail" or info.source == OWN_SOURCE) do
              level = level + 1
              info = getinfo(level, "S")
            end
            if info then
              session.step = { kind = "over", thread = step.thread, height = seen - level }
            else
              session.step = { kind = "into" }
            end
          end
        end
      end
    end
  end
end

---------------------------------------------------------------------------------------------------
-- Coroutines: each one the script creates or resumes runs under the hook too
---------------------------------------------------------------------------------------------------

local coroutines_wrapped = false

local function hook_thread(co)
  local session = current
  if session and session.connection and gethook(co) ~= session.hook then
    sethook(co, session.hook, HOOK_MASK)
  end
end

local function is_lua_function(f)
  return type(f) == "function" and getinfo(f, "S").what ~= "C"
end

local function wrap_coroutines()
  if coroutines_wrapped then return end
  coroutines_wrapped = true
  local lib = coroutine
  local create, wrap, resume = lib.create, lib.wrap, lib.resume
  function lib.create(f)
    if not is_lua_function(f) then error("bad argument #1 to 'create' (Lua function expected)", 2) end
    local co = create(f)
    hook_thread(co)
    return co
  end
  function lib.wrap(f)
    if not is_lua_function(f) then error("bad argument #1 to 'wrap' (Lua function expected)", 2) end
    return wrap(function(...)
      local session = current
      if session and session.connection then sethook(session.hook, HOOK_MASK) end
      return f(...)
    end)
  end
  function lib.resume(co, ...)
    if type(co) ~= "thread" then error("bad argument #1 to 'resume' (coroutine expected)", 2) end
    hook_thread(co)
    return resume(co, ...)
  end
end

---------------------------------------------------------------------------------------------------
-- The start function
---------------------------------------------------------------------------------------------------

-- An argument, else the environment variable, else nil (an empty text counts as missing).
local function setting(value, variable)
  if value == nil or value == "" then
    value = os.getenv(variable)
    if value == "" then value = nil end
  end
  return value
end

local function start(host, port, idekey, transport_name, platform_name, workdir, search_paths)
  host = setting(host, "DBGP_IDEHOST") or DEFAULT_HOST
  local port_text = setting(port, "DBGP_IDEPORT") or DEFAULT_PORT
  port = tonumber(port_text)
  if not port or port < 1 or port > 65535 or port % 1 ~= 0 then
    error("debugger: invalid IDE port '" .. tostring(port_text) .. "'", 2)
  end
  idekey = tostring(setting(idekey, "DBGP_IDEKEY") or DEFAULT_KEY)
  transport_name = setting(transport_name, "DBGP_TRANSPORT") or DEFAULT_TRANSPORT
  platform_name = setting(platform_name, "DBGP_PLATFORM") or platform.guess()
  if platform_name ~= "unix" and platform_name ~= "win" then
    error("debugger: unknown platform '" .. tostring(platform_name) .. "' (unix or win)", 2)
  end
  workdir = setting(workdir, "DBGP_WORKINGDIR") or platform.guess_workdir(platform_name)

  if current then current:close() end             -- a new start replaces the running session

  local transport = require(transport_name)
  local connection, err
  for attempt = 1, CONNECT_ATTEMPTS do
    connection, err = transport.connect(host, port)
    if connection then break end
    if attempt < CONNECT_ATTEMPTS then transport.sleep(RETRY_DELAY) end
  end
  if not connection then
    error(string.format("debugger: cannot connect to the IDE at %s:%d (%s)", host, port,
                        tostring(err)), 2)
  end

  local thread = running()
  local thread_name = thread and (tostring(thread):match("0x%x+") or tostring(thread)) or "main"
  local session = setmetatable({
    connection = connection, reader = dbgp.reader(connection),
    platform = platform.new(platform_name, workdir, search_paths),
    features = commands.new_features(), breakpoints = commands.new_breakpoints(),
    refs = introspection.new_refs(), streams = { stdout = 0, stderr = 0 },
    state = "starting", busy = true, idekey = idekey, host = host, port = port,
    id = os.time() .. "_" .. thread_name, globals = getfenv(0),
  }, Session)
  session.hook = make_hook(session)
  current = session
  wrap_coroutines()

  -- Until the first run or step the IDE sees the frames of the code that started the debugger.
  session.ctx = context.capture(thread, stack_height() - 2, OWN_SOURCE)
  local top = session.ctx:frame(0)
  session:send(util.element("init", {
    xmlns = dbgp.XMLNS, appid = session.id, idekey = idekey, session = session.id,
    thread = thread_name, parent = "", language = "Lua", protocol_version = "1.0",
    fileuri = top and session.platform:uri_of(top.info.source) or "dbgp://unknown",
  }, util.element("engine", { version = VERSION }, "Lua DBGp client")))

  local ok = pcall(session.serve, session)
  if not ok then session:shutdown() end
  session.ctx = nil
  session.busy = false
  if session.stop_requested then
    session.stop_requested = false
    error(STOPPED, 2)
  end
  if session.connection then
    -- At the end of the Lua state the command that let the script run is answered "stopping";
    -- the proxy is created after the socket, so it is finalised while the socket is still open.
    local sentinel = newproxy and newproxy(true)
    if sentinel then
      getmetatable(sentinel).__gc = function() session:close() end
      session.sentinel = sentinel
    end
    sethook(session.hook, HOOK_MASK)
  end
  return session
end

return start
