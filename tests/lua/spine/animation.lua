-- The skeletal animation module: creating nodes, tracks, the blend function forms, and the event
-- handlers that receive one table per start, end, completion and key event. Nodes play on the
-- running scene, advanced by director frames.
-- Stays in the runner: fixed calls read through their handlers; the frames only play the nodes.
local t = require "testing"
local errors = require "bindingerrors"
luarun.fixture("engine")
luarun.fixture("spine")

local SKELETON = [[{
  "bones": [{"name": "root"}],
  "skins": {"default": {}, "red": {}},
  "events": {"step": {"string": "right"}, "bare": {}},
  "animations": {
    "walk": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 1}]}},
             "events": [{"time": 0.5, "name": "step", "int": 3, "float": 0.25, "string": "left"},
                        {"time": 0.75, "name": "bare"}]},
    "jump": {"bones": {"root": {"rotate": [{"time": 0}, {"time": 0.5}]}}}
  }
}]]
local file = os.tmpname()
local f = assert(io.open(file, "w"))
f:write(SKELETON)
f:close()

local Animation = sp.SkeletonAnimation
local scene = tv.Scene:create()
tv.Director:getInstance():runWithScene(scene)
luarun.frames(1, 0)

-- A new node on the running scene whose handler of `type` records every table it receives.
local function recording(type)
  local node = Animation:create(file, "atlas")
  scene:addChild(node)
  local seen = {}
  node:registerSpineEventHandler(function(event) seen[#seen + 1] = event end, type)
  return node, seen
end

t.case("the set-up: sp, bases, hand-written functions; created nodes are sp.SkeletonAnimation", function()
  t.eq(luarun.spine.setupGrowth, 0, "stack growth")
  local registry = debug.getregistry()
  t.same(getmetatable(getmetatable(sp.SkeletonRenderer)), registry["tv.Node"], "renderer base")
  t.same(getmetatable(getmetatable(Animation)), registry["sp.SkeletonRenderer"], "animation base")
  t.eq(rawget(getmetatable(Animation), "new"), nil, "no new for the animation")
  for _, name in ipairs({"create", "registerSpineEventHandler", "unregisterSpineEventHandler", "setBlendFunc",
                         "addAnimation", "setAnimation"}) do
    t.eq(type(rawget(getmetatable(Animation), name)), "function", name)
  end
  local node = Animation:create(file, "atlas")
  t.eq(tolua.type(node), "sp.SkeletonAnimation", "created node")
  t.eq(luarun.spine.scale(node), 1, "scale 1 with two file names")
  t.eq(luarun.spine.scale(Animation:create(file, "atlas", 0.5)), 0.5, "scale given")
  t.raises("'createWithFile' function of SkeletonAnimation has wrong number of arguments: 1, was expecting 2\n",
           Animation.create, Animation, file)
  t.eq(tolua.type(sp.SkeletonRenderer:new(file, "atlas")), "sp.SkeletonRenderer", "renderer new")
  t.raises(errors.count("member", "sp.SkeletonRenderer:SkeletonRenderer", 1, 2), sp.SkeletonRenderer.new,
           sp.SkeletonRenderer, file)
  t.raises(errors.count("overloaded", "sp.SkeletonRenderer:createWithFile", 1, 2),
           sp.SkeletonRenderer.createWithFile, sp.SkeletonRenderer, file)
end)

t.case("generated rows that cannot convert, and skins", function()
  local node = Animation:create(file, "atlas")
  t.raises(errors.invalid("lua_tavik_spine_SkeletonRenderer_initWithData"), node.initWithData, node, {})
  t.raises(errors.count("member", "sp.SkeletonRenderer:initWithData", 0, 1), node.initWithData, node)
  t.raises(errors.invalid("lua_tavik_spine_SkeletonAnimation_setTrackStartListener"),
           node.setTrackStartListener, node, nil, print)
  t.raises(errors.count("member", "sp.SkeletonAnimation:setTrackStartListener", 1, 2),
           node.setTrackStartListener, node, print)
  t.eq(node:getSkeleton(), nil, "no Lua form for the skeleton")
  t.eq(node:setSkin("red"), true, "a known skin")
  t.eq(node:setSkin("blue"), false, "an unknown skin")
end)

t.case("setBlendFunc: two numbers return nothing, one table returns the node", function()
  local node = Animation:create(file, "atlas")
  t.eq(select("#", node:setBlendFunc(1, 771)), 0, "two numbers: no result")
  t.eq(select(1, luarun.spine.blend(node)), 1, "src")
  t.eq(select(2, luarun.spine.blend(node)), 771, "dst")
  node:setBlendFunc(770, 1)
  t.same(node:setBlendFunc({src = 1, dst = 771}), node, "a table: the node")
  t.eq(node:getBlendFunc().dst, 771, "read back")
  node:setBlendFunc("x", 2)
  t.eq(node:getBlendFunc().src, 1, "a failed read changes nothing")
end)

t.case("addAnimation and setAnimation: counts and failed conversions", function()
  local node = Animation:create(file, "atlas")
  t.same(node:setAnimation(0, "walk", true), node, "setAnimation returns the node")
  t.same(node:addAnimation(0, "jump", false, 0.5), node, "addAnimation returns the node")
  t.eq(select("#", node:addAnimation(0, {}, false)), 0, "a table for a name: nothing")
  t.raises("addAnimation has wrong number of arguments: 2, was expecting 3 \n", node.addAnimation, node, 0, "walk")
  t.raises("setAnimation has wrong number of arguments: 4, was expecting 3 \n", node.setAnimation, node, 0, "walk", true, 1)
end)

t.case("complete: one table per loop, without eventData", function()
  local node, seen = recording(2)
  node:setAnimation(1, "walk", true)
  luarun.frames(25, 0.1)
  t.eq(#seen, 2, "two loops done")
  local e = seen[2]
  t.eq(e.type, "complete", "type")
  t.eq(e.trackIndex, 1, "track")
  t.eq(e.animation, "walk", "animation")
  t.eq(e.loopCount, 2, "loop count")
  t.eq(e.eventData, nil, "no eventData")
end)

t.case("event: eventData carries the key event; a missing text arrives empty", function()
  local node, seen = recording(3)
  node:setAnimation(0, "walk", false)
  luarun.frames(10, 0.1)
  t.eq(#seen, 2, "two key events")
  t.eq(seen[1].type, "event", "type")
  t.eq(seen[1].loopCount, 0, "loop count 0")
  local d = seen[1].eventData
  t.eq(d.name .. d.intValue .. d.floatValue .. d.stringValue, "step30.25left", "first event's data")
  d = seen[2].eventData
  t.eq(d.name .. "/" .. d.stringValue, "bare/", "an event without a text")
end)

t.case("start and end; a second registration releases the first; unregistering by any other type", function()
  local node, seen = recording(0)
  local replaced = {}
  node:registerSpineEventHandler(function(event) replaced[#replaced + 1] = event end, 0)
  node:setAnimation(0, "jump", false)
  luarun.frames(1, 0.1)
  t.eq(#seen, 0, "the first function is never called")
  t.eq(replaced[1].type, "start", "the second is")
  t.eq(replaced[1].animation, "jump", "animation")
  t.truthy(luarun.spine.handler(node, 64) ~= 0, "kept under kind 64")
  node:unregisterSpineEventHandler(9)
  t.eq(luarun.spine.handler(node, 64), 0, "type 9 removes kind 64")
  node:setAnimation(0, "walk", false)
  luarun.frames(1, 0.1)
  t.eq(#replaced, 1, "the released function is not called")

  local ended = {}
  node:registerSpineEventHandler(function(event) ended[#ended + 1] = event.type end, 1)
  node:clearTrack()
  t.eq(ended[1], "end", "clearing the track ends its entry")

  node:registerSpineEventHandler(print, 7)
  t.eq(luarun.spine.handler(node, 71), 0, "type 7 registers nothing")
  t.raises("error in function 'registerSpineEventHandler'.\n     argument #4 is 'number'; '[no object]' expected.\n",
           node.registerSpineEventHandler, node, print, 0, 1)
end)

t.case("a type that is no number of a type registers nothing: the start handler stays", function()
  local nan, inf = 0 / 0, 1 / 0
  for _, kind in ipairs({nan, inf, -inf, 2 ^ 31, 2 ^ 32 - 1, 1e300, -1e300}) do
    local node, seen = recording(0)
    local stray = 0
    node:registerSpineEventHandler(function() stray = stray + 1 end, kind)
    node:setAnimation(0, "jump", false)
    luarun.frames(1, 0.1)
    t.eq(#seen == 1 and seen[1].type, "start", tostring(kind) .. ": the start handler hears the start")
    t.eq(stray, 0, tostring(kind) .. ": the function given with it is never called")
    node:removeFromParent()
  end
end)

t.case("setStartListener removes the start listener registerSpineEventHandler installed", function()
  local node, seen = recording(0)
  t.same(node:setStartListener(function() error("never") end), node, "returns the node")
  node:setAnimation(0, "walk", false)
  luarun.frames(1, 0.1)
  t.eq(#seen, 0, "no start reported")
end)

os.remove(file)
