-- The hand-written scene-editor bindings: armature listeners, asynchronous loading, the bone's
-- ignore flag, the timeline cache and the timeline's frame-event listener.
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("studio")

local functions = debug.getregistry()["toluafix_refid_function_mapping"]

local function holds(fn)
  for _, value in pairs(functions) do
    if value == fn then return true end
  end
  return false
end

local function recorder()
  local calls = {}
  return calls, function(...) calls[#calls + 1] = {n = select("#", ...), ...} end
end

local function countText(method, class, given, expected)
  return string.format("'%s' function of %s has wrong number of arguments: %d, was expecting %d\n",
                       method, class, given, expected)
end

t.case("a movement listener hears the armature, the movement type and the movement id", function()
  local armature = tvs.Armature:create()
  local animation = armature:getAnimation()
  local calls, f = recorder()
  t.eq(select("#", animation:setMovementEventCallFunc(f)), 0, "no value returned")
  luarun.studio.movementEvent(animation, 1, "walk")
  t.eq(#calls, 1, "calls")
  t.eq(calls[1].n, 3, "arguments")
  t.same(calls[1][1], armature, "armature")
  t.eq(tolua.type(calls[1][1]), "tvs.Armature", "armature type")
  t.eq(calls[1][2], 1, "movement type")
  t.eq(calls[1][3], "walk", "movement id")
  luarun.drain()
end)

t.case("playing a movement from Lua reports its start inside the call", function()
  local animation = tvs.Armature:create():getAnimation()
  local data = tvs.AnimationData:create()
  data:addMovement(tvs.MovementData:create())
  animation:setAnimationData(data)
  local calls, f = recorder()
  animation:setMovementEventCallFunc(f)
  local top = select("#", animation:play(""))
  t.eq(top, 1, "play returns its object")
  t.eq(#calls, 1, "start reported")
  t.eq(calls[1][2], 0, "start")
  t.eq(animation:getCurrentMovementID(), "", "the movement's name")
  luarun.drain()
end)

t.case("a frame listener hears the bone, the event name and both frame indices", function()
  local armature = tvs.Armature:create()
  local bone = tvs.Bone:create("arm")
  armature:addBone(bone, "")
  local animation = armature:getAnimation()
  local calls, f = recorder()
  animation:setFrameEventCallFunc(f)
  luarun.studio.frameEvent(animation, bone, "hit", 3, 5)
  t.eq(calls[1].n, 4, "arguments")
  t.same(calls[1][1], bone, "bone")
  t.eq(tolua.type(calls[1][1]), "tvs.Bone", "bone type")
  t.eq(calls[1][2], "hit", "event name")
  t.eq(calls[1][3], 3, "origin frame")
  t.eq(calls[1][4], 5, "current frame")
  luarun.drain()
end)

t.case("a second listener replaces the first, whose function is then released", function()
  local armature = tvs.Armature:create()
  armature:retain()
  local animation = armature:getAnimation()
  local fCalls, f = recorder()
  local gCalls, g = recorder()
  animation:setMovementEventCallFunc(f)
  animation:setMovementEventCallFunc(g)
  luarun.drain()
  luarun.studio.movementEvent(animation, 0, "run")
  t.eq(#fCalls, 0, "the first is silent")
  t.eq(#gCalls, 1, "the second hears")
  t.falsy(holds(f), "the first function is released")
  t.truthy(holds(g), "the second is kept")
  armature:release()
  luarun.drain()
end)

t.case("a listener may replace itself while it runs", function()
  local animation = tvs.Armature:create():getAnimation()
  local calls, g = recorder()
  animation:setMovementEventCallFunc(function() animation:setMovementEventCallFunc(g) end)
  luarun.studio.movementEvent(animation, 0, "one")
  luarun.studio.movementEvent(animation, 0, "two")
  t.eq(#calls, 1, "the new listener hears the next event")
  t.eq(calls[1][3], "two", "movement id")
  luarun.drain()
end)

t.case("the listeners' functions go with the animation", function()
  local calls, f = recorder()
  do
    local armature = tvs.Armature:create()
    armature:getAnimation():setFrameEventCallFunc(f)
    luarun.drain()
  end
  collectgarbage()
  luarun.drain()
  t.falsy(holds(f), "released with the armature")
end)

t.case("a value that is not a function is accepted and never called", function()
  local animation = tvs.Armature:create():getAnimation()
  animation:setMovementEventCallFunc(42)
  animation:setFrameEventCallFunc(nil)
  luarun.studio.movementEvent(animation, 0, "x")
  luarun.studio.frameEvent(animation, nil, "x", 0, 0)
  luarun.drain()
end)

t.case("the listeners' count errors", function()
  local animation = tvs.Armature:create():getAnimation()
  t.raises(countText("setMovementEventCallFunc", "ArmatureAnimation", 0, 1), animation.setMovementEventCallFunc, animation)
  t.raises(countText("setFrameEventCallFunc", "ArmatureAnimation", 2, 1), animation.setFrameEventCallFunc, animation,
           print, print)
  local timeline = luarun.studio.make("ActionTimeline")
  t.raises(countText("setFrameEventCallFunc", "ActionTimeline", 0, 1), timeline.setFrameEventCallFunc, timeline)
  luarun.drain()
end)

t.case("asynchronous loading reports each file's progress on later frames", function()
  local manager = tvs.ArmatureDataManager:getInstance()
  local one, f = recorder()
  t.eq(select("#", manager:addArmatureFileInfoAsync("async/one.json", f)), 0, "no value returned")
  t.eq(#one, 0, "nothing before the next frame")
  local three, g = recorder()
  manager:addArmatureFileInfoAsync("async/two.png", "async/two.plist", "async/two.json", g)
  luarun.studio.step(3)
  t.eq(#one, 1, "one report for one file")
  t.eq(one[1].n, 1, "one argument")
  t.eq(one[1][1], 1, "all loaded")
  t.eq(#three, 2, "a report per file")
  t.eq(three[1][1], 0.5, "half")
  t.eq(three[2][1], 1, "all")
  t.raises(countText("addArmatureFileInfoAsync", "ArmatureDataManager", 3, 4),
           manager.addArmatureFileInfoAsync, manager, "a", "b", f)
  manager:addArmatureFileInfoAsync("async/none.json", "not a function")
  luarun.studio.step(2)
  luarun.drain()
  collectgarbage()
  luarun.drain()
  t.falsy(holds(f) or holds(g), "the functions go with their loads")
end)

t.case("the bone's ignore flag takes Lua truth", function()
  local bone = tvs.Bone:create()
  for _, case in ipairs({{nil, false}, {0, true}, {false, false}, {"", true}}) do
    t.eq(select("#", bone:setIgnoreMovementBoneData(case[1])), 0, "no value returned")
    t.eq(bone:getIgnoreMovementBoneData(), case[2], tostring(case[1]))
    t.eq(bone:isIgnoreMovementBoneData(), case[2], "the generated reader agrees")
  end
  t.raises(countText("setIgnoreMovementBoneData", "Bone ", 0, 1), bone.setIgnoreMovementBoneData, bone)
  t.raises(countText("getIgnoreMovementBoneData", "Bone ", 1, 0), bone.getIgnoreMovementBoneData, bone, true)
  luarun.drain()
end)

t.case("the timeline cache is one plain user value", function()
  local first = tvs.ActionTimelineCache:getInstance()
  t.eq(tolua.type(first), "tvs.ActionTimelineCache", "type")
  t.eq(tvs.ActionTimelineCache:getInstance(), first, "the same userdata")
  t.raises("tvs.ActionTimelineCache:getInstance has wrong number of arguments: -1, was expecting 0\n ",
           tvs.ActionTimelineCache.getInstance)
end)

t.case("a timeline's frame listener hears each event frame under its own class", function()
  local timeline = luarun.studio.make("ActionTimeline")
  local calls, f = recorder()
  t.eq(select("#", timeline:setFrameEventCallFunc(f)), 0, "no value returned")
  local frame = luarun.studio.make("EventFrame")
  luarun.studio.timelineFrame(timeline, frame)
  t.eq(#calls, 1, "calls")
  t.eq(calls[1].n, 1, "arguments")
  t.same(calls[1][1], frame, "frame")
  t.eq(tolua.type(calls[1][1]), "tvs.EventFrame", "frame type")
  luarun.drain()
end)
