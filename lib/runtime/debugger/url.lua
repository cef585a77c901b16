-- URIs: percent-encoding and the file URIs that name sources in the protocol.
local M = {}

local format = string.format

-- Percent-encodes every byte that may not stand as it is in a URI path.
function M.encode(text)
  return (text:gsub("[^%w%-%._~/:@!$&'()*+,;=]", function(c) return format("%%%02X", c:byte()) end))
end

function M.decode(text)
  return (text:gsub("%%(%x%x)", function(hex) return string.char(tonumber(hex, 16)) end))
end

-- Splits "scheme:rest"; nil when the text has no scheme.
function M.scheme(uri)
  local scheme, rest = uri:match("^(%a[%w+.%-]*):(.*)$")
  if scheme and #scheme > 1 then return scheme:lower(), rest end  -- "C:/x" is a path, not a URI
  return nil
end

-- The file URI of an absolute path that uses '/' ("/home/a.lua", "C:/a.lua", "//host/share/a.lua").
function M.from_path(path)
  if path:sub(1, 2) == "//" then return "file:" .. M.encode(path) end      -- UNC: host is authority
  if path:sub(1, 1) ~= "/" then path = "/" .. path end                     -- drive letter
  return "file://" .. M.encode(path)
end

-- The path of a file URI; windows_style keeps drive letters ("file:///C:/a" -> "C:/a") and turns
-- an authority into a UNC path. Returns nil for another scheme.
function M.to_path(uri, windows_style)
  local scheme, rest = M.scheme(uri)
  if scheme ~= "file" then return nil end
  local authority, path = rest:match("^//([^/]*)(.*)$")
  if not authority then path, authority = rest, "" end
  path = M.decode(path)
  authority = M.decode(authority)
  if windows_style then
    if authority ~= "" and authority:lower() ~= "localhost" then return "//" .. authority .. path end
    if path:match("^/%a:") then path = path:sub(2) end
  end
  return path
end

return M
