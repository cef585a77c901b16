-- The player's Lua state as scripts see it: print, release_print and the script loader.
local t = require "testing"

t.case("print and release_print are globals that return nothing", function()
  t.eq(type(print), "function")
  t.eq(type(release_print), "function")
  t.eq(select("#", print("silent")), 0, "print results")
  t.eq(select("#", release_print("[state.lua] release_print reaches the log")), 0, "release_print results")
end)

t.case("the script loader sits after the preload searcher", function()
  t.eq(#package.loaders, 5, "loaders")
  local loader = package.loaders[2]
  t.eq(pcall(string.dump, loader), false, "a native loader")
  t.eq(loader("fixtures.bridge.nothing_here"), nil, "no file gives no value")
  local chunk = loader("fixtures.bridge.answer")
  t.eq(type(chunk), "function", "the compiled chunk")
  t.eq(chunk("fixtures.bridge.answer").answer, 42)
end)

t.case("require finds modules through the loader, with dots as folders", function()
  package.path = "./?.lua;" .. package.path
  local module = require "fixtures.bridge.answer"
  t.eq(module.answer, 42)
  t.eq(module.name, "fixtures.bridge.answer")
  t.same(require "fixtures.bridge.answer", module, "loaded once")
end)

t.case("a require error names the module", function()
  local ok, message = pcall(require, "fixtures.bridge.missing_module")
  t.falsy(ok)
  t.truthy(message:find("module 'fixtures.bridge.missing_module' not found", 1, true), message)
end)
