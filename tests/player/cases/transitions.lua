-- Scene transitions in the window: every kind shows its look on the way (probed on the frames
-- while it runs, until one shows it) and hands over to the new scene, which then shows alone in
-- its plain place (grids, clips, turns and fades left behind); the tile fades' actions are the
-- tile effects their names say. A transition holds back input only, so the frame events this
-- harness steps on keep coming while it runs.
local T = require "playertest"

local director = tv.Director:getInstance()
local RED, GREEN = {255, 0, 0}, {0, 255, 0}

local function solid(colour)
  local scene = tv.Scene:create()
  scene:addChild(tv.LayerColor:create({r = colour[1], g = colour[2], b = colour[3], a = 255}))
  return scene
end

local function near(pixel, colour, tolerance)
  for i = 1, 3 do
    if math.abs(pixel[i] - colour[i]) > (tolerance or 12) then return false end
  end
  return true
end

local function is(x, y, colour, tolerance)
  return function() return near(T.pixelAt(x, y), colour, tolerance) end
end

local function both(a, b) return function() return a() and b() end end

T.run(function()
  local kinds = {
    {tv.TransitionFadeTR, "tv.FadeOutTRTiles"}, {tv.TransitionFadeBL, "tv.FadeOutBLTiles"},
    {tv.TransitionFadeUp, "tv.FadeOutUpTiles"}, {tv.TransitionFadeDown, "tv.FadeOutDownTiles"},
  }
  for _, kind in ipairs(kinds) do
    local action = kind[1]:create(1, tv.Scene:create()):actionWithSize({width = 4, height = 3})
    T.eq(tolua.type(action), kind[2], "actionWithSize")
    T.eq(action:getDuration(), 1, "the tile fade lasts the transition's duration")
  end

  local cases = {
    {"a fade goes through its colour", function(d, s) return tv.TransitionFade:create(d, s, {r = 255, g = 255, b = 255}) end,
     is(240, 160, {255, 255, 255}, 16)},
    {"a fade without a colour goes through black", function(d, s) return tv.TransitionFade:create(d, s) end,
     is(240, 160, {0, 0, 0}, 16)},
    {"a cross-fade mixes the scenes", function(d, s) return tv.TransitionCrossFade:create(d, s) end,
     is(240, 160, {128, 128, 0}, 48)},
    {"tiles fade from the bottom left", function(d, s) return tv.TransitionFadeTR:create(d, s) end,
     both(is(20, 20, GREEN), is(460, 300, RED))},
    {"tiles fade from the top right", function(d, s) return tv.TransitionFadeBL:create(d, s) end,
     both(is(460, 300, GREEN), is(20, 20, RED))},
    {"tiles turn off", function(d, s) return tv.TransitionTurnOffTiles:create(d, s) end,
     function()
       local red, green = false, false
       for x = 10, 470, 20 do
         local p = T.pixelAt(x, 160)
         red = red or near(p, RED)
         green = green or near(p, GREEN)
       end
       return red and green
     end},
    {"a radial progress uncovers the new scene on the left first",
     function(d, s) return tv.TransitionProgressRadialCCW:create(d, s) end,
     both(is(120, 160, GREEN), is(360, 160, RED))},
    {"a horizontal progress shrinks the old scene to the right",
     function(d, s) return tv.TransitionProgressHorizontal:create(d, s) end,
     both(is(60, 160, GREEN), is(420, 160, RED))},
    {"an in-out progress grows the new scene from the middle",
     function(d, s) return tv.TransitionProgressInOut:create(d, s) end,
     both(is(240, 160, GREEN), is(10, 10, RED))},
    {"a flip turns the old scene edge-on", function(d, s) return tv.TransitionFlipX:create(d, s) end,
     is(100, 160, {0, 0, 0})},
    {"a split moves the old scene's columns away", function(d, s) return tv.TransitionSplitCols:create(d, s) end,
     is(240, 160, {0, 0, 0})},
    {"a move-in brings the new scene from the left", function(d, s) return tv.TransitionMoveInL:create(d, s) end,
     both(is(10, 160, GREEN), is(470, 160, RED))},
  }
  -- Each look is probed on every frame while the transition runs. The director's time runs at a
  -- fifth of the wall clock meanwhile, so that on a loaded machine, where frames come late, every
  -- look still spans several frames.
  local scheduler = director:getScheduler()
  for _, case in ipairs(cases) do
    T.show(solid(RED))
    local incoming = solid(GREEN)
    scheduler:setTimeScale(0.2)
    director:replaceScene(case[2](0.5, incoming))
    local seen = false
    T.waitUntil(function()
      if director:getRunningScene() == incoming then return true end
      seen = seen or (director:getRunningScene() ~= nil and case[3]())
      return false
    end, case[1] .. ": the new scene", 600)
    scheduler:setTimeScale(1)
    T.check(seen, case[1] .. " on the way")
    T.frames(2)
    T.expectAt({{240, 160, GREEN}, {5, 5, GREEN}, {475, 315, GREEN}}, 8, case[1] .. ", then the new scene shows")
  end
end)
