-- player: real input
-- Input while a transition runs: the engine drops it, and the scene that comes in hears the first
-- click after the transition. The first click of the case is sent while a transition runs, before
-- the window's place on the screen is known: it is sent once the transition is over (its place is
-- checked with a pointer move, which a transition would drop) and the new scene hears it.
local T = require "playertest"

local director = tv.Director:getInstance()

-- A scene that counts the clicks its listener hears into heard[name].
local heard = {}
local function listening(name)
  local scene = tv.Scene:create()
  heard[name] = 0
  local listener = tv.EventListenerTouchOneByOne:create()
  listener:registerScriptHandler(function() return true end, 40 --[[began]])
  listener:registerScriptHandler(function() heard[name] = heard[name] + 1 end, 42 --[[ended]])
  scene:getEventDispatcher():addEventListenerWithSceneGraphPriority(listener, scene)
  return scene
end

T.run(function()
  T.show(listening("first"))
  local scheduler = director:getScheduler()

  -- The first click, sent while a transition runs.
  local second = listening("second")
  director:replaceScene(tv.TransitionFade:create(0.5, second))
  T.frames(1)
  T.check(director:getRunningScene() ~= second, "the transition runs")
  T.click(240, 160)
  T.waitOffFrame(function() return heard.second > 0 end, "the click, heard by the scene that came in")
  T.eq(heard.first, 0, "the outgoing scene heard nothing")
  -- How many frames a click takes to arrive on this machine now: the reference for how long a
  -- dropped click is waited for.
  local latency = 0
  T.click(240, 160)
  T.waitOffFrame(function()
    latency = latency + 1
    return heard.second > 1
  end, "the second click")

  -- A click while a transition runs is dropped: neither scene hears it, and the scene that comes
  -- in hears the next click after the transition.
  local third = listening("third")
  local transition = tv.TransitionFade:create(0.5, third)
  director:replaceScene(transition)
  T.frames(1)
  scheduler:setTimeScale(0)  -- the transition holds still until the click has had its time
  T.click(240, 160)
  T.frames(math.max(60, 10 * latency))
  T.eq(director:getRunningScene(), transition, "the transition still runs after the click")
  scheduler:setTimeScale(1)
  T.waitUntil(function() return director:getRunningScene() == third end, "the end of the transition", 600)
  T.frames(2)
  T.eq(heard.second .. "," .. heard.third, "2,0", "the click during the transition was heard by no scene")
  T.click(240, 160)
  T.waitOffFrame(function() return heard.third > 0 end, "the click after the transition")
end)
