-- tv.SimpleAudioEngine's background music is heard: streamed from its file, looped past its end
-- without a gap, at the music volume; paused it is quiet and resumes, rewound it starts over,
-- stopped it ends; a track that does not loop ends by itself.
local T = require "playertest"

T.run(function()
  local audio = tv.SimpleAudioEngine:getInstance()
  local a = T.toneFile("a.wav", {{freq = 440, seconds = 0.25, amplitude = 0.4}})
  local steps = T.toneFile("steps.wav", {{freq = 440, seconds = 0.2, amplitude = 0.4},
                                          {freq = 880, seconds = 0.4, amplitude = 0.4}})

  audio:preloadMusic(a)  -- opens the device, whose mix starts there
  T.eq(audio:willPlayMusic(), true, "preloaded")
  T.eq(audio:isMusicPlaying(), false, "not playing yet")
  local mark = T.mixSeconds()
  audio:playMusic(a, true)
  T.eq(audio:isMusicPlaying(), true, "playing")
  local mix, on = T.mixHeard(mark, 0.8)
  T.check(on < mark + 0.25, "heard when played")
  T.eq(mix:longestSilence(on, on + 0.8), 0, "looped past its end without a gap")
  local full = mix:tone(440, on + 0.3, on + 0.45)
  T.check(full > 0.15, "the tone is loud: " .. full)

  audio:setMusicVolume(0.5)
  local changed = T.mixSeconds()
  mix = T.mixUntil(changed + 0.35)
  T.near(mix:tone(440, changed + 0.15, changed + 0.35) / full, 0.5, 0.05, "music volume 0.5 halves it")
  audio:setMusicVolume(1)

  audio:pauseMusic()
  T.eq(audio:isMusicPlaying(), false, "paused")
  local paused = T.mixSeconds()
  mix = T.mixUntil(paused + 0.3)
  T.eq(mix:sound(paused + 0.15, paused + 0.3), nil, "quiet while paused")
  audio:resumeMusic()
  T.eq(audio:isMusicPlaying(), true, "resumed")
  local resumed = T.mixSeconds()
  mix = T.mixUntil(resumed + 0.3)
  T.check(mix:sound(resumed, resumed + 0.3), "heard again")
  audio:stopMusic()
  T.eq(audio:isMusicPlaying(), false, "stopped")
  local stopped = T.mixSeconds()
  mix = T.mixUntil(stopped + 0.3)
  T.eq(mix:sound(stopped + 0.15, stopped + 0.3), nil, "quiet once stopped")
  T.eq(audio:willPlayMusic(), true, "the track stays loaded")

  -- A track that does not loop: rewound while its second tone plays, it starts over.
  mark = T.mixSeconds()
  audio:playMusic(steps)
  mix, on = T.mixHeard(mark, 0.3)
  audio:rewindMusic()
  local rewound = T.mixSeconds()
  mix = T.mixUntil(rewound + 0.15)
  T.check(mix:tone(440, rewound + 0.05, rewound + 0.15) > full * 0.8, "the first tone again")
  local endedAt
  T.waitUntil(function()
    endedAt = T.mixSeconds()
    return not audio:isMusicPlaying()
  end, "the track's end", 600)
  mix = T.mix()
  local off = select(2, mix:sound(rewound, mix.seconds))
  T.check(off > rewound + 0.55, "it played through after the rewind")
  T.check(endedAt >= off - 0.03, "it no longer plays once all of it was written")
end)
