-- What is pushed is what it is: the reverse of every grid action is an object of a class it truly
-- is, every function of that class runs on it, and it runs on a grid node while the game draws on.
local T = require "playertest"

local function expectScene(where)
  T.expectAt({{230, 130, {255, 0, 0}, "the red square"}, {330, 130, {0, 255, 0}, "the green square"}}, 8, where)
end

T.run(function()
  local scene = tv.Scene:create()
  scene:addChild(T.rect({255, 0, 0}, 200, 100, 60, 60))
  scene:addChild(T.rect({0, 255, 0}, 300, 100, 60, 60))
  T.show(scene)

  -- The reverse of every grid action is pushed as a class it is, and its methods run on it.
  local grid = tv.NodeGrid:create()
  scene:addChild(grid)
  local size = {width = 4, height = 4}
  local gridActions = {
    tv.Waves3D:create(1, size, 2, 5), tv.FlipX3D:create(1), tv.FlipY3D:create(1),
    tv.Lens3D:create(1, size, {x = 0, y = 0}, 10), tv.Ripple3D:create(1, size, {x = 0, y = 0}, 10, 2, 5),
    tv.Shaky3D:create(1, size, 2, false), tv.Liquid:create(1, size, 2, 5), tv.Waves:create(1, size, 2, 5, true, true),
    tv.Twirl:create(1, size, {x = 0, y = 0}, 2, 5), tv.PageTurn3D:create(1, size),
    tv.ShakyTiles3D:create(1, size, 2, false), tv.ShatteredTiles3D:create(1, size, 2, false),
    tv.ShuffleTiles:create(1, size, 3), tv.FadeOutTRTiles:create(1, size), tv.FadeOutBLTiles:create(1, size),
    tv.FadeOutUpTiles:create(1, size), tv.FadeOutDownTiles:create(1, size), tv.TurnOffTiles:create(1, size),
    tv.WavesTiles3D:create(1, size, 2, 5), tv.JumpTiles3D:create(1, size, 2, 5), tv.SplitRows:create(1, 3),
    tv.SplitCols:create(1, 3),
  }
  for _, action in ipairs(gridActions) do
    local reversed = action:reverse()
    local what = "the reverse of a " .. tolua.type(action)
    T.check(reversed ~= nil, what)
    -- Every function of the class it is pushed as runs on it (a wrong one refuses or reads no
    -- other class's memory).
    local class = reversed and getmetatable(reversed)
    if reversed then
      for _, name in ipairs({"getGrid", "getDuration", "isDone", "getElapsed", "clone", "reverse"}) do
        local f = class and class[name]
        if f then pcall(f, reversed) end
      end
      pcall(reversed.initWithDuration, reversed, 1)
      grid:runAction(reversed)
    end
  end
  -- A camera action's reverse is a copy of its own class.
  local eye = tv.Node:create()
  scene:addChild(eye)
  local orbit = tv.OrbitCamera:create(1, 1, 0, 0, 90, 0, 0):reverse()
  T.eq(tolua.type(orbit), "tv.OrbitCamera", "the reverse of an orbit")
  T.eq(select("#", orbit:sphericalRadius(0, 0, 0)), 3, "the reversed orbit's radius, zenith and azimuth")
  eye:runAction(orbit)
  T.frames(5)
  grid:removeFromParent()
  eye:removeFromParent()
  expectScene("after the grid actions' reverses")

end)
