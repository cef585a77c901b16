-- Grid effects as the window shows them: a node grid draws its children through the grid's
-- mesh, so a grid action moves where their ink appears, and stopping the grid puts it back; an
-- effect of amplitudes or centres that are not finite leaves the content in the picture; a
-- mesh that leaves its plane shows its nearest part wherever parts of it overlap.
-- player: expects log: GridBase: a grid needs between 1 and
-- player: expects log: Grid: a vertex: a value that is not a finite number is refused
local T = require "playertest"

local RED, GREEN, BLUE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}
local USER1 = 2

T.run(function()
  local scene = tv.Scene:create()
  local grid = tv.NodeGrid:create()
  -- A red stripe from x = 200 to 220, the view's height.
  local stripe = tv.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 20, 320)
  stripe:setPosition(200, 0)
  grid:addChild(stripe)
  scene:addChild(grid)
  T.show(scene)

  local function runToEnd(action)
    grid:runAction(action)
    T.waitUntil(function() return grid:getNumberOfRunningActions() == 0 end, "the grid action to end")
    T.frames(2)
  end

  T.expectAt({{210, 160, RED}, {230, 160, BLACK}}, 8, "without an effect the stripe is where it stands")

  -- Waves moving vertices sideways by sin(y / 100) x 20 once they end: 20 points at y = 160 (a
  -- row of vertices), none at y = 0.
  runToEnd(tv.Waves:create(0.2, {width = 15, height = 10}, 2, 20, false, true))
  T.expectAt({{210, 160, BLACK}, {230, 160, RED}, {210, 1, RED}, {230, 1, BLACK}}, 8,
             "after the waves the stripe bends")

  runToEnd(tv.StopGrid:create())
  T.expectAt({{210, 160, RED}, {230, 160, BLACK}}, 8, "a stopped grid shows the stripe in place")

  -- Split columns move every column of tiles out of the view.
  runToEnd(tv.SplitCols:create(0.2, 4))
  T.expectAt({{210, 160, BLACK}, {210, 10, BLACK}, {210, 310, BLACK}}, 8, "split columns move the stripe out")
  runToEnd(tv.StopGrid:create())

  -- Tiles shaken by up to 8 points: some ink leaves the stripe's straight edges, and none goes
  -- farther than that in any frame.
  grid:runAction(tv.ShakyTiles3D:create(0.5, {width = 24, height = 16}, 8, false))
  local function redColumn(x)
    local px, py = T.pointToPixel(x, 0)
    local column = T.region(px, py, 1, 320)
    for i = 1, #column, 4 do
      if column[i] > 128 then return true end
    end
    return false
  end
  local shaken = 0
  T.waitUntil(function()
    shaken = shaken + 1
    T.check(not redColumn(190) and not redColumn(230), "ink shaken more than 8 points off in frame " .. shaken)
    return redColumn(196)
  end, "shaken tiles to put ink left of the stripe", 120)
  runToEnd(tv.StopGrid:create())
  T.expectAt({{210, 160, RED}, {190, 160, BLACK}}, 8, "stopped, the shaken stripe is straight again")

  -- A grid without cells: refused with a log line (named at the head of this file); the stripe
  -- keeps drawing.
  runToEnd(tv.Waves3D:create(0.1, {width = 0, height = 0}, 1, 10))
  T.expectAt({{210, 160, RED}, {230, 160, BLACK}}, 8, "a grid without cells changes nothing")

  -- Effects whose amplitude or centre is not finite, given when made or set as they run: a
  -- vertex keeps its last finite place (logged once), so the stripe's ink stays near the stripe
  -- while the effect runs and after it ended, where it had left the picture for good; stopped,
  -- the grid shows the stripe in place.
  local nan, inf = 0 / 0, 1 / 0
  local cells = {width = 15, height = 10}
  local unbounded = {
    {"a liquid of amplitude NaN", function() return tv.Liquid:create(0.3, cells, 2, nan) end},
    {"a lens of centre NaN", function() return tv.Lens3D:create(0.3, cells, {x = nan, y = 160}, 100) end},
    {"jumping tiles of amplitude infinity", function() return tv.JumpTiles3D:create(0.3, cells, 2, inf) end},
    {"3D waves of amplitude minus infinity", function() return tv.Waves3D:create(0.3, cells, 2, -inf) end},
    {"a twirl of centre infinity", function() return tv.Twirl:create(0.3, cells, {x = inf, y = 160}, 2, 2) end},
    {"waves whose amplitude turns NaN as they run", function() return tv.Waves:create(0.3, cells, 2, 20, false, true) end,
     function(action) action:setAmplitude(nan) end},
    {"a twirl whose amplitude turns infinite as it runs", function() return tv.Twirl:create(0.3, cells, {x = 210, y = 160}, 2, 0.2) end,
     function(action) action:setAmplitude(inf) end},
  }
  local function stripeInk() return T.inkAt(170, 0, 80, 320) end
  for _, row in ipairs(unbounded) do
    local action = row[2]()
    grid:runAction(action)
    T.frames(3)
    if row[3] then row[3](action) end
    T.frames(3)
    T.check(stripeInk() > 3000, row[1] .. ": the stripe's ink as it runs (" .. stripeInk() .. " pixels)")
    T.waitUntil(function() return grid:getNumberOfRunningActions() == 0 end, row[1] .. " to end")
    T.frames(2)
    T.check(stripeInk() > 3000, row[1] .. ": the stripe's ink once it ended (" .. stripeInk() .. " pixels)")
    runToEnd(tv.StopGrid:create())
    T.expectAt({{210, 160, RED}, {230, 160, BLACK}}, 8, row[1] .. ", stopped")
  end

  -- A page held at x = 240, turned halfway: it has rolled up from its lower right corner and the
  -- rolled part lies back over the rest, two radii (about 53) above the plane. Along y = 160,
  -- over world x = 240 to 300, the flat red part lies under the rolled-over blue part, which is
  -- drawn later; over 300 to 340 the flat green part does. A camera behind the plane sees the
  -- flat parts nearer: they must hide the blue one. Past x = 345 the page has rolled away.
  local page = tv.NodeGrid:create({x = 240, y = 0, width = 240, height = 320})
  page:addChild(tv.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 60, 320))
  page:addChild(tv.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 60, 320))
  page:addChild(tv.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 120, 320))
  local x = 240
  for _, child in ipairs(page:getChildren()) do
    child:setPosition(x, 0)
    x = x + child:getContentSize().width
  end
  page:setCameraMask(USER1, true)
  -- Behind the plane, looking along +z: world x shows at 480 - x.
  local behind = tv.Camera:createOrthographic(480, 320, 1, 2000)
  behind:setCameraFlag(USER1)
  behind:setPosition3D({x = 480, y = 0, z = -500})
  behind:setRotation3D({x = 0, y = 180, z = 0})
  scene = tv.Scene:create()
  scene:addChild(behind)
  scene:addChild(page)
  local turn = tv.PageTurn3D:create(2, {width = 48, height = 4})
  local manager = tv.ActionManager:new()
  manager:addAction(turn, page, false)
  manager:update(0)
  manager:update(1)
  T.show(scene)
  T.expectAt({{200, 160, RED, "over x = 280"}, {225, 160, RED, "over x = 255"}, {165, 160, GREEN, "over x = 315"},
              {250, 160, BLUE, "over x = 230, the rolled-over part alone"},
              {100, 160, BLACK, "over x = 380, rolled away"}}, 8, "the nearer part of a turning page hides the farther")

  -- Tiles faded out from the bottom left to the top right: once the fade has ended, no ink is
  -- left where they were.
  local white = tv.NodeGrid:create()
  white:addChild(tv.LayerColor:create({r = 255, g = 255, b = 255, a = 255}, 480, 320))
  local faded = tv.Scene:create()
  faded:addChild(white)
  T.show(faded)
  T.check(T.ink(240, 160, 480, 320) > 100000, "the white layer shows before the fade")
  white:runAction(tv.FadeOutTRTiles:create(0.3, {width = 18, height = 12}))
  T.waitUntil(function() return white:getNumberOfRunningActions() == 0 end, "the fade to end")
  T.frames(2)
  T.eq(T.ink(240, 160, 480, 320), 0, "ink left where the faded tiles were")

  -- A flat grid whose blit is asked to use the depth test writes the depth of its picture, so a
  -- layer drawn after it but lying behind it stays hidden under it; without the flag the later
  -- layer covers the grid's picture, as 2D nodes cover what came before. Either way, of two
  -- layers drawn after the grid at the same depth, the later covers the earlier, as it would
  -- without the grid.
  local director = tv.Director:getInstance()
  director:setDepthTest(true)
  for _, case in ipairs({{false, BLUE, "without the flag the later layer covers the grid"},
                         {true, RED, "with the flag the grid hides the layer behind it"}}) do
    local flat = tv.Grid3D:create({width = 4, height = 4})
    flat:setNeedDepthTestForBlit(case[1])
    local holder = tv.NodeGrid:create()
    holder:setGrid(flat)
    flat:setActive(true)
    local front = tv.LayerColor:create({r = 255, g = 0, b = 0, a = 255}, 80, 80)
    front:setPosition(200, 120)
    holder:addChild(front)
    local back = tv.LayerColor:create({r = 0, g = 0, b = 255, a = 255}, 80, 80)
    back:setPosition(200, 120)
    back:setPositionZ(-20)
    local s = tv.Scene:create()
    s:addChild(holder)
    s:addChild(back)
    for _, colour in ipairs({{r = 255, g = 255, b = 0, a = 255}, {r = 0, g = 255, b = 0, a = 255}}) do
      local layer = tv.LayerColor:create(colour, 40, 40)
      layer:setPosition(20, 20)
      s:addChild(layer)
    end
    T.show(s)
    T.expectAt({{240, 160, case[2]}, {40, 40, GREEN, "the later of two layers at the same depth"}}, 8, case[3])
  end
  director:setDepthTest(false)

  -- A grid at a still point of its effect (waves of no height) draws its children's own pixels,
  -- whatever it draws into: its capture lies on the pixels of the window or render texture it
  -- stands in, so the picture drawn back is neither moved nor blurred at its edges. Each context
  -- shows the children twice at the same fraction of a pixel, through a grid on the left and
  -- plainly on the right, and the two are compared. place(scene, x, y, node) puts the node where
  -- the context shows the design point (x, y); view(scene), where given, adds the camera the
  -- context is seen by and returns its map of design points to frame-buffer pixels.
  local LEFT, RIGHT, Y = 150, 330, 160
  local view = director:getOpenGLView()
  local function target(w, h)
    local rt = tv.RenderTexture:create(w, h, 2 --[[RGBA8888]], 0x88F0 --[[depth and stencil]])
    rt:setAutoDraw(true)
    rt:setClearFlags(0x4500)
    rt:setClearColor({r = 0, g = 0, b = 0, a = 0})
    return rt
  end
  local function into(scene, holder, x, y, node)
    holder:setPosition(x, y)
    holder:addChild(node)
    scene:addChild(holder)
  end
  local contexts = {
    {"in the window", function(scene, x, y, node) into(scene, tv.Node:create(), x, y, node) end},
    {"in the window under a letterbox design", design = {400, 240},
     function(scene, x, y, node) into(scene, tv.Node:create(), x, y, node) end},
    {"seen by a camera zoomed 1.5", function(scene, x, y, node)
       into(scene, tv.Node:create(), x, y, node)
       node:getParent():setCameraMask(USER1, true)
     end, view = function(scene)
       local corner = {x = 240 - 160, y = 160 - 320 / 3}
       local camera = tv.Camera:createOrthographic(320, 640 / 3, -1024, 1024)
       camera:setPosition3D({x = corner.x, y = corner.y, z = 0})
       T.userCamera(scene, camera)
       return function(x, y) return T.pointToPixel((x - corner.x) * 1.5, (y - corner.y) * 1.5) end
     end},
    {"in a render texture at whole points", function(scene, x, y, node) into(scene, target(120, 90), x, y, node) end},
    {"in a render texture off by a fraction of a point",
     function(scene, x, y, node) into(scene, target(120, 90), x + 0.3, y + 0.45, node) end},
    {"in a render texture under a parent scaled 1.5", function(scene, x, y, node)
       local parent = tv.Node:create()
       parent:setScale(1.5)
       into(scene, parent, x, y, tv.Node:create())
       into(parent, target(120, 90), 0.2, 0.1, node)
     end},
    {"in a render texture in a render texture", function(scene, x, y, node)
       local outer = target(140, 110)
       into(scene, outer, x + 0.5, y + 0.25, tv.Node:create())
       into(outer, target(120, 90), 0.25, 0.5, node)
     end},
  }
  local function children()
    local node = tv.Node:create()
    node:addChild(T.rect(GREEN, -30, -20, 60, 40))
    node:addChild(T.rect(RED, -10, -10, 20, 20))
    return node
  end
  local design = view:getDesignResolutionSize()
  local problems = {}
  for _, context in ipairs(contexts) do
    local name = context[1]
    if context.design then view:setDesignResolutionSize(context.design[1], context.design[2], 2 --[[show all]]) end
    local s = tv.Scene:create()
    local pixelOf = context.view and context.view(s) or T.pointToPixel
    local still = tv.NodeGrid:create()
    still:addChild(children())
    context[2](s, LEFT, Y, still)
    context[2](s, RIGHT, Y, children())
    T.show(s)
    still:runAction(tv.Waves3D:create(1000, {width = 8, height = 8}, 2, 0))
    T.frames(2)
    -- The boxes around the two, in the frame buffer's pixels.
    local x0, y0 = pixelOf(LEFT - 45, Y - 35)
    local x1, y1 = pixelOf(LEFT + 45, Y + 35)
    local right = pixelOf(RIGHT - 45, Y - 35)
    local w, h = math.floor(x1 - x0 + 0.5), math.floor(y1 - y0 + 0.5)
    local through = T.region(math.floor(x0 + 0.5), math.floor(y0 + 0.5), w, h)
    local plain = T.region(math.floor(right + 0.5), math.floor(y0 + 0.5), w, h)
    local differing, worst, green = 0, 0, 0
    for i = 1, w * h * 4, 4 do
      local d = math.max(math.abs(through[i] - plain[i]), math.abs(through[i + 1] - plain[i + 1]),
                         math.abs(through[i + 2] - plain[i + 2]))
      if d > 8 then differing = differing + 1 end
      worst = math.max(worst, d)
      if plain[i + 1] > 128 then green = green + 1 end
    end
    if green < 1000 then
      problems[#problems + 1] = name .. ": the children do not show (" .. green .. " green pixels)"
    elseif differing > 0 then
      problems[#problems + 1] = name .. ": " .. differing .. " pixels through the grid differ from the children's own, by up to " .. worst
    end
    still:stopAllActions()
    if context.design then view:setDesignResolutionSize(design.width, design.height, 2) end
  end
  T.check(#problems == 0, table.concat(problems, "\n"))
end)
