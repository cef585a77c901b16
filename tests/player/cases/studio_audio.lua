-- The scene editor's audio component is heard: its effects and its background music play through
-- the audio engine at the volumes it sets, a looped effect or track plays on past its file's end,
-- a paused effect is quiet, and the looped effect it started stops when its node leaves the
-- scene. An armature frame's sound plays when its movement passes it.
local T = require "playertest"

T.run(function()
  local a = T.toneFile("a.wav", {{freq = 440, seconds = 0.2, amplitude = 0.4}})
  local e = T.toneFile("e.wav", {{freq = 660, seconds = 0.25, amplitude = 0.4}})
  local scene = tv.Scene:create()
  local holder = tv.Node:create()
  scene:addChild(holder)
  local audio = tvs.ComAudio:create()
  holder:addComponent(audio)
  T.show(scene)
  audio:preloadEffect(a)

  local function heard(play, seconds)
    local mark = T.mixSeconds()
    local result = play()
    local mix, on = T.mixHeard(mark, seconds)
    T.check(on < mark + 0.25, "heard when played")
    return mix, on, result
  end

  local mix, on = heard(function() return audio:playEffect(a) end, 0.4)
  local off = select(2, mix:sound(on, on + 0.4))
  T.near(off - on, 0.2, 0.015, "the effect's length")
  local full = mix:tone(440, on + 0.02, on + 0.18)
  T.check(full > 0.15, "the effect is loud: " .. full)

  audio:setEffectsVolume(0.5)
  T.eq(audio:getEffectsVolume(), 0.5, "the engine's effects volume")
  mix, on = heard(function() return audio:playEffect(a) end, 0.3)
  T.near(mix:tone(440, on + 0.02, on + 0.18) / full, 0.5, 0.05, "effects volume 0.5 halves it")
  audio:setEffectsVolume(1)

  -- The file and loop flag set on the component are what the argument-less form plays.
  audio:setFile(e)
  audio:setLoop(true)
  local id
  mix, on, id = heard(function() return audio:playEffect() end, 0.6)
  T.eq(mix:longestSilence(on, on + 0.55), 0, "the looped effect plays on past its length")
  T.check(mix:tone(660, on + 0.3, on + 0.5) > full * 0.8, "its own pitch")
  audio:pauseEffect(id)
  local paused = T.mixSeconds()
  mix = T.mixUntil(paused + 0.3)
  T.eq(mix:sound(paused + 0.15, paused + 0.3), nil, "quiet while paused")
  audio:resumeEffect(id)
  local resumed = T.mixSeconds()
  mix = T.mixUntil(resumed + 0.3)
  T.check(mix:sound(resumed, resumed + 0.3), "heard again when resumed")

  -- Leaving the scene stops the looped effect the component started.
  holder:retain()
  holder:removeFromParent()
  local left = T.mixSeconds()
  mix = T.mixUntil(left + 0.35)
  T.eq(mix:sound(left + 0.15, left + 0.35), nil, "quiet once its node left the scene")
  scene:addChild(holder)
  holder:release()

  -- An armature frame's sound plays when its movement passes the frame, not when it is shown.
  local beat = T.toneFile("beat.wav", {{freq = 880, seconds = 0.15, amplitude = 0.4}})
  local file = T.projectFile("beat.ExportJson")
  local f = assert(io.open(file, "w"))
  f:write('{"armature_data": [{"name": "drummer", "bone_data": [{"name": "stick"}]}], ' ..
          '"animation_data": [{"name": "drummer", "mov_data": [{"name": "hit", "dr": 20, "lp": false, ' ..
          '"mov_bone_data": [{"name": "stick", "frame_data": [{"fi": 0}, {"fi": 10, "sd": "' .. beat .. '"}]}]}]}]}')
  f:close()
  tvs.ArmatureDataManager:getInstance():addArmatureFileInfo(file)
  local drummer = tvs.Armature:create("drummer")
  scene:addChild(drummer)
  drummer:getAnimation():setSpeedScale(0.25)  -- frame 10 comes two thirds of a second in
  -- The next frame's time step counts from this frame's start: let the slow set-up above pass
  -- in a frame of its own, so the movement is not credited with it.
  T.frames(1)
  local mark = T.mixSeconds()
  drummer:getAnimation():play("hit")
  mix, on = T.mixHeard(mark, 0.2)
  T.check(mix:tone(880, on + 0.02, on + 0.13) > 0.15, "the frame's sound at its pitch")
  T.check(on > mark + 0.35, string.format("once the movement reached its frame (%.3f after)", on - mark))
  drummer:getAnimation():gotoAndPause(15)
  local paused = T.mixSeconds()
  mix = T.mixUntil(paused + 0.4)
  T.eq(mix:sound(paused + 0.05, paused + 0.4), nil, "showing a frame past it plays nothing")

  -- Background music, looped, at the component's music volume.
  mix, on = heard(function() audio:playBackgroundMusic(a, true) end, 0.6)
  T.eq(audio:isBackgroundMusicPlaying(), true, "the music plays")
  T.eq(mix:longestSilence(on, on + 0.55), 0, "the looped track plays on past its end")
  local music = mix:tone(440, on + 0.25, on + 0.45)
  T.check(music > 0.15, "the music is loud: " .. music)
  audio:setBackgroundMusicVolume(0.25)
  local changed = T.mixSeconds()
  mix = T.mixUntil(changed + 0.35)
  T.near(mix:tone(440, changed + 0.15, changed + 0.35) / music, 0.25, 0.04, "music volume 0.25")
  audio:stopBackgroundMusic()
  local stopped = T.mixSeconds()
  mix = T.mixUntil(stopped + 0.3)
  T.eq(mix:sound(stopped + 0.15, stopped + 0.3), nil, "quiet once the music stopped")
end)
