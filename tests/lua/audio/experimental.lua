-- The experimental audio module: tvexp.AudioEngine's statics, finish callbacks driven by frames,
-- and tvexp.AudioProfile's fields as properties.
local t = require "testing"
local errors = require "bindingerrors"
local sweep = require "sweep"
local wavefile = require "wavefile"
luarun.fixture("engine")
luarun.fixture("audioengine")

local Audio, Profile = tvexp.AudioEngine, tvexp.AudioProfile

local half, quarter = wavefile.write(0.5), wavefile.write(0.25)

t.case("the set-up adds the hand-written parts and leaves the stack alone", function()
  t.eq(luarun.audio.setupGrowth, 0, "stack growth")
  t.eq(#sweep.functionsOf(Audio), 25, "engine functions")
  t.eq(type(rawget(getmetatable(Audio), "setFinishCallback")), "function", "setFinishCallback")
  for _, name in ipairs({"name", "maxInstances", "minDelay"}) do
    t.eq(type(rawget(getmetatable(Profile), ".get")[name]), "function", name .. " getter")
    t.eq(type(rawget(getmetatable(Profile), ".set")[name]), "function", name .. " setter")
  end
end)

t.case("play2d: defaults, state, count error", function()
  local id = Audio:play2d(half)
  t.truthy(id >= 0, "an id")
  t.eq(Audio:isLoop(id), false, "loop defaults to false")
  t.eq(Audio:getVolume(id), 1, "volume defaults to 1")
  t.eq(Audio:getDuration(id), 0.5, "length read from the file")
  t.eq(Audio:getState(id), 1, "playing")
  t.same(Audio:pause(id), Audio, "a void static returns the class table")
  t.eq(Audio:getState(id), 2, "paused")
  Audio:stop(id)
  t.eq(Audio:getState(id), -1, "stopped")
  t.eq(Audio:play2d("no/such.wav"), -1, "a missing file")
  t.raises(errors.count("static", "tvexp.AudioEngine:play2d", 5, 1), Audio.play2d, Audio, half, false, 1, nil, 5)
  t.raises(errors.count("static", "tvexp.AudioEngine:play2d", 0, 1), Audio.play2d, Audio)
end)

t.case("a finish callback runs once, with the id and the path, when the sound ends", function()
  local calls = {}
  local id = Audio:play2d(quarter)
  t.raises("tvexp.AudioEngine:setFinishCallback has wrong number of arguments: 1, was expecting 2\n ",
           Audio.setFinishCallback, Audio, id)
  t.raises("invalid arguments in function 'lua_tavik_audioengine_AudioEngine_setFinishCallback'",
           Audio.setFinishCallback, Audio, "x", print)
  t.eq(select("#", Audio:setFinishCallback(id, function(...) calls[#calls + 1] = {...} end)), 0, "no result")
  luarun.audio.frames(10, 0.02)
  t.eq(#calls, 0, "not yet")
  t.eq(math.floor(Audio:getCurrentTime(id) * 100 + 0.5), 20, "time advances with frames")
  luarun.audio.frames(10, 0.02)
  t.eq(#calls, 1, "ended once")
  t.eq(calls[1][1], id, "audio id")
  t.eq(calls[1][2], quarter, "file path")
  luarun.audio.frames(10, 0.02)
  t.eq(#calls, 1, "never again")

  local looped = Audio:play2d(quarter, true)
  Audio:setFinishCallback(looped, function() calls[#calls + 1] = "loop" end)
  luarun.audio.frames(30, 0.02)
  t.eq(#calls, 1, "a looping sound does not end")
  Audio:setLoop(looped, false)
  luarun.audio.frames(15, 0.02)
  t.eq(calls[2], "loop", "without a sound device it keeps the director's time, and ends once its loop is off")
end)

t.case("getProfile looks up by name; preload with a function only preloads", function()
  local p = Profile:new()
  p.name = "3"
  p.maxInstances = 1
  local first = Audio:play2d(half, false, 0.5, p)
  t.truthy(first >= 0, "played with a profile")
  t.eq(Audio:play2d(half, false, 0.5, p), -1, "the profile's limit refuses a second")
  t.eq(Audio:getProfile(3).maxInstances, 1, "the number 3 names the profile \"3\"")
  t.eq(Audio:getProfile("nothing"), nil, "an unknown name")
  t.raises(errors.count("overloaded", "tvexp.AudioEngine:getProfile", 1, 1), Audio.getProfile, Audio, {})
  local called = false
  t.same(Audio:preload(quarter, function() called = true end), Audio, "preload returns the class table")
  luarun.audio.frames(2, 0.02)
  t.eq(called, false, "the function is never called")
  Audio:stopAll()
end)

t.case("profile fields: conversions and ownership", function()
  local p = Profile:new()
  t.eq(tolua.type(p), "tvexp.AudioProfile", "new")
  for _, c in ipairs({{"maxInstances", 2.9, 2}, {"maxInstances", "x", 0}, {"maxInstances", "7", 7},
                      {"minDelay", "x", 0}, {"minDelay", 0.25, 0.25}, {"name", 12, "12"}, {"name", {}, "12"}}) do
    p[c[1]] = c[2]
    t.eq(p[c[1]], c[3], c[1] .. " set to " .. tostring(c[2]))
  end
  t.raises(errors.count("member", "tvexp.AudioProfile:AudioProfile", 1, 0), Profile.new, Profile, 1)
  local default = Audio:getDefaultProfile()
  default = nil
  collectgarbage()
  t.eq(Audio:getDefaultProfile().name, "default", "an engine-owned profile survives collection")
end)

t.case("max instances and end", function()
  t.eq(Audio:getMaxAudioInstance(), 24, "default")
  t.eq(Audio:setMaxAudioInstance(0), false, "refused")
  t.eq(Audio:setMaxAudioInstance(2), true, "accepted")
  Audio:play2d(half)
  Audio:play2d(half)
  t.eq(Audio:play2d(half), -1, "full")
  Audio:setMaxAudioInstance(24)
  local id = Audio:play2d(half)
  Audio:setFinishCallback(id, function() error("end does not finish sounds") end)
  t.same(Audio["end"](Audio), Audio, "end")
  luarun.audio.frames(40, 0.02)
  Audio["end"](Audio)
end)

wavefile.removeAll()
