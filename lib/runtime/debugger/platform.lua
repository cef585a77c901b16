-- Where sources live: chunk names to URIs and back, for a "unix" or a "win" file system.
local url = require "debugger.url"

local M = {}

local Platform = {}
Platform.__index = Platform

-- The platform this Lua was built for, from its directory separator.
function M.guess()
  return package.config:sub(1, 1) == "\\" and "win" or "unix"
end

-- The process's current directory, as well as plain Lua can tell it.
function M.guess_workdir(name)
  local command = name == "win" and "cd" or "pwd"
  local ok, pipe = pcall(io.popen, command)
  if ok and pipe then
    local line = pipe:read("*l")
    pipe:close()
    if line and line ~= "" then return line end
  end
  return os.getenv("PWD") or os.getenv("CD") or "."
end

function Platform:normalize(path)
  if self.windows then path = path:gsub("\\", "/") end
  local prefix, rest = "", path
  if rest:match("^//[^/]") then
    prefix, rest = "//", rest:sub(3)                                       -- UNC
  elseif self.windows and rest:match("^%a:") then
    prefix, rest = rest:sub(1, 2):upper(), rest:sub(3)                     -- drive
    if rest:sub(1, 1) == "/" then prefix, rest = prefix .. "/", rest:sub(2) end
  elseif rest:sub(1, 1) == "/" then
    prefix, rest = "/", rest:sub(2)
  end
  local parts = {}
  for part in rest:gmatch("[^/]+") do
    if part == ".." then
      if #parts > 0 and parts[#parts] ~= ".." then
        parts[#parts] = nil
      elseif prefix == "" then
        parts[#parts + 1] = part                                           -- relative: keep it
      end
    elseif part ~= "." then
      parts[#parts + 1] = part
    end
  end
  return prefix .. table.concat(parts, "/")
end

function Platform:is_absolute(path)
  if self.windows then return path:match("^%a:[/\\]") ~= nil or path:match("^[/\\]") ~= nil end
  return path:sub(1, 1) == "/"
end

local function file_exists(path)
  local file = io.open(path, "rb")
  if file then file:close() return true end
  return false
end

-- The absolute path of the file a name gives, when there is one: relative names are looked up
-- in the working directory, then in each search path.
function Platform:find_file(path)
  if self:is_absolute(path) then
    local full = self:normalize(path)
    return file_exists(full) and full or nil
  end
  local candidates = { self.workdir }
  for _, folder in ipairs(self.search_paths) do candidates[#candidates + 1] = folder end
  for _, folder in ipairs(candidates) do
    local full = self:normalize(folder .. "/" .. path)
    if file_exists(full) then return full end
  end
  return nil
end

-- The absolute path of a file named in a chunk name; the working directory wins when no folder
-- has the file.
function Platform:absolute(path)
  if self:is_absolute(path) then return self:normalize(path) end
  return self:find_file(path) or self:normalize(self.workdir .. "/" .. path)
end

-- A chunk named without "@" (the script loader names a chunk by the relative path it found it
-- under, "src/main.lua") that names a script file: the file's own URI, so that an IDE's
-- breakpoints by file URI meet it and its frames show the file the IDE has open.
function Platform:script_file(name)
  if name == "" or name:find("\n", 1, true) or not (name:match("%.lua$") or name:match("%.luac$")) then return nil end
  return self:find_file(name)
end

-- The URI of a chunk, from its source ("@file", "=name" or the text of the chunk itself).
-- Chunks that are not files get a "dbgp:" URI; the text of a chunk loaded from a string is kept
-- for the "source" command.
function Platform:uri_of(source)
  local uri = self.uris[source]
  if uri then return uri end
  local first = source:sub(1, 1)
  local script = first ~= "@" and first ~= "=" and self:script_file(source)
  if first == "@" then
    uri = url.from_path(self:absolute(source:sub(2)))
  elseif script then
    uri = url.from_path(script)
  elseif first == "=" or not source:find("\n", 1, true) then
    uri = "dbgp://" .. url.encode(first == "=" and source:sub(2) or source)
  else
    self.chunk_count = self.chunk_count + 1
    uri = "dbgp://chunk/" .. self.chunk_count
    self.texts[uri] = source
  end
  self.uris[source] = uri
  return uri
end

-- The form of a URI that compares equal for the same source (paths normalised, drive letters and,
-- on "win", case folded).
function Platform:canonical(uri)
  local path = url.to_path(uri, self.windows)
  if not path then
    -- "dbgp://src/main.lua", as the chunk's name gave it before: the same file.
    local scheme, rest = url.scheme(uri)
    local script = scheme == "dbgp" and self:script_file(url.decode((rest or ""):gsub("^//", "")))
    if not script then return uri end
    path = script
  end
  if not self:is_absolute(path) then path = self:absolute(path) end
  local canonical = url.from_path(self:normalize(path))
  if self.windows then canonical = canonical:lower() end
  return canonical
end

-- The key under which breakpoints of a chunk are found.
function Platform:key_of(source)
  local key = self.keys[source]
  if not key then
    key = self:canonical(self:uri_of(source))
    self.keys[source] = key
  end
  return key
end

-- The text of a source: a file's contents or a chunk kept by uri_of; nil and a message otherwise.
function Platform:read_source(uri)
  local text = self.texts[uri]
  if text then return text end
  local path = url.to_path(uri, self.windows)
  if not path then return nil, "no source known for " .. uri end
  local file, err = io.open(path, "rb")
  if not file then return nil, err end
  text = file:read("*a")
  file:close()
  return text
end

-- search_paths: a list of folders, or one text of folders separated by ';' (package.path style
-- templates such as "src/?.lua" count as their folder).
function M.new(name, workdir, search_paths)
  local self = setmetatable({ name = name, windows = name == "win", uris = {}, keys = {}, texts = {},
                              chunk_count = 0, search_paths = {} }, Platform)
  local list = search_paths
  if type(list) == "string" then
    list = {}
    for entry in search_paths:gmatch("[^;]+") do list[#list + 1] = entry end
  end
  for _, entry in ipairs(type(list) == "table" and list or {}) do
    local folder = tostring(entry):gsub("%?.*$", "")
    if folder == "" then folder = "." end
    self.search_paths[#self.search_paths + 1] = folder
  end
  -- The engine's own search paths (the project folder among them) come after those given: the
  -- player's working directory is rarely the project's.
  local ok, engine_paths = pcall(function() return tv.FileUtils:getInstance():getSearchPaths() end)
  if ok and type(engine_paths) == "table" then
    for _, folder in ipairs(engine_paths) do
      if type(folder) == "string" and folder ~= "" then self.search_paths[#self.search_paths + 1] = folder end
    end
  end
  self.workdir = self:normalize(workdir)
  for i, folder in ipairs(self.search_paths) do
    if not self:is_absolute(folder) then folder = self.workdir .. "/" .. folder end
    self.search_paths[i] = self:normalize(folder)
  end
  return self
end

return M
