-- Grids, the node grid and the grid effects: overloads, accessors and the effects' grids.
local t = require "testing"
local count = require("bindingerrors").count
luarun.fixture("engine")

local size = {width = 10, height = 10}
local rect = {x = 0, y = 0, width = 100, height = 50}

-- Runs an effect on a new node grid until time has passed.
local function runOnGrid(action, time)
  local node = tv.NodeGrid:create(rect)
  local manager = tv.ActionManager:new()
  manager:addAction(action, node, false)
  manager:update(0)
  if time then manager:update(time) end
  return node, manager
end

t.case("the node grid: both create forms, its grid, rectangle and target", function()
  local node = tv.NodeGrid:create(rect)
  t.eq(tolua.type(node), "tv.NodeGrid", "with a rectangle")
  t.eq(node:getGridRect().width, 100, "the rectangle")
  t.eq(tolua.type(tv.NodeGrid:create()), "tv.NodeGrid", "without")
  t.raises(count("overloaded", "tv.NodeGrid:create", 1, 0), function() return tv.NodeGrid:create(5) end)
  t.eq(node:getGrid(), nil, "no grid yet")
  local grid = tv.Grid3D:create(size)
  t.same(node:setGrid(grid), node, "setGrid returns the node")
  t.same(node:getGrid(), grid, "getGrid")
  node:setGrid(nil)
  t.eq(node:getGrid(), nil, "nil removes it")
  t.same(node:setTarget(tv.Node:create()), node, "setTarget")
  node:setTarget(nil)
  node:setGridRect({x = 1, y = 2, width = 3, height = 4})
  t.eq(node:getGridRect().y, 2, "setGridRect")
end)

t.case("grids: the overloads pick their form; the others end in the count error", function()
  local g = tv.Grid3D:create(size)
  t.eq(g:getGridSize().width, 10, "the grid size form")
  g = tv.Grid3D:create(size, rect)
  t.eq(g:getGridRect().height, 50, "the rectangle form")
  t.eq(g:getStep().x, 10, "100 points over 10 columns")
  g = tv.Grid3D:create(size, nil, true)
  t.truthy(g:isTextureFlipped(), "no texture, flipped")
  t.raises(count("overloaded", "tv.Grid3D:create", 5, 4), function() return tv.Grid3D:create(size, nil, true, rect, 1) end)
  t.raises(count("overloaded", "tv.GridBase:create", 2, 3), function() return tv.GridBase:create(size, rect) end)
  t.eq(tolua.type(tv.GridBase:create(size)), "tv.GridBase", "GridBase:create")
  t.eq(tv.Grid3D:create({width = 0, height = 3}), nil, "a grid needs a column")
  t.eq(tv.TiledGrid3D:create(size):getGridSize().height, 10, "tiled, grid size form")
  t.raises(count("overloaded", "tv.TiledGrid3D:create", 3, 4), function() return tv.TiledGrid3D:create(size, rect, true) end)
  t.raises(count("overloaded", "tv.TiledGrid3D:create", 0, 4), function() return tv.TiledGrid3D:create() end)
  t.raises(count("member", "tv.GridBase:initWithSize", 2, 4), function() return g:initWithSize(size, "x") end)
  t.eq(g:initWithSize({width = 2, height = 3}), true, "initWithSize")
  t.eq(g:getGridSize().height, 3, "laid out again")
end)

t.case("grid state: stores what is set", function()
  local g = tv.Grid3D:create(size)
  t.same(g:setActive(true), g, "setActive") t.truthy(g:isActive(), "active")
  g:setReuseGrid(2) t.eq(g:getReuseGrid(), 2, "reuse count")
  g:setStep({x = 3, y = 4}) t.eq(g:getStep().y, 4, "step")
  g:setGridSize({width = 4, height = 5}) t.eq(g:getGridSize().width, 4, "grid size")
  g:setGridRect(rect) t.eq(g:getGridRect().width, 100, "rectangle")
  g:setTextureFlipped(true) t.truthy(g:isTextureFlipped(), "flipped")
  g:setNeedDepthTestForBlit(true) t.truthy(g:getNeedDepthTestForBlit(), "depth test")
  for _, name in ipairs({"beforeDraw", "beforeBlit", "afterBlit", "blit", "set2DProjection",
                         "calculateVertexPoints", "reuse"}) do
    t.same(g[name](g), g, name)
  end
  t.same(g:afterDraw(nil), g, "afterDraw")
end)

