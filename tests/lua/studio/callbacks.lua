-- The hand-written scene-editor bindings: armature listeners (hearing movements played in the
-- running scene), asynchronous loading, the bone's ignore flag, the timeline cache and the
-- timeline's frame-event listener (hearing a timeline played on a node).
local t = require "testing"
luarun.fixture("engine")
luarun.fixture("studio")

local functions = debug.getregistry()["toluafix_refid_function_mapping"]

local holds = t.registryHolds
local recorder = t.recorder

local function countText(method, class, given, expected)
  return string.format("'%s' function of %s has wrong number of arguments: %d, was expecting %d\n",
                       method, class, given, expected)
end

-- hero: one bone, arm; its movement walk lasts 4 frames of a 60th with the event "hit" on the
-- arm at frame 2. Played in the running scene through the director's frames.
local scene = tv.Scene:create()
tv.Director:getInstance():runWithScene(scene)
luarun.studio.step(1)
local heroBase = os.tmpname()
local heroPath = heroBase .. ".ExportJson"
do
  local f = assert(io.open(heroPath, "wb"))
  f:write([[
{
  "frame_rate": 60,
  "armature_data": [{"name": "hero", "bone_data": [{"name": "arm"}]}],
  "animation_data": [{"name": "hero", "mov_data": [
    {"name": "walk", "dr": 4, "lp": false, "mov_bone_data": [
      {"name": "arm", "frame_data": [{"fi": 0}, {"fi": 2, "evt": "hit"}, {"fi": 4}]}]}]}]
}]])
  f:close()
end
tvs.ArmatureDataManager:getInstance():addArmatureFileInfo(heroPath)

-- A hero in the running scene, and its animation.
local function hero()
  local armature = tvs.Armature:create("hero")
  scene:addChild(armature)
  return armature, armature:getAnimation()
end

-- Plays the walk to its end; the hero leaves the scene afterwards.
local function walk(armature)
  armature:getAnimation():play("walk")
  luarun.studio.step(10)
  armature:removeFromParent()
end

t.case("a movement listener hears the armature, the movement type and the movement id", function()
  local armature, animation = hero()
  local calls, f = recorder()
  t.eq(select("#", animation:setMovementEventCallFunc(f)), 0, "no value returned")
  walk(armature)
  t.eq(#calls, 2, "the walk's start and its end")
  for i, kind in ipairs({0, 1}) do
    t.eq(calls[i].n, 3, "arguments")
    t.same(calls[i][1], armature, "armature")
    t.eq(tolua.type(calls[i][1]), "tvs.Armature", "armature type")
    t.eq(calls[i][2], kind, "movement type")
    t.eq(calls[i][3], "walk", "movement id")
  end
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
  local armature, animation = hero()
  local calls, f = recorder()
  animation:setFrameEventCallFunc(f)
  local arm = armature:getBone("arm")
  walk(armature)
  t.eq(#calls, 1, "the one event")
  t.eq(calls[1].n, 4, "arguments")
  t.same(calls[1][1], arm, "bone")
  t.eq(tolua.type(calls[1][1]), "tvs.Bone", "bone type")
  t.eq(calls[1][2], "hit", "event name")
  t.eq(calls[1][3], 2, "origin frame")
  t.truthy(calls[1][4] >= 2 and calls[1][4] <= 4, "current frame, at or past it: " .. tostring(calls[1][4]))
  luarun.drain()
end)

t.case("a second listener replaces the first, whose function is then released", function()
  local armature, animation = hero()
  local fCalls, f = recorder()
  local gCalls, g = recorder()
  animation:setMovementEventCallFunc(f)
  animation:setMovementEventCallFunc(g)
  luarun.drain()
  t.falsy(holds(f), "the first function is released")
  t.truthy(holds(g), "the second is kept")
  walk(armature)
  t.eq(#fCalls, 0, "the first is silent")
  t.eq(#gCalls, 2, "the second hears")
  luarun.drain()
end)

t.case("a listener may replace itself while it runs", function()
  local armature, animation = hero()
  local calls, g = recorder()
  animation:setMovementEventCallFunc(function() animation:setMovementEventCallFunc(g) end)
  walk(armature)
  t.eq(#calls, 1, "the new listener hears the next event")
  t.eq(calls[1][2] .. ":" .. calls[1][3], "1:walk", "the walk's end")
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

t.case("a value that is not a function is accepted, replaces the listener and is never called", function()
  local armature, animation = hero()
  local movements, f = recorder()
  local frames, g = recorder()
  animation:setMovementEventCallFunc(f)
  animation:setFrameEventCallFunc(g)
  animation:setMovementEventCallFunc(42)
  animation:setFrameEventCallFunc(nil)
  luarun.drain()
  t.falsy(holds(f) or holds(g), "the functions they replaced are released")
  walk(armature)
  t.eq(#movements + #frames, 0, "nothing hears the walk, and nothing fails")
  luarun.drain()
end)

t.case("the listeners' count errors", function()
  local animation = tvs.Armature:create():getAnimation()
  t.raises(countText("setMovementEventCallFunc", "ArmatureAnimation", 0, 1), animation.setMovementEventCallFunc, animation)
  t.raises(countText("setFrameEventCallFunc", "ArmatureAnimation", 2, 1), animation.setFrameEventCallFunc, animation,
           print, print)
  local timeline = tvs.ActionTimeline:create()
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
  local root = tv.Node:create()
  scene:addChild(root)
  local track = tvs.Timeline:create()
  local first = tvs.EventFrame:create():setEvent("one"):setFrameIndex(1)
  local second = tvs.EventFrame:create():setEvent("two"):setFrameIndex(3)
  track:addFrame(first)
  track:addFrame(second)
  local timeline = tvs.ActionTimeline:create():setDuration(4)
  timeline:addTimeline(track)
  local calls, f = recorder()
  t.eq(select("#", timeline:setFrameEventCallFunc(f)), 0, "no value returned")
  root:runAction(timeline)
  timeline:gotoFrameAndPlay(0, false)
  luarun.studio.step(8)
  t.eq(#calls, 2, "each frame once")
  t.eq(calls[1].n, 1, "arguments")
  t.same(calls[1][1], first, "the first frame")
  t.same(calls[2][1], second, "then the second")
  t.eq(tolua.type(calls[1][1]), "tvs.EventFrame", "frame type")
  root:removeFromParent()
  luarun.drain()
end)

os.remove(heroPath)
os.remove(heroBase)
