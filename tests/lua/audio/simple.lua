-- The simple audio module: tv.SimpleAudioEngine's short Lua names, defaults and error texts, on a
-- machine without a sound device.
local t = require "testing"
local errors = require "bindingerrors"
local sweep = require "sweep"
local wavefile = require "wavefile"
luarun.fixture("engine")
luarun.fixture("taviksonara")

local Audio = tv.SimpleAudioEngine
local theme, boom = wavefile.write(0.5), wavefile.write(0.25)

t.case("the set-up registers one class without a base and leaves the stack alone", function()
  t.eq(luarun.sonara.setupGrowth, 0, "stack growth")
  local meta = getmetatable(Audio)
  t.same(meta, debug.getregistry()["tv.SimpleAudioEngine"], "class metatable")
  t.eq(Audio.retain, nil, "no tv.Ref method")
  t.eq(#sweep.functionsOf(Audio), 23, "functions")
  -- The engine's own names live only in messages.
  for _, name in ipairs({"playBackgroundMusic", "end", "preloadBackgroundMusic", "new"}) do
    t.eq(rawget(meta, name), nil, name)
  end
end)

t.case("music: count errors name the engine method; state follows play, pause and stop", function()
  local a = Audio:getInstance()
  t.raises(errors.count("member", "tv.SimpleAudioEngine:playBackgroundMusic", 0, 1), a.playMusic, a)
  t.raises(errors.count("member", "tv.SimpleAudioEngine:playBackgroundMusic", 3, 1),
           a.playMusic, a, "m.ogg", true, 1)
  t.raises(errors.count("member", "tv.SimpleAudioEngine:stopBackgroundMusic", 2, 0),
           a.stopMusic, a, true, true)
  t.eq(a:willPlayMusic(), false, "nothing loaded yet")
  t.same(a:playMusic(theme), a, "playMusic returns its object")
  t.eq(select("#", luarun.sonara.music()), 2, "fixture")
  local path, loop = luarun.sonara.music()
  t.eq(path, theme, "track")
  t.eq(loop, false, "loop defaults to false")
  t.eq(a:isMusicPlaying(), true, "playing")
  a:pauseMusic()
  t.eq(a:isMusicPlaying(), false, "paused")
  a:resumeMusic()
  t.eq(a:isMusicPlaying(), true, "resumed")
  a:stopMusic()
  t.eq(a:willPlayMusic(), true, "stopping keeps the data")
  a:stopMusic(true)
  t.eq(a:willPlayMusic(), false, "released")
  a:playMusic("no/such.ogg", true)
  t.eq(a:isMusicPlaying(), false, "a missing track does not play")
  t.eq(a:willPlayMusic(), false, "and is not loaded")
end)

t.case("the volume getters give what was set clamped to [0, 1] (read back only: without a sound device " ..
       "nothing is heard here)", function()
  local a = Audio:getInstance()
  for _, c in ipairs({{0.25, 0.25}, {2, 1}, {-1, 0}, {0 / 0, 0}}) do
    a:setMusicVolume(c[1])
    a:setEffectsVolume(c[1])
    t.eq(a:getMusicVolume(), c[2], "music volume for " .. tostring(c[1]))
    t.eq(a:getEffectsVolume(), c[2], "effects volume for " .. tostring(c[1]))
  end
end)

t.case("playEffect fills the engine's defaults and returns a new id", function()
  local a = Audio:getInstance()
  local id = a:playEffect(boom)
  t.eq(type(id), "number", "id")
  local e = luarun.sonara.effect(id)
  t.eq(e.filePath, boom, "path")
  t.eq(e.loop, false, "loop")
  t.eq(e.pitch, 1, "pitch")
  t.eq(e.pan, 0, "pan")
  t.eq(e.gain, 1, "gain")
  local folder = luarun.tempWritablePath()
  wavefile.write(0.25, folder .. "42")
  tv.FileUtils:getInstance():addSearchPath(folder)
  local other = a:playEffect(42, true, 0.5, -1, 0.25)
  t.truthy(other ~= id, "ids differ")
  e = luarun.sonara.effect(other)
  t.eq(e.filePath, "42", "a number path is read as its text")
  t.eq(e.loop and e.pitch == 0.5 and e.pan == -1 and e.gain == 0.25, true, "all five reach the engine")
  t.raises(errors.count("member", "tv.SimpleAudioEngine:playEffect", 6, 1),
           a.playEffect, a, "x", false, 1, 0, 1, 9)
  t.raises(errors.invalid("lua_tavik_taviksonara_SimpleAudioEngine_playEffect"), a.playEffect, a, {})
  t.eq(a:playEffect("no/such.wav"), 0, "a missing file gives no effect")
  a:pauseEffect(id)
  t.eq(luarun.sonara.effect(id).paused, true, "paused")
  a:resumeAllEffects()
  t.eq(luarun.sonara.effect(id).paused, false, "resumed")
  a:stopEffect(id)
  t.eq(luarun.sonara.effect(id), nil, "stopped")
  t.truthy(luarun.sonara.effect(other), "the other plays on")
  a:unloadEffect("42")
  t.eq(luarun.sonara.effect(other), nil, "unloading a file stops its effects")
end)

t.case("destroyInstance names end; a userdata kept across it still works", function()
  local a = Audio:getInstance()
  t.raises(errors.count("static", "tv.SimpleAudioEngine:end", 1, 0), Audio.destroyInstance, Audio, 1)
  t.raises(errors.count("static", "tv.SimpleAudioEngine:getInstance", 1, 0), Audio.getInstance, Audio, 1)
  a:playMusic(theme, true)
  t.same(Audio:destroyInstance(), Audio, "destroyInstance returns the class table")
  t.eq(a:isMusicPlaying(), false, "the old userdata sees an engine in its first state")
  t.eq(a:getMusicVolume(), 1, "volume back to 1")
  t.eq(Audio:getInstance():willPlayMusic(), false, "a new engine")
end)

wavefile.removeAll()
