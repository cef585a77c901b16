-- tv.SimpleAudioEngine's effects are heard: a tone file played as an effect is in the written mix
-- when it was played and for as long as it lasts, at its pitch, its pan and the volume asked for;
-- two effects mix; a paused effect is quiet and goes on where it stopped; a looped one outlasts
-- its file; a file that is no sound plays nothing.
local T = require "playertest"

T.run(function()
  local audio = tv.SimpleAudioEngine:getInstance()
  local a = T.toneFile("a.wav", {{freq = 440, seconds = 0.2, amplitude = 0.4}})
  local e = T.toneFile("e.wav", {{freq = 660, seconds = 1, amplitude = 0.4}})
  local long = T.toneFile("long.wav", {{freq = 440, seconds = 1, amplitude = 0.4}})
  local broken = T.projectFile("broken.wav")
  local f = assert(io.open(broken, "wb"))
  f:write("RIFF\0\0\0\0WAVEfmt ")
  f:close()
  audio:preloadEffect(a)
  audio:preloadEffect(e)

  local mix, on, off = T.heard(function() return audio:playEffect(a) end, 0.45)
  T.near(off - on, 0.2, 0.002, "the tone's length")
  local full = mix:tone(440, on + 0.02, on + 0.18)
  T.check(full > 0.15, "the tone is loud: " .. full)
  T.check(mix:tone(660, on + 0.02, on + 0.18) < full * 0.05, "and only that tone")

  audio:setEffectsVolume(0.5)
  mix, on = T.heard(function() return audio:playEffect(a) end, 0.45)
  T.near(mix:tone(440, on + 0.02, on + 0.18) / full, 0.5, 0.05, "effects volume 0.5 halves the amplitude")
  audio:setEffectsVolume(1)
  mix, on = T.heard(function() return audio:playEffect(a, false, 1, 0, 0.5) end, 0.45)
  T.near(mix:tone(440, on + 0.02, on + 0.18) / full, 0.5, 0.05, "gain 0.5 halves it too")

  mix, on, off = T.heard(function() return audio:playEffect(a, false, 2) end, 0.35)
  T.near(off - on, 0.1, 0.002, "pitch 2 plays twice as fast")
  T.check(mix:tone(880, on + 0.01, on + 0.09) > full * 0.8, "an octave up")

  mix, on = T.heard(function() return audio:playEffect(a, false, 1, -1) end, 0.45)
  local left, right = mix:tone(440, on + 0.02, on + 0.18, 1), mix:tone(440, on + 0.02, on + 0.18, 2)
  T.check(left > 2 * right, string.format("pan -1 is on the left (%.3f left, %.3f right)", left, right))

  -- Two effects of a second played in one frame: each may begin a period of the mix after the
  -- other, so they sound together from the later start, which the end of the two tells, to the
  -- earlier end.
  mix, on, off = T.heard(function()
    audio:playEffect(long)
    audio:playEffect(e)
  end, 1.2)
  local both = on + (off - on - 1)
  T.check(both < on + 0.5, string.format("the two begin together (%.3f s apart)", both - on))
  T.near(mix:tone(440, both + 0.03, on + 0.97) / full, 1, 0.1, "two effects: the first")
  T.near(mix:tone(660, both + 0.03, on + 0.97) / full, 1, 0.1, "two effects: the second")

  -- Paused a moment after it began, resumed later: quiet meanwhile, and only the rest is heard.
  local id
  T.whilePlaying("the effect paused while it plays", function()
    mix, on, _, id = T.heard(function() return audio:playEffect(long) end, 0.1)
    local pausedFrom, pausedBy = T.soundChange(function() audio:pauseEffect(id) end)
    if T.playedPast(pausedFrom, on, 1) then
      audio:stopEffect(id)
      return false
    end
    T.mixUntil(pausedBy + 0.3)
    local resumedFrom, resumedBy = T.soundChange(function() audio:resumeEffect(id) end)
    mix = T.mixUntil(resumedBy + 0.3)
    local before = select(2, mix:sound(on, pausedBy))
    local again, over = mix:sound(pausedBy, mix.seconds)
    T.check(before >= pausedFrom, "heard until the pause")
    T.eq(mix:sound(pausedBy, resumedFrom), nil, "quiet while paused")
    T.check(again and again >= resumedFrom and again <= resumedBy, "heard again when resumed")
    mix = T.mixUntil(again + 1.05 - (before - on))
    over = select(2, mix:sound(again, mix.seconds))
    T.near((before - on) + (over - again), 1, 0.002, "the paused effect plays its length in all")
    return true
  end)

  mix, on, _, id = T.heard(function() return audio:playEffect(a, true) end, 0.7)
  T.eq(mix:longestSilence(on, on + 0.6), 0, "a looped effect plays on past its length")
  T.check(mix:tone(440, on + 0.45, on + 0.6) > full * 0.9, "at its full amplitude")
  local _, stoppedBy = T.soundChange(function() audio:stopEffect(id) end)
  mix = T.mixUntil(stoppedBy + 0.2)
  T.eq(mix:sound(stoppedBy, stoppedBy + 0.2), nil, "stopped")

  local mark = T.quiet()
  T.eq(audio:playEffect(broken), 0, "a broken file gives no effect")
  T.eq(audio:playEffect("no/such.wav"), 0, "nor does a missing one")
  mix = T.mixUntil(mark + 0.2)
  T.eq(mix:sound(mark, mark + 0.2), nil, "and nothing is heard")
end)
