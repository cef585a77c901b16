-- Lua values as protocol properties: type names, value texts, children with their paths, paging.
local util = require "debugger.util"
local ffi_plugin = require "debugger.plugins.ffi"

local M = {}

local format, floor = string.format, math.floor

-- Keys that no Lua literal can write (tables, functions, ...) are named in paths by a number that
-- the evaluation environment resolves ("t[__dbgp__.ref[3]]"); the registry holds them weakly.
function M.new_refs()
  return { ids = setmetatable({}, { __mode = "v" }), by_key = setmetatable({}, { __mode = "k" }),
           count = 0 }
end

local function ref_of(refs, key)
  local id = refs.by_key[key]
  if not id then
    refs.count = refs.count + 1
    id = refs.count
    refs.by_key[key], refs.ids[id] = id, key
  end
  return id
end

function M.type_name(value)
  return type(value)
end

-- The text the IDE shows as a value.
function M.value_text(value)
  local kind = type(value)
  if kind == "string" then return value end
  if kind == "number" or kind == "boolean" or kind == "nil" then return tostring(value) end
  if ffi_plugin.handles(value) then return ffi_plugin.describe(value) end
  local ok, text = pcall(tostring, value)
  if ok and type(text) == "string" then return text end
  return util.raw_tostring(value)
end

-- The literal of a key inside brackets, or nil when none exists.
local function key_literal(key)
  local kind = type(key)
  if kind == "string" then return util.quote(key) end
  if kind == "boolean" then return tostring(key) end
  if kind == "number" then
    if key ~= key then return nil end
    if key == math.huge then return "(1/0)" end
    if key == -math.huge then return "(-1/0)" end
    if key == floor(key) and math.abs(key) < 2 ^ 53 then return format("%d", key) end
    return format("%.17g", key)
  end
  return nil
end

-- The children of a value, in display order: table fields (sorted keys), then the metatable.
-- Each child: { name = shown name, value = value, path = function(parent) -> its full name }.
function M.children(value, refs)
  local list = {}
  local kind = type(value)
  if kind == "table" then
    for _, key in ipairs(util.sorted_keys(value)) do
      local literal = key_literal(key)
      local name, path
      if type(key) == "string" and util.is_identifier(key) then
        name = key
        path = function(parent) return parent .. "." .. key end
      elseif literal then
        name = type(key) == "string" and literal or "[" .. literal .. "]"
        path = function(parent) return parent .. "[" .. literal .. "]" end
      else
        name = "[" .. util.raw_tostring(key) .. "]"
        local id = ref_of(refs, key)
        path = function(parent) return parent .. "[__dbgp__.ref[" .. id .. "]]" end
      end
      list[#list + 1] = { name = name, value = rawget(value, key), path = path }
    end
  end
  if kind == "table" or kind == "userdata" then
    local meta = debug.getmetatable(value)
    if meta ~= nil then
      list[#list + 1] = { name = "(metatable)", value = meta,
                          path = function(parent) return "__dbgp__.mt(" .. parent .. ")" end }
    end
  end
  return list
end

-- The full name under which an expression can take a field suffix: itself when it is already a
-- variable or a call, otherwise in parentheses.
function M.root_fullname(expression)
  if util.is_identifier(expression) then return expression end
  if loadstring("_=(" .. expression .. ")") and loadstring(expression .. ".x=nil") then
    return expression
  end
  return "(" .. expression .. ")"
end

-- A <property> element. options: depth (levels of children to list), page, max_children,
-- max_data (0: no limit), refs.
function M.property(value, name, fullname, options, depth, page)
  depth = depth or options.depth
  page = page or 0
  local text = M.value_text(value)
  local attributes = { name = name, fullname = fullname, type = M.type_name(value),
                       encoding = "base64", size = #text }
  if options.max_data > 0 and #text > options.max_data then text = text:sub(1, options.max_data) end
  local body = { util.b64encode(text) }
  local children = M.children(value, options.refs)
  if #children > 0 then
    attributes.children = "1"
    attributes.numchildren = #children
    if depth > 0 then
      local size = options.max_children
      attributes.page, attributes.pagesize = page, size
      local first = page * size + 1
      for i = first, math.min(#children, first + size - 1) do
        local child = children[i]
        body[#body + 1] = M.property(child.value, child.name, child.path(fullname), options,
                                     depth - 1, 0)
      end
    end
  else
    attributes.children = "0"
  end
  return util.element("property", attributes, table.concat(body))
end

-- The body of the typemap_get response: Lua's types and the common types they stand for.
function M.typemap()
  local maps = {
    { "nil", "null", "xsd:null" }, { "boolean", "bool", "xsd:boolean" },
    { "number", "float", "xsd:float" }, { "string", "string", "xsd:string" },
    { "table", "hash" }, { "function", "resource" }, { "userdata", "resource" },
    { "thread", "resource" },
  }
  local body = {}
  for _, map in ipairs(maps) do
    body[#body + 1] = util.element("map", { name = map[1], type = map[2], ["xsi:type"] = map[3] })
  end
  return table.concat(body)
end

return M
