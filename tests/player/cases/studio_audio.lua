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

  local mix, on, off = T.heard(function() return audio:playEffect(a) end, 0.4)
  T.near(off - on, 0.2, 0.002, "the effect's length")
  local full = mix:tone(440, on + 0.02, on + 0.18)
  T.check(full > 0.15, "the effect is loud: " .. full)

  audio:setEffectsVolume(0.5)
  T.eq(audio:getEffectsVolume(), 0.5, "the engine's effects volume")
  mix, on = T.heard(function() return audio:playEffect(a) end, 0.3)
  T.near(mix:tone(440, on + 0.02, on + 0.18) / full, 0.5, 0.05, "effects volume 0.5 halves it")
  audio:setEffectsVolume(1)

  -- The file and loop flag set on the component are what the argument-less form plays.
  audio:setFile(e)
  audio:setLoop(true)
  local id
  mix, on, _, id = T.heard(function() return audio:playEffect() end, 0.6)
  T.eq(mix:longestSilence(on, on + 0.55), 0, "the looped effect plays on past its length")
  T.check(mix:tone(660, on + 0.3, on + 0.5) > full * 0.8, "its own pitch")
  local _, pausedBy = T.soundChange(function() audio:pauseEffect(id) end)
  mix = T.mixUntil(pausedBy + 0.2)
  T.eq(mix:sound(pausedBy, pausedBy + 0.2), nil, "quiet while paused")
  local resumedFrom, resumedBy = T.soundChange(function() audio:resumeEffect(id) end)
  mix = T.mixUntil(resumedBy + 0.1)
  local again = mix:sound(resumedFrom, resumedBy + 0.1)
  T.check(again and again <= resumedBy, "heard again when resumed")

  -- Leaving the scene stops the looped effect the component started.
  holder:retain()
  local _, leftBy = T.soundChange(function() holder:removeFromParent() end)
  mix = T.mixUntil(leftBy + 0.2)
  T.eq(mix:sound(leftBy, leftBy + 0.2), nil, "quiet once its node left the scene")
  scene:addChild(holder)
  holder:release()

  -- An armature frame's sound plays when its movement passes the frame, not when it is shown:
  -- the frame's event tells the frame in which the movement passed it.
  local beat = T.toneFile("beat.wav", {{freq = 880, seconds = 0.15, amplitude = 0.4}})
  local file = T.projectFile("beat.ExportJson")
  local f = assert(io.open(file, "w"))
  f:write('{"armature_data": [{"name": "drummer", "bone_data": [{"name": "stick"}]}], ' ..
          '"animation_data": [{"name": "drummer", "mov_data": [{"name": "hit", "dr": 20, "lp": false, ' ..
          '"mov_bone_data": [{"name": "stick", "frame_data": [{"fi": 0}, ' ..
          '{"fi": 10, "evt": "beat", "sd": "' .. beat .. '"}]}]}]}]}')
  f:close()
  tvs.ArmatureDataManager:getInstance():addArmatureFileInfo(file)
  local drummer = tvs.Armature:create("drummer")
  scene:addChild(drummer)
  drummer:getAnimation():setSpeedScale(0.25)  -- frame 10 comes some frames in
  local passed = false
  drummer:getAnimation():setFrameEventCallFunc(function() passed = true end)
  -- The next frame's time step counts from this frame's start: let the slow set-up above pass
  -- in a frame of its own, so the movement is not credited with it.
  T.frames(1)
  local mark = T.quiet()
  drummer:getAnimation():play("hit")
  local before, frames = mark, 0
  T.waitUntil(function()
    if not passed then
      before = T.mixSeconds()
      frames = frames + 1
    end
    return passed
  end, "the movement to pass its frame")
  local _, by = T.soundChange(function() end)
  T.check(frames > 1, "the movement passed its frame " .. frames .. " frames after it started")
  mix, on = T.mixHeard(before, 0.2)
  T.check(mix:tone(880, on + 0.02, on + 0.13) > 0.15, "the frame's sound at its pitch")
  T.check(on <= by, string.format("heard in the frame the movement passed its frame (%.3f s of mix, by %.3f)", on, by))
  T.eq(mix:sound(mark, before), nil, "nothing before")
  local _, pausedBy = T.soundChange(function() drummer:getAnimation():gotoAndPause(15) end)
  mix = T.mixUntil(pausedBy + 0.3)
  T.eq(mix:sound(pausedBy, pausedBy + 0.3), nil, "showing a frame past it plays nothing")

  -- Background music, looped, at the component's music volume.
  mix, on = T.heard(function() audio:playBackgroundMusic(a, true) end, 0.6)
  T.eq(audio:isBackgroundMusicPlaying(), true, "the music plays")
  T.eq(mix:longestSilence(on, on + 0.55), 0, "the looped track plays on past its end")
  local music = mix:tone(440, on + 0.25, on + 0.45)
  T.check(music > 0.15, "the music is loud: " .. music)
  local _, changedBy = T.soundChange(function() audio:setBackgroundMusicVolume(0.25) end)
  mix = T.mixUntil(changedBy + 0.2)
  T.near(mix:tone(440, changedBy, changedBy + 0.2) / music, 0.25, 0.04, "music volume 0.25")
  local _, stoppedBy = T.soundChange(function() audio:stopBackgroundMusic() end)
  mix = T.mixUntil(stoppedBy + 0.2)
  T.eq(mix:sound(stoppedBy, stoppedBy + 0.2), nil, "quiet once the music stopped")
end)
