-- tv.SimpleAudioEngine's background music is heard: streamed from its file, looped past its end
-- without a gap, at the music volume (kept within 0 and 1); paused it is quiet and resumes,
-- rewound it starts over, stopped it ends; a track that does not loop ends by itself.
local T = require "playertest"

T.run(function()
  local audio = tv.SimpleAudioEngine:getInstance()
  local a = T.toneFile("a.wav", {{freq = 440, seconds = 0.25, amplitude = 0.4}})
  -- Its second tone lasts long enough that the rewind comes while it plays, slow frames or not.
  local steps = T.toneFile("steps.wav", {{freq = 440, seconds = 0.2, amplitude = 0.4},
                                          {freq = 880, seconds = 1.2, amplitude = 0.4}})

  audio:preloadMusic(a)  -- opens the device, whose mix starts there
  T.eq(audio:willPlayMusic(), true, "preloaded")
  T.eq(audio:isMusicPlaying(), false, "not playing yet")
  local mix, on = T.heard(function()
    audio:playMusic(a, true)
    T.eq(audio:isMusicPlaying(), true, "playing")
  end, 0.8)
  T.eq(mix:longestSilence(on, on + 0.8), 0, "looped past its end without a gap")
  local full = mix:tone(440, on + 0.3, on + 0.45)
  T.check(full > 0.15, "the tone is loud: " .. full)

  local _, changedBy = T.soundChange(function() audio:setMusicVolume(0.5) end)
  mix = T.mixUntil(changedBy + 0.2)
  T.near(mix:tone(440, changedBy, changedBy + 0.2) / full, 0.5, 0.05, "music volume 0.5 halves it")
  -- Volumes past either end are heard as the end they passed; one that is not a number as 0.
  for _, case in ipairs({{2, 1}, {-1, 0}, {0.25, 0.25}, {0 / 0, 0}}) do
    _, changedBy = T.soundChange(function() audio:setMusicVolume(case[1]) end)
    mix = T.mixUntil(changedBy + 0.2)
    local what = "music volume " .. tostring(case[1]) .. " is heard as " .. case[2]
    if case[2] == 0 then
      T.eq(mix:sound(changedBy, changedBy + 0.2), nil, what)
    else
      T.near(mix:tone(440, changedBy, changedBy + 0.2) / full, case[2], 0.05, what)
    end
  end
  audio:setMusicVolume(1)

  local _, pausedBy = T.soundChange(function()
    audio:pauseMusic()
    T.eq(audio:isMusicPlaying(), false, "paused")
  end)
  mix = T.mixUntil(pausedBy + 0.2)
  T.eq(mix:sound(pausedBy, pausedBy + 0.2), nil, "quiet while paused")
  local resumedFrom, resumedBy = T.soundChange(function()
    audio:resumeMusic()
    T.eq(audio:isMusicPlaying(), true, "resumed")
  end)
  mix = T.mixUntil(resumedBy + 0.1)
  local again = mix:sound(resumedFrom, resumedBy + 0.1)
  T.check(again and again <= resumedBy, "heard again when resumed")
  local _, stoppedBy = T.soundChange(function()
    audio:stopMusic()
    T.eq(audio:isMusicPlaying(), false, "stopped")
  end)
  mix = T.mixUntil(stoppedBy + 0.2)
  T.eq(mix:sound(stoppedBy, stoppedBy + 0.2), nil, "quiet once stopped")
  T.eq(audio:willPlayMusic(), true, "the track stays loaded")

  -- A track that does not loop: rewound while its second tone plays, it starts over and plays
  -- through to its end. The track's end in the mix tells where it began again: its whole length
  -- before that end, a moment within the change's span, holds its first tone and then its second.
  mix, on = T.heard(function() audio:playMusic(steps) end, 0.3)
  local rewound, rewoundBy = T.soundChange(function() audio:rewindMusic() end)
  local endedAt
  T.waitOffFrame(function()
    endedAt = T.mixSeconds()
    return not audio:isMusicPlaying()
  end, "the track's end")
  mix = T.mix()
  local off = select(2, mix:sound(rewound, mix.seconds))
  local again = off - 1.4
  T.check(again >= rewound - 0.002 and again <= rewoundBy,
          string.format("it began again within the rewind's span (%.3f s, the span %.3f to %.3f s)", again, rewound,
                        rewoundBy))
  T.eq(mix:longestSilence(again, off), 0, "played through after the rewind")
  T.check(mix:tone(440, again + 0.02, again + 0.18) > full * 0.8, "the first tone again")
  T.check(mix:tone(880, again + 0.22, off - 0.02) > full * 0.8, "then the second")
  T.check(endedAt >= off - T.mixStep(),
          string.format("it no longer plays once all of it was mixed (%.3f s early)", off - endedAt))
end)
