-- The debugger's helper modules: base64, command lines, message framing, URIs and value paths.
local t = require "testing"

require "debugger"
local util = require "debugger.util"
local dbgp = require "debugger.dbgp"
local platform = require "debugger.platform"
local url = require "debugger.url"
local introspection = require "debugger.introspection"

t.case("base64 encodes with the standard alphabet and decodes back", function()
  local cases = {
    { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg==" },
    { "\0\255\128\10", "AP+ACg==" },
  }
  for _, case in ipairs(cases) do
    t.eq(util.b64encode(case[1]), case[2], "encoding of " .. string.format("%q", case[1]))
    t.eq(util.b64decode(case[2]), case[1], "decoding of " .. case[2])
  end
  t.eq(util.b64decode("Zm9v\r\nYg"), "foob", "white space and missing padding")
  t.eq(util.b64decode("Zm9v*"), nil, "a character outside the alphabet")
end)

t.case("a command line splits into its name, options and data", function()
  local name, options = dbgp.parse('breakpoint_set -i 7 -t line -f "file:///a b/say \\"hi\\".lua" -n 12 -- aSA9PSAy')
  t.eq(name, "breakpoint_set", "name")
  t.eq(options.i, "7", "-i")
  t.eq(options.t, "line", "-t")
  t.eq(options.f, 'file:///a b/say "hi".lua', "quoted -f")
  t.eq(options.n, "12", "-n")
  t.eq(options["--"], "aSA9PSAy", "data")
  local _, plain = dbgp.parse("run -i 3")
  t.eq(plain["--"], nil, "no data")

  local malformed = {
    { "status -i 1 x", "malformed option in command 'status'" },
    { "status -i 1 -i 2", "option -i given twice" },
    { 'eval -i 1 -n "open', "unterminated quoted value" },
    { "", "malformed command" },
  }
  for _, case in ipairs(malformed) do
    local parsed, message = dbgp.parse(case[1])
    t.eq(parsed, nil, case[1])
    t.eq(message, case[2], case[1])
  end
end)

t.case("a message carries its length, the XML declaration and two NULs", function()
  local framed = dbgp.frame('<response command="status"/>')
  local length, document = framed:match("^(%d+)%z(.*)%z$")
  t.eq(tonumber(length), #document, "length")
  t.eq(document, '<?xml version="1.0" encoding="UTF-8" ?>\n<response command="status"/>', "document")
  t.eq(util.element("a", { z = 1, b = 'x"<&' }, nil), '<a b="x&quot;&lt;&amp;" z="1"/>', "element")
  t.eq(util.xml_escape("caf\195\169 \1"), "caf\195\169 ?", "UTF-8 kept, control character replaced")
  t.eq(util.xml_escape("bad \255\195"), "bad ??", "malformed UTF-8 replaced")
end)

t.case("chunk names become URIs that compare equal for the same file", function()
  local unix = platform.new("unix", "/nonexistent/game", { "/nonexistent/game/src/?.lua" })
  t.eq(unix:uri_of("@/abs/my file.lua"), "file:///abs/my%20file.lua", "absolute")
  t.eq(unix:uri_of("@src/../main.lua"), "file:///nonexistent/game/main.lua", "relative")
  t.eq(unix:canonical("file:///abs/./x/../my%20file.lua"), "file:///abs/my%20file.lua", "canonical")
  t.eq(unix:key_of("@/abs/my file.lua"), unix:canonical("file:///abs/x/../my file.lua"), "key")

  local searching = platform.new("unix", "/nonexistent", { "/elsewhere/?.lua", FIXTURES .. "/?.lua" })
  t.eq(searching:uri_of("@target.lua"), url.from_path(FIXTURES .. "/target.lua"), "found in a search path")
  t.eq(searching:uri_of("@missing.lua"), "file:///nonexistent/missing.lua", "not found anywhere")

  local win = platform.new("win", "C:\\Game", nil)
  t.eq(win:uri_of("@src\\main.lua"), "file:///C:/Game/src/main.lua", "drive")
  t.eq(win:canonical("file:///c:/game/SRC/main.lua"), win:canonical("file:///C:/Game/src/main.lua"),
       "case folded")
  t.eq(url.to_path("file:///C:/a%20b/c.lua", true), "C:/a b/c.lua", "path of a drive URI")
  t.eq(url.to_path("file://server/share/c.lua", true), "//server/share/c.lua", "UNC path")

  local text = "local x = 1\nreturn x"
  local uri = unix:uri_of(text)
  t.eq(uri, "dbgp://chunk/1", "a chunk from a string")
  t.eq(unix:read_source(uri), text, "its text")
  t.eq(unix:uri_of("=stdin"), "dbgp://stdin", "a named chunk")
end)

t.case("the full names of children evaluate back to the children", function()
  local key = {}
  local meta = { __index = {} }
  local value = setmetatable({ 10, a = 20, ["b c"] = 30, [true] = 40, [key] = 50, [2.5] = 60,
                                ["\255\n"] = 70 }, meta)
  local refs = introspection.new_refs()
  local expected = {
    { "[1]", "t[1]", 10 }, { "[2.5]", "t[2.5]", 60 }, { "a", "t.a", 20 },
    { '"b c"', 't["b c"]', 30 }, { '"\\255\\010"', 't["\\255\\010"]', 70 },
    { "[true]", "t[true]", 40 },
    { "[" .. tostring(key) .. "]", "t[__dbgp__.ref[1]]", 50 },
    { "(metatable)", "__dbgp__.mt(t)", meta },
  }
  local children = introspection.children(value, refs)
  t.eq(#children, #expected, "count")
  local env = { t = value, __dbgp__ = { ref = refs.ids, mt = debug.getmetatable } }
  for i, child in ipairs(children) do
    t.eq(child.name, expected[i][1], "name " .. i)
    local path = child.path("t")
    t.eq(path, expected[i][2], "path " .. i)
    local read = setfenv(assert(loadstring("return " .. path)), env)
    t.same(read(), expected[i][3], "value at " .. path)
  end

  t.eq(introspection.root_fullname("items"), "items", "a name")
  t.eq(introspection.root_fullname("t.a[1]"), "t.a[1]", "a field")
  t.eq(introspection.root_fullname("f(1)"), "f(1)", "a call")
  t.eq(introspection.root_fullname("a + b"), "(a + b)", "an operation")
end)

t.case("a property lists one page of children", function()
  local options = { depth = 1, max_children = 2, max_data = 0, refs = introspection.new_refs() }
  local xml = introspection.property({ 1, 2, 3 }, "t", "t", options, 1, 1)
  t.truthy(xml:find('numchildren="3"', 1, true), "numchildren in " .. xml)
  t.truthy(xml:find('page="1"', 1, true) and xml:find('pagesize="2"', 1, true), "page in " .. xml)
  local names = {}
  for name in xml:gmatch('<property[^>]- name="([^"]*)"') do names[#names + 1] = name end
  t.eq(table.concat(names, " "), "t [3]", "the second page")
end)
