-- player: real input
-- What a game keeps in tv.UserDefault is there after the player restarts (F5 starts a new player
-- on the same project): the first run stores a value of each kind and presses F5; the new player
-- reads them back, and a key the first run deleted stays gone.
local T = require "playertest"

local store = tv.UserDefault:getInstance()
local marker = T.projectFile("first-run.done")

local function firstRun()
  store:setIntegerForKey("level", 7)
  store:setFloatForKey("volume", 0.25)
  store:setDoubleForKey("score", 1234.5)
  store:setBoolForKey("sound", false)
  store:setStringForKey("name", "Ana")
  store:setStringForKey("gone", "soon")
  store:deleteValueForKey("gone")
  store:flush()
  T.writeProjectFile("first-run.done", "")
  T.key("F5")
  -- The new player takes over; this one ends without a result of its own.
  while true do T.frames(60) end
end

T.run(function()
  T.show(tv.Scene:create())
  if not io.open(marker) then return firstRun() end
  T.eq(store:getIntegerForKey("level"), 7, "an integer")
  T.eq(store:getFloatForKey("volume"), 0.25, "a float")
  T.eq(store:getDoubleForKey("score"), 1234.5, "a double")
  T.eq(store:getBoolForKey("sound", true), false, "a boolean")
  T.eq(store:getStringForKey("name"), "Ana", "a string")
  T.eq(store:getStringForKey("gone", "none"), "none", "the deleted key")
end)
