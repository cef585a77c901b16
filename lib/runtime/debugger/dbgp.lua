-- The DBGp wire format: framing of engine messages, parsing of IDE commands, responses, errors.
local util = require "debugger.util"

local M = {}

M.XMLNS = "urn:debugger_protocol_v1"
local DECLARATION = '<?xml version="1.0" encoding="UTF-8" ?>\n'

-- Error codes of the protocol.
M.errors = {
  parse = 1, invalid_options = 3, unimplemented = 4, not_available = 5,
  cannot_open_file = 100,
  breakpoint_not_set = 200, breakpoint_type = 201, breakpoint_invalid = 202,
  breakpoint_state = 204, no_such_breakpoint = 205,
  evaluation = 206, invalid_expression = 207,
  property = 300, stack_depth = 301, context = 302,
  encoding = 900, internal = 998, unknown = 999,
}

-- An engine message: its length in decimal, NUL, the XML document, NUL.
function M.frame(xml)
  local document = DECLARATION .. xml
  return #document .. "\0" .. document .. "\0"
end

-- Raises a protocol error that the command loop turns into an error response.
function M.fail(code, message)
  error({ dbgp_code = code, message = message }, 0)
end

-- Reads a double-quoted value starting at pos; backslash escapes the next character.
local function quoted_value(text, pos)
  local out, i = {}, pos + 1
  while i <= #text do
    local c = text:sub(i, i)
    if c == "\\" then
      out[#out + 1] = text:sub(i + 1, i + 1)
      i = i + 2
    elseif c == '"' then
      return table.concat(out), i + 1
    else
      out[#out + 1] = c
      i = i + 1
    end
  end
  return nil
end

-- Parses "name -i 7 -n value -f \"a b\" -- data" into the name and a table of options keyed by
-- their letter; the data after "--" is kept under "--", still encoded. Returns nil and a message
-- for a malformed command.
function M.parse(line)
  local name, rest = line:match("^%s*([%w_]+)(.*)$")
  if not name then return nil, "malformed command" end
  local options, pos = {}, 1
  while true do
    pos = rest:find("%S", pos)
    if not pos then break end
    if rest:match("^%-%-", pos) and (pos + 2 > #rest or rest:match("^%s", pos + 2)) then
      options["--"] = rest:sub(pos + 2):match("^%s*(.-)%s*$")
      break
    end
    local option = rest:match("^%-(%a+)", pos)
    if not option then return nil, "malformed option in command '" .. name .. "'" end
    if options[option] ~= nil then return nil, "option -" .. option .. " given twice" end
    pos = rest:find("%S", pos + 1 + #option)
    local value
    if not pos then
      value = ""
    elseif rest:sub(pos, pos) == '"' then
      value, pos = quoted_value(rest, pos)
      if not value then return nil, "unterminated quoted value" end
    else
      value = rest:match("^%S+", pos)
      pos = pos + #value
    end
    options[option] = value
    if not pos then break end
  end
  return name, options
end

-- Commands arrive NUL-terminated; a reader keeps what arrived beyond the current one.
local Reader = {}
Reader.__index = Reader

function M.reader(connection)
  return setmetatable({ connection = connection, buffer = "" }, Reader)
end

-- The next command, waiting at most timeout seconds (nil: as long as it takes).
-- Returns nil and "timeout", "closed" or the transport's message.
function Reader:read(timeout)
  while true do
    local nul = self.buffer:find("\0", 1, true)
    if nul then
      local command = self.buffer:sub(1, nul - 1)
      self.buffer = self.buffer:sub(nul + 1)
      return command
    end
    local data, err = self.connection:receive(timeout)
    if not data then return nil, err end
    self.buffer = self.buffer .. data
  end
end

function M.response(command, transaction_id, attributes, body)
  attributes = attributes or {}
  attributes.xmlns = M.XMLNS
  attributes.command = command
  attributes.transaction_id = transaction_id
  return util.element("response", attributes, body)
end

function M.error_response(command, transaction_id, code, message)
  local body = util.element("error", { code = code },
                            util.element("message", nil, util.xml_escape(message or "")))
  return M.response(command, transaction_id, nil, body)
end

return M
