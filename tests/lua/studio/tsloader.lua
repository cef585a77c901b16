-- tv.TSLoader: node files, the createNode function that hears every node, createTimeline.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("ui")
luarun.fixture("studio")

local holds = t.registryHolds

local path = os.tmpname() .. ".json"
luarun.studio.uiFile(path, '{"name": "root", "children": [{"name": "a", "tag": 3}, {"classname": "Widget", "name": "b"}]}')

t.case("createNode hands every node it makes to the function, which lives as long as the root", function()
  local seen = {}
  local function f(node) seen[#seen + 1] = {n = 1, node:getName(), tolua.type(node)} end
  local root = tv.TSLoader:createNode(path, f)
  t.eq(root:getName(), "root", "the root node")
  t.eq(#seen, 3, "one call per node")
  t.eq(seen[3][1], "root", "the root comes last")
  t.eq(seen[2][2], "tvui.Widget", "each under its own class")
  t.truthy(holds(f), "the function is kept")
  luarun.drain()
  collectgarbage()
  luarun.drain()
  t.falsy(holds(f), "released with the root")
end)

t.case("createNode's forms and count errors", function()
  t.eq(tv.TSLoader:createNode(path):getName(), "root", "the path alone")
  t.eq(tv.TSLoader:getInstance():createNode(path, 5):getName(), "root", "a number in place of the function")
  local name = "tv.TSLoader:createNode"
  t.raises(errors.count("overloaded", name, 1, 1), tv.TSLoader.createNode, tv.TSLoader, {})
  t.raises(errors.count("overloaded", name, 2, 1), tv.TSLoader.createNode, tv.TSLoader, {}, print)
  t.raises(errors.count("overloaded", name, 3, 1), tv.TSLoader.createNode, tv.TSLoader, path, print, 3)
  t.eq(tv.TSLoader:createNode("/nonexistent/node.json", print), nil, "a missing file")
  luarun.drain()
end)

t.case("createTimeline and the generated methods", function()
  t.eq(select("#", tv.TSLoader:createTimeline({})), 0, "a table gives nothing")
  t.eq(tv.TSLoader:createTimeline(nil), nil, "nil asks for the path \"\"")
  t.raises(errors.count("static", "tv.TSLoader:createTimeline", 2, 1), tv.TSLoader.createTimeline, tv.TSLoader, 1, 2)
  t.raises(errors.count("member", "tv.TSLoader:TSLoader", 1, 0), tv.TSLoader.new, tv.TSLoader, 1)
  local loader = tv.TSLoader:new()
  t.eq(tolua.type(loader), "tv.TSLoader", "a loader of its own")
  t.eq(loader:loadNodeWithContent('{"name": "inline"}'):getName(), "inline", "from content")
  t.eq(loader:setJsonPath("ui/"):getJsonPath(), "ui/", "json path")
  t.raises(errors.invalid("lua_tavik_tsloader_TSLoader_bindCallback"), loader.bindCallback, loader, "a", "b", 1, nil)
  t.eq(tv.TSLoader:getInstance(), tv.TSLoader:getInstance(), "one shared loader")
  local names = 0
  for name, value in pairs(getmetatable(tv.TSLoader)) do
    if type(value) == "function" and not name:find("^__") and not name:find("^%.") then names = names + 1 end
  end
  t.eq(names, 14 + 2, "generated and hand-written names")
  luarun.drain()
end)

os.remove(path)
