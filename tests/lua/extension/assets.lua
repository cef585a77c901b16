-- The assets managers seen from scripts: the delegate's handlers, the manifest manager's events
-- and listener, and the generated forms. Downloads themselves are covered by the C++ tests.
local t = require "testing"
local errors = require "bindingerrors"
local refs = require "handlerrefs"
luarun.fixture("engine")
luarun.fixture("extension")

local ext = luarun.extension
local PROGRESSED, UPDATED, FAILED = 0, 1, 2

t.case("creators and constructors", function()
  local manager = tv.AssetsManager:create("http://127.0.0.1:1/p.zip", "http://127.0.0.1:1/v", "/tmp/x",
                                          print, print, print)
  t.eq(tolua.type(manager), "tv.AssetsManager", "six arguments")
  t.eq(manager:getPackageUrl(), "http://127.0.0.1:1/p.zip", "package URL")
  t.eq(manager:getStoragePath(), "/tmp/x/", "storage folder")
  t.raises(errors.count("static", "tv.AssetsManager:create", 3, 6), tv.AssetsManager.create, tv.AssetsManager, "a", "b", "c")
  local bare = tv.AssetsManager:new()
  t.eq(bare:getPackageUrl(), nil, "no package URL: nil")
  t.eq(tv.AssetsManager:new("p"):getVersionFileUrl(), nil, "a missing text is none")
  t.eq(tv.AssetsManager:new("p", "v", "s"):getVersionFileUrl(), "v", "three texts")
  t.raises(errors.count("member", "tv.AssetsManager:AssetsManager", 4, 0), tv.AssetsManager.new, tv.AssetsManager, 1, 2, 3, 4)
  bare:setConnectionTimeout(-1)
  t.eq(bare:getConnectionTimeout(), 4294967295, "timeouts are unsigned 32-bit")

  local ex = tv.AssetsManagerEx:create("missing.manifest", "/tmp/store")
  t.eq(ex:getStoragePath(), "/tmp/store/", "storage folder")
  t.eq(ex:getLocalManifest():isLoaded(), false, "a missing manifest is not loaded")
  t.eq(ex:getRemoteManifest(), nil, "no remote manifest before a check")
  t.eq(ex:getState(), 0, "unchecked")
  t.raises(errors.count("member", "tv.AssetsManagerEx:AssetsManagerEx", 1, 2), tv.AssetsManagerEx.new, tv.AssetsManagerEx, "m")

  local event = tv.EventAssetsManagerEx:new("name", ex, 3)
  t.eq(event:getEventName(), "name", "event name")
  t.same(event:getAssetsManagerEx(), ex, "manager")
  t.eq(event:getEventCode(), 3, "code")
  t.eq(event:getPercent() + event:getPercentByFile() + event:getCURLECode() + event:getCURLMCode(), 0, "numbers 0")
  t.eq(event:getAssetId() .. event:getMessage(), "", "texts empty")
  local full = tv.EventAssetsManagerEx:new("n", ex, 5, 50, 25, "id", "msg", 6, 7)
  t.eq(table.concat({full:getPercent(), full:getPercentByFile(), full:getAssetId(), full:getMessage(),
                     full:getCURLECode(), full:getCURLMCode()}, ","), "50,25,id,msg,6,7", "nine arguments")
  t.raises(errors.count("member", "tv.EventAssetsManagerEx:EventAssetsManagerEx", 2, 3), tv.EventAssetsManagerEx.new,
           tv.EventAssetsManagerEx, "n", ex)
  t.raises(errors.invalid("lua_tavik_extension_EventAssetsManagerEx_constructor"), tv.EventAssetsManagerEx.new,
           tv.EventAssetsManagerEx, "n", ex, "not a code")
  luarun.drain()
end)

t.case("the delegate's handlers receive the manager's reports", function()
  local manager = tv.AssetsManager:create("p", "v", "s", print, print, print)
  ext.report(manager, "progress", 42)  -- nobody listens yet

  local got = {}
  manager:setDelegate(function(...) got[#got + 1] = {"first", select("#", ...), ...} end, PROGRESSED)
  local delegate = ext.delegateOf(manager)
  t.truthy(delegate, "a delegate")
  manager:setDelegate(function(...) got[#got + 1] = {"progress", select("#", ...), ...} end, PROGRESSED)
  t.same(ext.delegateOf(manager), delegate, "a second call keeps the delegate")
  manager:setDelegate(function(...) got[#got + 1] = {"updated", select("#", ...)} end, UPDATED)
  manager:setDelegate(function(...) got[#got + 1] = {"failed", select("#", ...), ...} end, FAILED)
  -- A kind that is no number of a kind registers nothing: it replaces no handler.
  for _, kind in ipairs({0 / 0, 1 / 0, -1 / 0, 2 ^ 31, 2 ^ 32 - 1, 1e300, -1e300}) do
    manager:setDelegate(function() got[#got + 1] = {"stray " .. tostring(kind)} end, kind)
  end

  ext.report(manager, "progress", 42)
  ext.report(manager, "success")
  ext.report(manager, "error", 2)
  t.eq(#got, 3, "three reports")
  t.eq(table.concat(got[1], ","), "progress,1,42", "progress: the replaced function, with the percentage")
  t.eq(table.concat(got[2], ","), "updated,0", "success: no argument")
  t.eq(table.concat(got[3], ","), "failed,1,2", "error: the code")

  t.raises("tv.AssetsManager:setDelegate has wrong number of arguments: 1, was expecting 2\n", manager.setDelegate, manager, print)
  t.eq(select("#", tv.AssetsManager.setDelegate(nil, print, 0)), 0, "nil self: nothing")
  luarun.drain()
end)

t.case("the listener's function hears the manager's events; init takes no function", function()
  local manager = tv.AssetsManagerEx:create("missing.manifest", "/tmp/store")
  manager:retain()
  local events = {}
  local function hear(event) events[#events + 1] = event end
  local listener = tv.EventListenerAssetsManagerEx:create(manager, hear)
  t.eq(tolua.type(listener), "tv.EventListenerAssetsManagerEx", "listener")
  tv.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(listener, 1)

  local quiet = tv.EventListenerAssetsManagerEx:new()
  local called = false
  t.eq(quiet:init(manager, function() called = true end), true, "init's result")
  tv.Director:getInstance():getEventDispatcher():addEventListenerWithFixedPriority(quiet, 2)

  manager:checkUpdate()  -- no local manifest: reported at once
  t.eq(#events, 1, "one event")
  t.eq(tolua.type(events[1]), "tv.EventAssetsManagerEx", "its type")
  t.eq(events[1]:getEventCode(), 0, "no local manifest")
  t.same(events[1]:getAssetsManagerEx(), manager, "its manager")
  t.eq(called, false, "the function given to init is never called")

  t.raises("create has wrong number of arguments: 1, was expecting 2 \n", tv.EventListenerAssetsManagerEx.create,
           tv.EventListenerAssetsManagerEx, manager)
  t.eq(tv.EventListenerAssetsManagerEx:create(nil, print), nil, "no manager: no listener")
  tv.Director:getInstance():getEventDispatcher():removeEventListener(listener)
  tv.Director:getInstance():getEventDispatcher():removeEventListener(quiet)
  t.eq(refs.count(hear), 1, "the listener holds its function")
  luarun.drain()
  t.eq(refs.count(hear), 0, "a destroyed listener lets its function go")
  manager:release()
  luarun.drain()
end)
