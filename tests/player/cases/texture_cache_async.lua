-- Loading a texture asynchronously from a coroutine (the way a game script waits on frames): the
-- function is called back once, from the frame loop, with the loaded texture, also when the
-- coroutine that asked has ended by then; a texture already cached is handed over at once; a
-- missing file calls back once with nil.
-- res/quad.png is 32 x 32: red top left, green top right, blue bottom left, white bottom right.
local T = require "playertest"

local RED, GREEN, BLUE, WHITE = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}

-- Records each call's argument count and arguments.
local function recorder()
  local calls = {}
  return calls, function(...) calls[#calls + 1] = {n = select("#", ...), ...} end
end

T.run(function()
  T.check(coroutine.running() ~= nil, "the test body runs in a coroutine")
  local cache = tv.Director:getInstance():getTextureCache()

  -- From the running coroutine: nothing during the call, the texture from a later frame.
  local calls, f = recorder()
  cache:addImageAsync("res/quad.png", f)
  T.eq(#calls, 0, "no call before the frame")
  T.waitOffFrame(function() return #calls > 0 end, "the load's callback")
  T.frames(3)
  T.eq(#calls, 1, "the callback runs once")
  T.eq(calls[1].n, 1, "with one argument")
  local texture = calls[1][1]
  T.eq(tolua.type(texture), "tv.Texture2D", "the argument is the texture")
  T.eq(texture:getPixelsWide() .. "x" .. texture:getPixelsHigh(), "32x32", "the texture's size")
  T.check(rawequal(texture, cache:getTextureForKey("res/quad.png")), "the cache holds the texture handed over")

  -- The texture handed over draws the picture.
  local scene = tv.Scene:create()
  local sprite = tv.Sprite:createWithTexture(texture)
  sprite:setPosition(100, 100)
  scene:addChild(sprite)
  T.show(scene)
  T.expectAt({{92, 108, RED}, {108, 108, GREEN}, {92, 92, BLUE}, {108, 92, WHITE}}, 8, "the loaded texture")

  -- Already cached: called back at once, inside this coroutine's call, and never again.
  local cachedCalls, g = recorder()
  cache:addImageAsync("res/quad.png", g)
  T.eq(#cachedCalls, 1, "a cached texture calls back at once")
  T.frames(3)
  T.eq(#cachedCalls, 1, "and only once")
  T.check(rawequal(cachedCalls[1][1], texture), "with the cached texture")

  -- Asked from a coroutine that has ended (and been collected) before the frame delivers; and a
  -- file that is not there, whose callback gets nil.
  local lateCalls, h = recorder()
  local missingCalls, m = recorder()
  local asker = coroutine.create(function()
    cache:addImageAsync("res/half.png", h)
    cache:addImageAsync("res/no-such-picture.png", m)
  end)
  T.check(coroutine.resume(asker), "the asking coroutine runs")
  T.eq(coroutine.status(asker), "dead", "and ends")
  asker = nil
  collectgarbage("collect")
  T.waitOffFrame(function() return #lateCalls > 0 and #missingCalls > 0 end, "the callbacks of the ended coroutine")
  T.frames(3)
  T.eq(#lateCalls, 1, "the ended coroutine's load calls back once")
  T.eq(tolua.type(lateCalls[1][1]), "tv.Texture2D", "with its texture")
  T.eq(#missingCalls, 1, "a missing file calls back once")
  T.eq(missingCalls[1].n, 1, "with one argument")
  T.eq(missingCalls[1][1], nil, "which is nil")
end)
