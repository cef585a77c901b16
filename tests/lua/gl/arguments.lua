-- The gl table's argument checks: every name, each argument of the wrong kind, one too few and
-- one too many, with the texts that name the GL function. No call here reaches GL.
local t = require "testing"

local bindings = require("glcalls").signatures

-- Per kind: a value that passes, a value that does not, and the type a failure expects.
local kinds = {
  u = {0, {}, "number"}, i = {0, {}, "number"}, f = {0, {}, "number"}, k = {0, {}, "number"},
  B = {false, 1, "boolean"}, s = {"x", {}, "string"}, t = {{}, 1, "table"}, T = {{}, 1, "table"},
}

local function message(glName, position, found, expected)
  return string.format("error in function '%s'.\n     argument #%d is '%s'; '%s' expected.\n",
                       glName, position, found, expected)
end

local function validArguments(signature)
  local args = {}
  for i = 1, #signature do args[i] = kinds[signature:sub(i, i)][1] end
  return args
end

t.case("gl holds exactly the 128 functions", function()
  local count = 0
  for name, value in pairs(gl) do
    count = count + 1
    t.eq(type(value), "function", name)
  end
  t.eq(count, 128, "functions in gl")
  t.eq(#bindings, 128, "names checked here")
  for _, b in ipairs(bindings) do t.eq(type(gl[b[1]]), "function", b[1]) end
end)

t.case("one argument too many names the position after the last", function()
  for _, b in ipairs(bindings) do
    local name, signature, glName = b[1], b[2], b[3]
    local args = validArguments(signature)
    args[#signature + 1] = 7
    t.raises(message(glName, #signature + 1, "number", "[no object]"), gl[name], unpack(args, 1, #signature + 1))
  end
end)

t.case("a missing last argument names it (an optional table may be left out)", function()
  for _, b in ipairs(bindings) do
    local name, signature, glName = b[1], b[2], b[3]
    local required = #(signature:gsub("T$", ""))
    if required > 0 then
      local args = validArguments(signature)
      local expected = kinds[signature:sub(required, required)][3]
      t.raises(message(glName, required, "[no object]", expected), gl[name], unpack(args, 1, required - 1))
    end
  end
end)

t.case("each argument of the wrong kind names its position and kind", function()
  for _, b in ipairs(bindings) do
    local name, signature, glName = b[1], b[2], b[3]
    for position = 1, #signature do
      local kind = kinds[signature:sub(position, position)]
      local args = validArguments(signature)
      args[position] = kind[2]
      t.raises(message(glName, position, type(kind[2]), kind[3]), gl[name], unpack(args, 1, #signature))
    end
  end
end)

t.case("numbers refuse nil and non-numeric text, booleans and strings take nil", function()
  t.raises(message("glEnable", 1, "nil", "number"), gl.enable, nil)
  t.raises(message("glEnable", 1, "string", "number"), gl.enable, "blend")
  t.raises(message("glGenFramebuffers", 1, "[no object]", "number"), gl._createFramebuffer)
  t.raises(message("glGenBuffers", 1, "number", "[no object]"), gl._createBuffer, 0)
  t.raises(message("glUniformMatrix4fv", 2, "number", "boolean"), gl.uniformMatrix4fv, 0, 0, 16, {})
  t.raises(message("glUniformMatrix2fv", 2, "boolean", "number"), gl.uniformMatrix2fv, 0, true, 4, {})
  t.raises(message("glVertexAttribPointer", 6, "[no object]", "number"), gl.vertexAttribPointer, 0, 2, 0x1406, nil, 16)
  t.raises(message("glDrawElements", 5, "string", "table"), gl.drawElements, 4, 6, 0x1403, 6, "indices")
end)
