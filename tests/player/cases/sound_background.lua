-- player: real input
-- Minimizing the window under a window manager sends the player to the background: every sound
-- is quiet and the frames stop; restoring it brings back what played, and only that: music,
-- effects and the experimental engine's sounds that the game had paused itself stay paused.
local T = require "playertest"

T.run(function()
  T.show(tv.Scene:create())
  T.windowManager()
  local audio = tv.SimpleAudioEngine:getInstance()
  local Audio = tvexp.AudioEngine
  local mark = T.quiet()
  local tones = {music = 440, effect = 660, pausedEffect = 880, sound = 1100, pausedSound = 1320}
  local files = {}
  for name, freq in pairs(tones) do
    files[name] = T.toneFile(name .. ".wav", {{freq = freq, seconds = 0.5, amplitude = 0.15}})
  end
  audio:playMusic(files.music, true)
  audio:playEffect(files.effect, true)
  audio:pauseEffect(audio:playEffect(files.pausedEffect, true))
  local sound = Audio:play2d(files.sound, true)
  local pausedSound = Audio:play2d(files.pausedSound, true)
  Audio:pause(pausedSound)
  T.mixHeard(mark, 0.4)

  local id = T.windowId()
  -- The frames stop while minimized, so the restore is left to a command of its own.
  os.execute("(sleep 2; xdotool windowactivate " .. id .. ") >/dev/null 2>&1 &")
  os.execute("xdotool windowminimize " .. id)
  -- The gap between two frames is the time the window spent minimized.
  local minimized, restored
  local last = T.mixSeconds()
  T.waitOffFrame(function()
    local now = T.mixSeconds()
    if now - last > 1.2 then minimized, restored = last, now end
    last = now
    return restored ~= nil
  end, "a gap between two frames while the window is minimized")
  local mix = T.mixUntil(restored + 0.6)
  T.eq(mix:sound(minimized + 0.4, restored - 0.4), nil, "quiet while minimized")
  local function level(name) return mix:tone(tones[name], restored + 0.2, restored + 0.6) end
  for _, name in ipairs({"music", "effect", "sound"}) do
    T.check(level(name) > 0.05, name .. " plays again: " .. level(name))
  end
  for _, name in ipairs({"pausedEffect", "pausedSound"}) do
    T.check(level(name) < 0.01, name .. " stays quiet: " .. level(name))
  end
  T.eq(audio:isMusicPlaying(), true, "the music plays")
  T.eq(Audio:getState(sound), 1, "the sound plays")
  T.eq(Audio:getState(pausedSound), 2, "the sound the game paused is paused")
  audio:stopMusic()
  audio:stopAllEffects()
  Audio:stopAll()
end)