t.case("an effect lays its grid over the node grid and leaves it active", function()
  local liquid = tv.Liquid:create(2, size, 4, 20)
  t.eq(liquid:getAmplitude(), 20, "amplitude") t.eq(liquid:getDuration(), 2, "duration")
  t.eq(liquid:getAmplitudeRate(), 1, "rate")
  local node, manager = runOnGrid(liquid, 2)
  local grid = node:getGrid()
  t.eq(tolua.type(grid), "tv.Grid3D", "a vertex grid")
  t.eq(grid:getGridSize().width, 10, "of the effect's size")
  t.truthy(grid:isActive(), "active after the effect")
  t.eq(manager:getNumberOfRunningActionsInTarget(node), 0, "the effect is done")
  manager:addAction(tv.StopGrid:create(), node, false)
  manager:update(0)
  t.falsy(grid:isActive(), "StopGrid turns it off")

  local shuffle = tv.ShuffleTiles:create(1, {width = 3, height = 2}, 5)
  t.eq(tolua.type(shuffle:getGrid()), "tv.TiledGrid3D", "before it runs: a new grid of its kind")
  node = runOnGrid(shuffle, 0.5)
  t.same(shuffle:getGrid(), node:getGrid(), "while it runs: the node's grid")
  local moved = 0
  for x = 0, 2 do
    for y = 0, 1 do
      local d = shuffle:getDelta({width = x, height = y})
      t.eq(type(d.width) == "number" and type(d.height) == "number", true, "a new Size table")
      if d.width ~= 0 or d.height ~= 0 then moved = moved + 1 end
    end
  end
  t.truthy(moved > 0, "some tiles move")
  t.eq(shuffle:getDelta({width = 9, height = 9}).width, 0, "outside the grid")
end)

t.case("ReuseGrid lets the next effect keep the grid; on a plain node effects do nothing", function()
  local node, manager = runOnGrid(tv.Waves3D:create(1, size, 2, 5), 1)
  local grid = node:getGrid()
  manager:addAction(tv.ReuseGrid:create(1), node, false)
  manager:update(0)
  t.eq(grid:getReuseGrid(), 1, "one reuse")
  manager:addAction(tv.Waves3D:create(1, size, 1, 1), node, false)
  t.same(node:getGrid(), grid, "the same grid carries on")
  t.eq(grid:getReuseGrid(), 0, "used up")
  manager:addAction(tv.Ripple3D:create(1, {width = 2, height = 2}, {x = 0, y = 0}, 10, 1, 1), node, false)
  t.truthy(node:getGrid() ~= grid, "another size gets a grid of its own")

  local plain = tv.Node:create()
  local m2 = tv.ActionManager:new()
  m2:addAction(tv.Waves3D:create(1, size, 2, 5), plain, false)
  m2:update(0) m2:update(1)
  t.eq(m2:getNumberOfRunningActionsInTarget(plain), 0, "runs out without a grid")
end)

