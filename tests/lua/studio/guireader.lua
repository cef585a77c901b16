-- Script-defined widget readers: tvs.CustomGUIReader and the UI files that use its classes.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("ui")
luarun.fixture("studio")

local path = os.tmpname()

local function uiFile(className, customProperty)
  local options = customProperty and string.format('{"name": "custom", "customProperty": %q}', customProperty)
                  or '{"name": "custom"}'
  luarun.studio.uiFile(path, string.format(
    '{"version": "1.6.0.0", "widgetTree": {"classname": "Panel", "options": {"name": "root"},' ..
    ' "children": [{"classname": "%s", "options": %s, "children": []}]}}', className, options))
end

local functions = debug.getregistry()["toluafix_refid_function_mapping"]

local holds = t.registryHolds
local recorder = t.recorder

t.case("create registers a class whose widgets get their custom properties as compact JSON", function()
  local made
  local calls, setProps = recorder()
  local reader = tvs.CustomGUIReader:create("Gauge", function()
    made = tvui.Widget:create()
    return made
  end, setProps)
  t.eq(tolua.type(reader), "tvs.CustomGUIReader", "type")
  uiFile("Gauge", '{ "max" : 10, "labels": [ "a", "b" ] }')
  local root = tvs.GUIReader:getInstance():widgetFromJsonFile(path)
  t.eq(tolua.type(root), "tvui.Layout", "the root panel is a layout")
  t.eq(#calls, 1, "set-properties calls")
  t.eq(calls[1].n, 3, "arguments")
  t.eq(calls[1][1], "Gauge", "class name")
  t.same(calls[1][2], made, "the widget the create function made")
  t.eq(tolua.type(calls[1][2]), "tvui.Widget", "under its own class")
  t.eq(calls[1][3], '{"max":10,"labels":["a","b"]}', "compact JSON")
  t.same(root:getChildByName("custom"), made, "the widget joined the tree")
  luarun.drain()
end)

t.case("a create function that returns no engine object gives the factory nothing, and no properties are set", function()
  for _, case in ipairs({{"no custom properties", nil}, {"empty ones", "{}"}, {"some", '{"max": 3}'}}) do
    local calls, setProps = recorder()
    tvs.CustomGUIReader:create("Plain", function() return {} end, setProps)
    uiFile("Plain", case[2])
    local root = tvs.GUIReader:getInstance():widgetFromJsonFile(path)
    t.eq(root:getChildrenCount(), 0, case[1] .. ": no child")
    t.eq(#calls, 0, case[1] .. ": the set-properties function is not called without a widget")
    luarun.drain()
  end
end)

t.case("a number names the class by its text; a later reader of a name replaces the earlier one", function()
  local first, f = recorder()
  local second, g = recorder()
  local function widget() return tvui.Widget:create() end
  tvs.CustomGUIReader:create(12, widget, f)
  tvs.CustomGUIReader:create("12", widget, g)
  uiFile("12", '{"a":1}')
  tvs.GUIReader:getInstance():widgetFromJsonFile(path)
  t.eq(#first, 0, "the first reader is replaced")
  t.eq(#second, 1, "the second reads")
  luarun.drain()
  t.falsy(holds(f), "the replaced reader is gone with its functions")
  t.truthy(holds(g), "the registered reader keeps its functions")
end)

t.case("create takes exactly a name and two functions", function()
  t.raises("tvs.CustomGUIReader:create has wrong number of arguments: 2, was expecting 3",
           tvs.CustomGUIReader.create, tvs.CustomGUIReader, "Gauge", print)
  t.raises("invalid arguments in function 'lua_tavik_studio_CustomGUIReader_create'",
           tvs.CustomGUIReader.create, tvs.CustomGUIReader, {}, print, print)
  local reader = tvs.CustomGUIReader:create("Quiet", "not a function", nil)
  uiFile("Quiet", '{"a":1}')
  local root = tvs.GUIReader:getInstance():widgetFromJsonFile(path)
  t.eq(root:getChildrenCount(), 0, "nothing made, nothing read")
  t.eq(tolua.type(reader), "tvs.CustomGUIReader", "the reader exists all the same")
  luarun.drain()
end)

t.case("the GUI reader's own methods", function()
  local reader = tvs.GUIReader:getInstance()
  t.eq(reader:getVersionInteger("1.6.0.0"), 1600, "version")
  t.eq(reader:getVersionInteger("x"), 0, "a malformed version")
  t.eq(reader:widgetFromJsonFile("/nonexistent/ui.json"), nil, "a missing file")
  t.eq(reader:widgetFromBinaryFile(path), nil, "binary files are not read")
  reader:setFilePath("ui/")
  t.eq(reader:getFilePath(), "ui/", "file path")
  luarun.drain()
end)

os.remove(path)
