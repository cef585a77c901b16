-- The builder module: the reader and animation manager rows, the builder proxy, the reader's
-- load and the manager's call-func callbacks.
local t = require "testing"
local errors = require "bindingerrors"
local sweep = require "sweep"
luarun.fixture("engine")
luarun.fixture("tavikbuilder")

local GRAPH = [[{
  "documentControllerName": "Intro",
  "sequences": [{"name": "intro", "id": 0, "duration": 0.5, "callbacks": [{"time": 0.25, "name": "ding"}]},
                {"name": "outro", "id": 1, "duration": 1}],
  "root": {"class": "Layer", "size": [100, 50], "children": [
    {"class": "MenuItemImage", "name": "play", "outlet": "playButton", "callback": "onPlay"},
    {"class": "Sprite", "outlet": "logo"}
  ]}
}]]
local file = os.tmpname()
local f = assert(io.open(file, "w"))
f:write(GRAPH)
f:close()

-- The count error of the hand-written load and setCallFuncForLuaCallbackNamed.
local function handwritten(name, given, expected)
  return string.format("%s has wrong number of arguments: %d, was expecting %d\n", name, given, expected)
end

local Reader, Manager, Proxy = tv.TVBReader, tv.TVBAnimationManager, tv.TVBProxy

t.case("registration: classes, bases, renamed rows and hand-written functions", function()
  t.eq(luarun.builder.setupGrowth, 0, "stack growth")
  local registry = debug.getregistry()
  t.same(getmetatable(getmetatable(Reader)), registry["tv.Ref"], "reader base")
  t.same(getmetatable(getmetatable(Manager)), registry["tv.Ref"], "manager base")
  t.same(getmetatable(getmetatable(Proxy)), registry["tv.Layer"], "proxy base")
  t.eq(#sweep.functionsOf(Reader), 21, "reader functions, load included")
  t.eq(#sweep.functionsOf(Manager), 38, "manager functions, the call-func one included")
  t.eq(rawget(getmetatable(Reader), "getAnimationManager"), nil, "no getAnimationManager")
  local reader = Reader:new()
  t.eq(tolua.type(reader:getActionManager()), "tv.TVBAnimationManager", "getActionManager")
  t.raises(errors.count("member", "tv.TVBReader:setAnimationManager", 0, 1), reader.setActionManager, reader)
end)

t.case("new: its signatures and its count error", function()
  local reader = Reader:new()
  reader:setTVBRootPath("root/")
  t.eq(Reader:new(reader):getTVBRootPath(), "root/", "a copy of a reader")
  t.eq(tolua.type(Reader:new(nil)), "tv.TVBReader", "nil: a default reader")
  t.eq(tolua.type(Reader:new(nil, nil, nil, nil)), "tv.TVBReader", "four nils")
  t.raises(errors.count("member", "tv.TVBReader:TVBReader", 5, 0), Reader.new, Reader, nil, nil, nil, nil, nil)
  t.raises(errors.count("member", "tv.TVBReader:TVBReader", 4, 0), Reader.new, Reader, nil, nil, nil, 4)
  t.eq(tolua.type(Manager:new()), "tv.TVBAnimationManager", "manager new")
  t.raises(errors.count("member", "tv.TVBAnimationManager:TVBAnimationManager", 1, 0), Manager.new, Manager, 1)
end)

t.case("setResolutionScale is static; sequences never reach Lua", function()
  t.same(Reader:setResolutionScale(1), Reader, "on the class table")
  t.raises(errors.count("static", "tv.TVBReader:setResolutionScale", 2, 1), Reader.setResolutionScale, Reader, 1, 2)
  local reader = Reader:new()
  reader:load(file)
  local manager = reader:getActionManager()
  t.eq(manager:getSequenceId("outro"), 1, "the manager holds sequences")
  t.eq(#manager:getSequences(), 0, "getSequences is empty all the same")
  manager:setSequences({})
  t.eq(manager:getSequenceId("outro"), -1, "setSequences replaces them")
  t.raises(errors.invalid("lua_tavik_tavikbuilder_TVBReader_readCallbackKeyframesForSeq"),
           reader.readCallbackKeyframesForSeq, reader, {})
  t.eq(reader:readCallbackKeyframesForSeq(nil), false, "nil is the only sequence Lua has")
end)

t.case("load: its three forms, outlets and callbacks for an owner or the document", function()
  local reader = Reader:new()
  local root = reader:load(file)
  t.eq(tolua.type(root), "tv.Layer", "the root under its own type")
  local manager = reader:getActionManager()
  t.same(manager:getRootNode(), root, "the manager's root")
  t.eq(manager:getDocumentControllerName(), "Intro", "controller")
  t.eq(table.concat(manager:getDocumentOutletNames(), ","), "playButton,logo", "document outlets")
  t.eq(manager:getDocumentCallbackNames()[1], "onPlay", "document callbacks")
  t.eq(tolua.type(manager:getDocumentCallbackNodes()[1]), "tv.MenuItemImage", "callback node")

  local owner = Proxy:create()
  local owned = Reader:new()
  owned:load(file, owner, {width = 30, height = 20})
  t.eq(table.concat(owned:getOwnerOutletNames(), ","), "playButton,logo", "owner outlets")
  t.eq(#owned:getActionManager():getDocumentOutletNames(), 0, "none for the document")
  t.eq(owned:getActionManager():getRootContainerSize().width, 30, "the parent size")
  t.eq(#owned:getNodesWithAnimationManagers(), 1, "one graph read")
  t.eq(tolua.type(owned:getAnimationManagersForNodes()[1]), "tv.TVBAnimationManager", "its manager")

  t.eq(select("#", reader:load({})), 0, "a table for a file name: no value")
  t.eq(select("#", reader:load(file, nil, 5)), 0, "a size that does not read: no value")
  t.eq(reader:load("no/such/file"), nil, "a missing file: nil")
  t.raises(handwritten("tv.TVBReader:load", 4, 1), reader.load, reader, file, nil, {}, 4)
end)

t.case("sequences run on the scheduler and call their keyframe call-funcs", function()
  local reader = Reader:new()
  reader:load(file)
  local manager = reader:getActionManager()
  manager:retain()  -- frames drain the autorelease pool; the engine would hold the manager
  local dings = 0
  t.eq(select("#", manager:setCallFuncForLuaCallbackNamed(luarun.builder.callFunc(function() dings = dings + 1 end),
                                                          "ding")), 0, "no result")
  t.raises(handwritten("tv.TVBAnimationManager:setCallFuncForLuaCallbackNamed", 1, 2),
           manager.setCallFuncForLuaCallbackNamed, manager, nil)
  t.eq(manager:getRunningSequenceName(), nil, "nothing runs")
  manager:runAnimationsForSequenceNamed("intro")
  t.eq(manager:getRunningSequenceName(), "intro", "running")
  luarun.builder.frames(20, 0.05)
  t.eq(dings, 1, "the keyframe callback ran once")
  t.eq(manager:getRunningSequenceName(), nil, "done")
  t.eq(manager:getLastCompletedSequenceName(), "intro", "last completed")
  t.eq(manager:getKeyframeCallbacks()[1], "intro:ding", "keyframe callbacks")
  manager:release()
end)

t.case("the proxy: readers, files, node type names and callbacks", function()
  local proxy = Proxy:create()
  t.raises("tv.TVBProxy:create function of TVBProxy has wrong number of arguments: 1, was expecting 0\n",
           Proxy.create, Proxy, 1)
  t.raises("tv.TVBProxy:createTVBReader function of TVBProxy  has wrong number of arguments: 1, was expecting 0\n",
           proxy.createTVBReader, proxy, 1)
  local reader = proxy:createTVBReader()
  t.eq(tolua.type(reader), "tv.TVBReader", "a reader")
  t.eq(tolua.type(proxy:readTVBFromFile(file, reader)), "tv.Layer", "owned by the proxy")
  t.eq(#reader:getOwnerOutletNames(), 2, "the proxy as owner")
  proxy:readTVBFromFile(file, reader, false)
  t.eq(#reader:getOwnerOutletNames(), 2, "read without an owner")
  t.eq(proxy:readTVBFromFile("", reader), nil, "an empty file name")
  t.eq(proxy:readTVBFromFile(file, nil), nil, "no reader")
  t.raises("tv.TVBReader:readTVBFromFile function of TVBProxy  has wrong number of arguments: 1, was expecting 2\n",
           proxy.readTVBFromFile, proxy, file)

  for _, c in ipairs({{"LayerGradient", "tv.LayerGradient"}, {"LayerColor", "tv.LayerColor"},
                      {"MenuItemImage", "tv.MenuItemImage"}, {"MenuItemAtlasFont", "tv.MenuItemAtlasFont"},
                      {"MenuItemFont", "tv.MenuItemFont"}, {"MenuItemToggle", "tv.MenuItemToggle"},
                      {"MenuItem", "tv.MenuItem"}, {"Scale9Sprite", "tvui.Scale9Sprite"}, {"Menu", "tv.Menu"},
                      {"Label", "tv.Label"}, {"Sprite", "tv.Sprite"}, {"Layer", "tv.Layer"},
                      {"ParticleSystemQuad", "tv.ParticleSystemQuad"}, {"Node", "No Support"}}) do
    t.eq(proxy:getNodeTypeName(luarun.builder.make(c[1])), c[2], c[1])
  end
  t.eq(proxy:getNodeTypeName(nil), nil, "nil")
  t.raises(" tv.TVBProxy:getNodeTypeName has wrong number of arguments: 0, was expecting 1\n", proxy.getNodeTypeName, proxy)

  local item = luarun.builder.make("MenuItemImage")
  t.eq(select("#", proxy:setCallback(item, print, 0)), 0, "no result")
  t.truthy(luarun.builder.handler(item, 1) ~= 0, "a menu item's handler, whatever the events")
  local node = luarun.builder.make("Node")
  proxy:setCallback(node, print, 0x21)
  for kind = 7, 15 do t.eq(luarun.builder.handler(node, kind), 0, "a plain node gets nothing") end
  t.raises(" tv.TVBProxy:setCallback has wrong number of arguments: 1, was expecting 2\n", proxy.setCallback, proxy, item)
end)

os.remove(file)