t.case("effect accessors and their count errors", function()
  local ripple = tv.Ripple3D:create(1, size, {x = 5, y = 5}, 20, 2, 3)
  t.same(ripple:setAmplitude(7), ripple, "setAmplitude returns the effect")
  t.eq(ripple:getAmplitude(), 7, "and getAmplitude reads it")
  ripple:setAmplitudeRate(0.5) t.eq(ripple:getAmplitudeRate(), 0.5, "rate")
  ripple:setPosition({x = 1, y = 2}) t.eq(ripple:getPosition().y, 2, "position")
  local twirl = tv.Twirl:create(1, size, {x = 1, y = 1}, 2, 3)
  twirl:setPosition({x = 4}) t.eq(twirl:getPosition().x, 4, "a twirl's own position")
  local lens = tv.Lens3D:create(1, size, {x = 5, y = 6}, 30)
  t.truthy(math.abs(lens:getLensEffect() - 0.7) < 1e-6, "the lens effect starts at 0.7")
  lens:setLensEffect(1) t.eq(lens:getLensEffect(), 1, "lens effect")
  t.same(lens:setConcave(true), lens, "setConcave")
  t.eq(lens:getPosition().y, 6, "lens position")
  t.eq(tv.PageTurn3D.new, nil, "PageTurn3D has no new")
  t.eq(tolua.type(tv.PageTurn3D:create(1, size)), "tv.PageTurn3D", "but creates")
  t.raises("invalid arguments in function 'lua_tavik_Shaky3D_create'",
           function() return tv.Shaky3D:create(1, size, 3, "yes") end)
  t.raises("invalid arguments in function 'lua_tavik_Shaky3D_create'",
           function() return tv.Shaky3D:create(1, 5, 3, true) end)
  t.eq(tv.FlipX3D:new():initWithSize(size, 2), true, "initWithSize")
  t.eq(tv.FlipY3D:create(2):getDuration(), 2, "FlipY3D")
  t.eq(tv.Waves:create(1, size, 2, 3, true, false):getAmplitude(), 3, "Waves")
  t.eq(tv.JumpTiles3D:create(1, size, 2, 3):getAmplitude(), 3, "JumpTiles3D")
  t.eq(tv.WavesTiles3D:new():initWithDuration(1, size, 2, 3), true, "WavesTiles3D")
  t.eq(tv.SplitRows:create(1, 3):getDuration(), 1, "SplitRows")
  t.eq(tv.SplitCols:new():initWithDuration(1, 3), true, "SplitCols")
  t.eq(tv.ShatteredTiles3D:create(1, size, 2, false):getDuration(), 1, "ShatteredTiles3D")
  t.eq(tv.ShakyTiles3D:create(1, size, 2, false):getDuration(), 1, "ShakyTiles3D")
  t.eq(tv.ReuseGrid:new():initWithTimes(2), true, "initWithTimes")
  t.eq(tv.GridAction.getGrid, tv.Waves3D.getGrid, "effects reach the bases")
end)

t.case("tile effects: TurnOffTiles' two create forms, the fading tiles", function()
  local two = tv.TurnOffTiles:create(1, size)
  t.eq(tolua.type(two), "tv.TurnOffTiles", "duration and grid size")
  t.eq(tolua.type(tv.TurnOffTiles:create(1, size, 7)), "tv.TurnOffTiles", "and a seed")
  t.raises(count("overloaded", "tv.TurnOffTiles:create", 1, 2), function() return tv.TurnOffTiles:create(1) end)
  local node = runOnGrid(two, 0.5)
  t.same(two:turnOffTile({x = 0, y = 0}), two, "turnOffTile")
  t.same(two:turnOnTile({x = 0, y = 0}), two, "turnOnTile")
  t.eq(tolua.type(node:getGrid()), "tv.TiledGrid3D", "a tiled grid")

  local fade = tv.FadeOutTRTiles:create(1, size)
  t.eq(fade:testFunc({width = 0, height = 0}, 0), 1, "nothing fades at the start")
  t.eq(fade:testFunc({width = 0, height = 0}, 0.5), 0, "the corner is gone half way")
  t.same(fade:transformTile({x = 1, y = 1}, 0.5), fade, "transformTile")
  for _, name in ipairs({"FadeOutBLTiles", "FadeOutUpTiles", "FadeOutDownTiles"}) do
    t.eq(tolua.type(tv[name]:create(1, size)), "tv." .. name, name)
    t.eq(tolua.type(tv[name]:new()), "tv." .. name, name .. " new")
  end
  t.raises(count("static", "tv.FadeOutTRTiles:create", 1, 2), function() return tv.FadeOutTRTiles:create(1) end)
end)
