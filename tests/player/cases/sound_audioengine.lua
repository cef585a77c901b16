-- tvexp.AudioEngine's sounds are heard: a tone is in the written mix at its volume; its current
-- time follows the playback; its finish callback comes in a frame after its whole length was
-- mixed; a seek plays from the new place; a playing sound takes a new volume and a change of its
-- loop; a stopped sound is quiet; a looped sound outlasts its file; a paused sound is quiet with
-- its time held; a long sound streams; a file that is no sound gives no id and plays nothing.
local T = require "playertest"

T.run(function()
  local Audio = tvexp.AudioEngine
  local a = T.toneFile("a.wav", {{freq = 440, seconds = 0.3, amplitude = 0.4}})
  local long = T.toneFile("long.wav", {{freq = 440, seconds = 0.6, amplitude = 0.4}})
  local steps = T.toneFile("steps.wav", {{freq = 440, seconds = 0.3, amplitude = 0.4},
                                          {freq = 880, seconds = 0.3, amplitude = 0.4}})
  Audio:preload(a)

  -- The finish callback, and the time read back while the sound plays.
  local mark = T.quiet()
  local id = Audio:play2d(long)
  T.check(id >= 0, "an id")
  T.near(Audio:getDuration(id), 0.6, 0.001, "the file's length")
  local finished, times = nil, {}
  Audio:setFinishCallback(id, function(...)
    T.eq(finished, nil, "called once")
    finished = {written = T.mixSeconds(), args = {...}}
  end)
  T.waitOffFrame(function()
    if not finished then
      local before = T.mixSeconds()
      local time = Audio:getCurrentTime(id)
      times[#times + 1] = {before, time, T.mixSeconds()}
    end
    return finished ~= nil
  end, "the finish callback")
  local mix = T.mix()
  local on, off = mix:sound(mark, mix.seconds)
  T.near(off - on, 0.6, 0.002, "the tone's length was heard")
  local full = mix:tone(440, on + 0.02, on + 0.28)
  T.check(full > 0.15, "the tone is loud: " .. full)
  -- What the device has mixed and not yet written (mixStep) is all the callback may be ahead of
  -- the mix by: the sound ended once its last period was mixed.
  T.check(finished.written >= off - T.mixStep(),
          string.format("the callback came after the sound was mixed (%.3f s early)", off - finished.written))
  T.eq(finished.args[1], id, "the callback's id")
  T.eq(finished.args[2], long, "the callback's path")
  T.eq(Audio:getState(id), -1, "the sound is gone")
  -- The time read in a frame is how much of the sound the mix held then: at least what was
  -- written before the call, at most what was written after it and what the device had mixed
  -- and not yet written (give or take the time's single precision).
  T.check(#times > 0, "times read while it played")
  local function played(written) return math.max(0, math.min(0.6, written - on)) end
  for _, t in ipairs(times) do
    T.check(t[2] >= played(t[1]) - 0.001 and t[2] <= played(t[3] + T.mixStep()) + 0.001,
            string.format("time %.3f with %.3f to %.3f s written", t[2], played(t[1]), played(t[3])))
  end

  -- Volume, and a seek to the second half of a two-tone file.
  mark = T.quiet()
  Audio:play2d(a, false, 0.5)
  mix, on = T.mixHeard(mark, 0.3)
  T.near(mix:tone(440, on + 0.02, on + 0.28) / full, 0.5, 0.05, "volume 0.5 halves the amplitude")
  mark = T.quiet()
  id = Audio:play2d(steps)
  T.eq(Audio:setCurrentTime(id, 0.3), true, "seek")
  T.eq(Audio:setCurrentTime(id, 0.7), false, "past the end")
  mix, on = T.mixHeard(mark, 0.35)
  off = select(2, mix:sound(on, on + 0.35))
  T.check(off - on < 0.35, "only the second half is heard: " .. (off - on))
  T.check(mix:tone(880, off - 0.2, off - 0.02) > full * 0.8, "the second tone")
  T.check(mix:tone(440, off - 0.2, off - 0.02) < full * 0.05, "not the first")

  -- A playing sound takes a new volume from the frame after the call: a looped tone at full
  -- volume turned down to a quarter is heard at a quarter from then on.
  mark = T.quiet()
  id = Audio:play2d(a, true)
  mix, on = T.mixHeard(mark, 0.3)
  local from, by = T.soundChange(function() Audio:setVolume(id, 0.25) end)
  mix = T.mixUntil(by + 0.3)
  T.near(mix:tone(440, on + 0.02, from) / full, 1, 0.05, "full volume before the change")
  T.near(mix:tone(440, by, by + 0.3) / full, 0.25, 0.03, "a quarter of it once changed")
  local _, stoppedBy = T.soundChange(function() Audio:stop(id) end)
  mix = T.mixUntil(stoppedBy + 0.2)
  T.eq(mix:sound(stoppedBy, stoppedBy + 0.2), nil, "quiet once stopped")

  -- A playing sound takes a change of its loop. Looped before its end, it plays on past it,
  -- decoded whole from its start, or streamed from its file (sought to its last second) from
  -- a second after it began: the stream may sound from its start until the seek and stop for a
  -- moment there, within the frame it was played in.
  local second = T.toneFile("second.wav", {{freq = 440, seconds = 1, amplitude = 0.4}})
  local streamed = T.toneFile("streamed.wav", {{freq = 440, seconds = 11, amplitude = 0.4}}, 8000)
  -- Each has a second left to play when it is heard.
  for _, row in ipairs({{"decoded whole", second, nil, 0}, {"streamed", streamed, 10, 1.1}}) do
    T.whilePlaying(row[1] .. ": looped while it plays", function()
      mark = T.quiet()
      id = Audio:play2d(row[2])
      if row[3] then T.eq(Audio:setCurrentTime(id, row[3]), true, row[1] .. ": sought") end
      mix, on = T.mixHeard(mark, 0.1)
      local looped = T.soundChange(function() Audio:setLoop(id, true) end)
      if T.playedPast(looped, on, 1) then
        Audio:stop(id)
        return false
      end
      mix = T.mixUntil(on + 1.5)
      T.eq(mix:longestSilence(on + row[4], on + 1.5), 0, row[1] .. ": looped while playing, it plays on past its end")
      Audio:stop(id)
      return true
    end)
  end
  -- Unlooped in the middle of its second pass, it ends at that pass's end, two of its lengths
  -- after its own start to the sample (not cut, not going on), and says so. Were the change
  -- late enough to be taken in the third pass, that one's end would be as right.
  mark = T.quiet()
  id = Audio:play2d(second, true)
  local ended
  Audio:setFinishCallback(id, function() ended = T.mixSeconds() end)
  mix, on = T.mixHeard(mark, 1.5)
  from, by = T.soundChange(function() Audio:setLoop(id, false) end)
  T.waitOffFrame(function() return ended ~= nil end, "the end of the pass under way")
  mix = T.mix()
  off = select(2, mix:sound(on, mix.seconds))
  local passes = math.floor(off - on + 0.5)
  T.check(passes >= math.ceil(from - on) and passes <= math.ceil(by - on),
          string.format("it ends with pass %d (%.4f s after its start), the change was taken %.3f to %.3f s in",
                        passes, off - on, from - on, by - on))
  T.near(off - on, passes, 0.002, "it ends where that pass ends")
  T.check(ended >= off - T.mixStep(), string.format("it said so once it ended (%.3f s early)", off - ended))

  -- A loop plays on; paused, it is quiet and its time stands still.
  mark = T.quiet()
  id = Audio:play2d(a, true)
  mix, on = T.mixHeard(mark, 0.7)
  T.eq(mix:longestSilence(on, on + 0.7), 0, "a looped sound plays on past its length")
  T.eq(Audio:getState(id), 1, "playing")
  T.check(Audio:getCurrentTime(id) < 0.3, "its time starts again with each loop")
  Audio:pauseAll()
  local paused = T.mixSeconds()
  T.mixUntil(paused + 0.1)
  local at = Audio:getCurrentTime(id)
  mix = T.mixUntil(paused + 0.3)
  T.eq(Audio:getState(id), 2, "paused")
  T.eq(Audio:getCurrentTime(id), at, "time held")
  T.eq(mix:sound(paused + 0.15, paused + 0.3), nil, "quiet")
  Audio:resumeAll()
  local resumed = T.mixSeconds()
  mix = T.mixUntil(resumed + 0.3)
  T.check(mix:sound(resumed, resumed + 0.3), "heard again")
  Audio:stopAll()
  local stopped = T.mixSeconds()
  mix = T.mixUntil(stopped + 0.3)
  T.eq(mix:sound(stopped + 0.15, stopped + 0.3), nil, "stopped")

  -- A sound longer than what is decoded whole streams from its file: sought near its end it plays
  -- what is left and finishes; sought to its very end it finishes at once. Only its last half
  -- second sounds, so what a slow frame lets play before the seek is silence.
  local eleven = T.toneFile("eleven.wav", {{seconds = 10.5}, {freq = 440, seconds = 0.5, amplitude = 0.4}}, 8000)
  local ended = {}
  local function untilEnded(at)
    local stream = Audio:play2d(eleven)
    T.near(Audio:getDuration(stream), 11, 0.001, "the long file's length")
    T.eq(Audio:setCurrentTime(stream, at), true, "sought")
    Audio:setFinishCallback(stream, function() ended[#ended + 1] = T.mixSeconds() end)
    local count = #ended
    T.waitOffFrame(function() return #ended > count end, "the end of the long sound")
  end
  mark = T.quiet()
  untilEnded(10.8)
  mix = T.mix()
  on, off = mix:sound(mark, mix.seconds)
  T.near(off - on, 0.2, 0.003, "what was left of it")
  T.check(ended[1] >= off - T.mixStep(), string.format("finished once mixed (%.3f s early)", off - ended[1]))
  mark = T.quiet()
  untilEnded(11)
  mix = T.mix()
  on, off = mix:sound(mark, mix.seconds)
  T.check(on == nil or off - on < 0.03, "at its end nothing is left to hear")

  local broken = T.projectFile("broken.ogg")
  local f = assert(io.open(broken, "wb"))
  f:write("OggS", string.rep("\0", 60))
  f:close()
  mark = T.quiet()
  T.eq(Audio:play2d(broken), -1, "a broken file gives no id")
  mix = T.mixUntil(mark + 0.2)
  T.eq(mix:sound(mark, mark + 0.2), nil, "and nothing is heard")
  Audio["end"](Audio)
end)
