-- Writes small wave files for the audio tests: 8-bit mono at 8000 frames a second, silent.
--   local wavefile = require "wavefile"
--   local path = wavefile.write(0.5)               -- a temporary file of half a second
--   wavefile.write(0.25, folder .. "42")           -- at a path of the test's choosing
--   wavefile.removeAll()                           -- the temporary ones, at the end of the file
local wavefile = {}

local made = {}

local function u32(n)
  return string.char(n % 256, math.floor(n / 256) % 256, math.floor(n / 65536) % 256, 0)
end

function wavefile.write(seconds, path)
  local bytes = math.floor(seconds * 8000)
  if not path then
    path = os.tmpname()
    made[#made + 1] = path
  end
  local f = assert(io.open(path, "wb"))
  f:write("RIFF", u32(36 + bytes), "WAVE", "fmt ", u32(16), string.char(1, 0, 1, 0), u32(8000), u32(8000),
          string.char(1, 0, 8, 0), "data", u32(bytes), string.rep("\128", bytes))
  f:close()
  return path
end

function wavefile.removeAll()
  for _, path in ipairs(made) do os.remove(path) end
  made = {}
end

return wavefile
