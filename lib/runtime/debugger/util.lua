-- Helpers shared by the debugger's modules: XML text, base64, Lua literals and the stack height.
local M = {}

local byte, char, format = string.byte, string.char, string.format
local concat, sort = table.concat, table.sort
local floor = math.floor
local getinfo = debug.getinfo

---------------------------------------------------------------------------------------------------
-- XML
---------------------------------------------------------------------------------------------------

local xml_entities = { ["&"] = "&amp;", ["<"] = "&lt;", [">"] = "&gt;", ['"'] = "&quot;",
                       ["'"] = "&apos;" }

-- Whether text is well-formed UTF-8 (lead and continuation bytes; overlong forms not checked).
function M.is_utf8(text)
  local i, n = 1, #text
  while i <= n do
    local c = byte(text, i)
    local length = c < 0x80 and 1 or (c >= 0xC2 and c <= 0xDF) and 2
                   or (c >= 0xE0 and c <= 0xEF) and 3 or (c >= 0xF0 and c <= 0xF4) and 4
    if not length then return false end
    for j = i + 1, i + length - 1 do
      local d = byte(text, j)
      if not d or d < 0x80 or d > 0xBF then return false end
    end
    i = i + length
  end
  return true
end

-- Text safe inside an element or a double-quoted attribute. XML 1.0 cannot carry most control
-- characters at all, not even as references, nor malformed UTF-8, so those become '?'; values
-- that must survive intact travel base64-encoded instead.
function M.xml_escape(value)
  local text = tostring(value):gsub("[&<>\"']", xml_entities)
  text = text:gsub("[%z\1-\8\11\12\14-\31]", "?")
  if not M.is_utf8(text) then text = text:gsub("[\128-\255]", "?") end
  return text
end

-- One element: attributes in name order (nil values left out), then the body, which is XML
-- already (escape text with xml_escape first). An empty body gives a self-closing element.
function M.element(name, attributes, body)
  local parts = { "<", name }
  if attributes then
    local keys = {}
    for key, value in pairs(attributes) do
      if value ~= nil then keys[#keys + 1] = key end
    end
    sort(keys)
    for _, key in ipairs(keys) do
      parts[#parts + 1] = format(' %s="%s"', key, M.xml_escape(attributes[key]))
    end
  end
  if body == nil or body == "" then
    parts[#parts + 1] = "/>"
  else
    parts[#parts + 1] = ">"
    parts[#parts + 1] = body
    parts[#parts + 1] = "</" .. name .. ">"
  end
  return concat(parts)
end

---------------------------------------------------------------------------------------------------
-- Base64 (the encoding of every value the protocol carries)
---------------------------------------------------------------------------------------------------

local alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
local encode_digit, decode_digit = {}, {}
for i = 1, 64 do
  encode_digit[i - 1] = alphabet:sub(i, i)
  decode_digit[byte(alphabet, i)] = i - 1
end

local function encode_group(value, digits)
  local a = encode_digit[floor(value / 262144)]
  local b = encode_digit[floor(value / 4096) % 64]
  local c = digits > 2 and encode_digit[floor(value / 64) % 64] or "="
  local d = digits > 3 and encode_digit[value % 64] or "="
  return a .. b .. c .. d
end

function M.b64encode(data)
  local out, n = {}, #data
  for i = 1, n - 2, 3 do
    local a, b, c = byte(data, i, i + 2)
    out[#out + 1] = encode_group(a * 65536 + b * 256 + c, 4)
  end
  local rest = n % 3
  if rest == 1 then
    out[#out + 1] = encode_group(byte(data, n) * 65536, 2)
  elseif rest == 2 then
    local a, b = byte(data, n - 1, n)
    out[#out + 1] = encode_group(a * 65536 + b * 256, 3)
  end
  return concat(out)
end

-- Decodes base64, ignoring white space and accepting missing padding.
-- Returns nil for a character outside the alphabet.
function M.b64decode(text)
  local out, bits, count = {}, 0, 0
  for i = 1, #text do
    local c = byte(text, i)
    if c == 61 then break end                                 -- '=' ends the data
    local digit = decode_digit[c]
    if digit then
      bits, count = bits * 64 + digit, count + 6
      if count >= 8 then
        count = count - 8
        local scale = 2 ^ count
        local value = floor(bits / scale)
        out[#out + 1] = char(value)
        bits = bits - value * scale
      end
    elseif not (c == 32 or c == 9 or c == 10 or c == 13) then
      return nil
    end
  end
  return concat(out)
end

---------------------------------------------------------------------------------------------------
-- Lua literals and names
---------------------------------------------------------------------------------------------------

local keywords = {}
for word in ([[and break do else elseif end false for function if in local nil not or repeat
               return then true until while]]):gmatch("%a+") do
  keywords[word] = true
end

function M.is_identifier(text)
  return type(text) == "string" and text:match("^[%a_][%w_]*$") ~= nil and not keywords[text]
end

-- A double-quoted Lua string literal with every control character (and, in text that is not
-- UTF-8, every byte above 127) written as \ddd, so that it stays on one line and survives an XML
-- attribute unchanged.
function M.quote(text)
  local special = M.is_utf8(text) and '[%c"\\]' or '[%c"\\\128-\255]'
  local body = text:gsub(special, function(c) return format("\\%03d", byte(c)) end)
  return '"' .. body .. '"'
end

---------------------------------------------------------------------------------------------------
-- Stack
---------------------------------------------------------------------------------------------------

-- The number of stack levels that the caller of this function sees (its own level included).
-- A frame keeps its distance from the bottom of the stack while code runs above it, so the
-- debugger names frames by that distance ("height" = levels seen - level) and turns it back into
-- a level right where it calls the debug library.
function M.stack_height()
  local low, high = 2, 4                                        -- level 2 is the caller
  while getinfo(high, "l") do low, high = high, high * 2 end
  while high - low > 1 do
    local middle = floor((low + high) / 2)
    if getinfo(middle, "l") then low = middle else high = middle end
  end
  return low - 1
end

-- tostring without the __tostring metamethod ("table: 0x..."), which may fail or run code.
function M.raw_tostring(value)
  local meta = debug.getmetatable(value)
  if meta == nil or rawget(meta, "__tostring") == nil then return tostring(value) end
  debug.setmetatable(value, nil)
  local text = tostring(value)
  debug.setmetatable(value, meta)
  return text
end

-- The keys of a table in a stable order: numbers, then strings, then booleans, then the rest.
local type_rank = { number = 1, string = 2, boolean = 3 }

local function key_before(a, b)
  local ta, tb = type(a), type(b)
  local ra, rb = type_rank[ta] or 4, type_rank[tb] or 4
  if ra ~= rb then return ra < rb end
  if ta == "number" or ta == "string" then return a < b end
  if ta == "boolean" then return (not a) and b end
  return M.raw_tostring(a) < M.raw_tostring(b)
end

function M.sorted_keys(t)
  local keys = {}
  for key in next, t do keys[#keys + 1] = key end
  sort(keys, key_before)
  return keys
end

return M
