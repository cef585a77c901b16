-- Scene transitions in the window: every kind shows its look on the way (probed on the frames
-- while it runs, until one shows it) and hands over to the new scene, which then shows alone in
-- its plain place (grids, clips, turns and fades left behind), also when a game keeps the
-- transition and shows it again; the tile fades' actions are the tile effects their names say;
-- both scenes show through their own cameras on the way, 3D with its depth. A transition holds
-- back input only, so the frame events this harness steps on keep coming while it runs.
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

-- A scene of the colour whose box (design points 200 to 280 both ways) only its user camera,
-- showing the world twice as large, draws: the box straight in the scene, or 160 x 160 under a
-- parent scaled by a half.
-- With brushed, the scene's colour is what a camera's colour brush paints: the default camera's
-- ("default"), or that of a perspective camera that draws after it and shows nothing
-- ("perspective").
local function boxed(colour, boxColour, underParent, brushed)
  local scene = solid(colour)
  if brushed then
    scene = tv.Scene:create()
    local brush = tv.CameraBackgroundBrush:createColorBrush(
      {r = colour[1] / 255, g = colour[2] / 255, b = colour[3] / 255, a = 1}, 1)
    if brushed == "default" then
      scene:getDefaultCamera():setBackgroundBrush(brush)
    else
      local camera = tv.Camera:createPerspective(60, 480 / 320, 1, 1000)
      camera:setCameraFlag(4)
      camera:setDepth(0)
      camera:setPosition3D({x = 240, y = 160, z = 300})
      camera:setBackgroundBrush(brush)
      scene:addChild(camera)
    end
  end
  T.userCamera(scene, tv.Camera:createOrthographic(240, 160, -1024, 1024))
  if underParent then
    local parent = tv.Node:create()
    parent:setScale(0.5)
    parent:addChild(T.rect(boxColour, 200, 200, 80, 80))
    parent:setCameraMask(2, true)
    scene:addChild(parent)
  else
    local box = T.rect(boxColour, 100, 100, 40, 40)
    box:setCameraMask(2)
    scene:addChild(box)
  end
  return scene
end

-- Reads the row of the view at design height y: a function from a design x to {r, g, b}.
local function row(y)
  local left, py = T.pointToPixel(0, y)
  local right = T.pointToPixel(480, y)
  local width = math.floor(right - left)
  local bytes = T.region(left, py, width, 1)
  return function(x)
    local i = math.max(0, math.min(width - 1, math.floor((x / 480) * width))) * 4
    return {bytes[i + 1], bytes[i + 2], bytes[i + 3]}
  end
end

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

  -- A transition a game keeps and shows again runs again and hands over again, replaced or
  -- pushed and popped, for every transition class of the bindings: the second run stalled for
  -- good (the new scene never came, input and every later scene change waited for it).
  local makers = {
    ["tv.TransitionPageTurn"] = function(d, s) return tv.TransitionPageTurn:create(d, s, false) end,
    ["tv.TransitionSceneOriented"] = function(d, s) return tv.TransitionSceneOriented:create(d, s, 0) end,
  }
  local noTransition = {["tv.TransitionEaseScene"] = "the easing interface: nothing is made of it"}
  local names = {}
  for name in pairs(T.classesUnder("tv.TransitionScene")) do names[#names + 1] = name end
  table.sort(names)
  T.check(#names > 30, "transition classes found: " .. #names)
  for _, name in ipairs(names) do
    if not noTransition[name] then
      local class = T.classesUnder("tv.TransitionScene")[name].class
      local make = makers[name] or function(d, s) return class:create(d, s) end
      for _, way in ipairs({"replaced", "pushed"}) do
        local first = solid(RED)
        T.show(first)
        local incoming = solid(GREEN)
        local transition = make(0.2, incoming)
        transition:retain()
        for run = 1, 2 do
          local what = string.format("%s %s, run %d", name, way, run)
          if way == "replaced" then director:replaceScene(transition) else director:pushScene(transition) end
          T.waitUntil(function() return director:getRunningScene() == incoming end, what .. ": the new scene", 600)
          T.frames(2)
          T.expectAt({{240, 160, GREEN}, {5, 5, GREEN}, {475, 315, GREEN}}, 8, what .. ", then the new scene shows")
          if way == "replaced" then director:replaceScene(first) else director:popScene() end
          T.waitUntil(function() return director:getRunningScene() == first end, what .. ": back to the first scene", 600)
          T.frames(2)
          T.expectAt({{240, 160, RED}, {5, 5, RED}}, 8, what .. ", then back to the first scene")
        end
        transition:release()
      end
    end
  end

  -- Both scenes show whole on the way, each through its own cameras: the outgoing red scene's
  -- yellow box and the incoming green scene's blue one (under a parent scaled by a half) show on
  -- frames while the transition runs, each over its own scene's colour, so moving with it. A box
  -- is told from its scene's colour under it as the scenes show it, mixed or faded: yellow has
  -- the green that red lacks, blue the blue that green lacks. A scene's colour painted by its
  -- camera's colour brush shows with it on the way as well (it was left out, black, until the
  -- new scene was in place).
  local YELLOW, BLUE = {255, 255, 0}, {0, 0, 255}
  for _, kind in ipairs({
    {"a slide", tv.TransitionSlideInL}, {"a move-in", tv.TransitionMoveInR}, {"a cross-fade", tv.TransitionCrossFade},
    {"a fade", tv.TransitionFade},
    {"a slide between scenes their default cameras' brushes paint", tv.TransitionSlideInL, "default"},
    {"a move-in between scenes their default cameras' brushes paint", tv.TransitionMoveInR, "default"},
    {"a cross-fade between scenes their default cameras' brushes paint", tv.TransitionCrossFade, "default"},
    {"a fade between scenes their default cameras' brushes paint", tv.TransitionFade, "default"},
    {"a slide between scenes perspective cameras' brushes paint", tv.TransitionSlideInL, "perspective"},
    {"a cross-fade between scenes perspective cameras' brushes paint", tv.TransitionCrossFade, "perspective"},
  }) do
    T.show(boxed(RED, YELLOW, false, kind[3]))
    local incoming = boxed(GREEN, BLUE, true, kind[3])
    scheduler:setTimeScale(0.2)
    local transition = kind[2]:create(0.5, incoming)
    director:replaceScene(transition)
    local outBox, inBox = false, false
    T.waitUntil(function()
      if director:getRunningScene() == incoming then return true end
      if director:getRunningScene() ~= transition then return false end
      local boxes, under = row(240), row(160)
      for x = 4, 476, 8 do
        local box, below = boxes(x), under(x)
        outBox = outBox or (box[2] - below[2] > 60 and below[1] > below[2])
        inBox = inBox or (box[3] - below[3] > 60 and below[2] > below[1])
      end
      return false
    end, kind[1] .. " with user cameras: the new scene", 3000)
    scheduler:setTimeScale(1)
    T.check(outBox, kind[1] .. ": the outgoing scene's box shows through its camera on the way")
    T.check(inBox, kind[1] .. ": the incoming scene's box shows through its camera on the way")
    T.frames(2)
    T.expectAt({{240, 240, BLUE}, {240, 160, GREEN}}, 8, kind[1] .. " with user cameras, then the new scene shows")
  end

  -- 3D through a perspective user camera keeps its depth on the way: a red cube in front of a
  -- larger blue one covers it in the middle, whichever comes first in the tree, on every frame of
  -- a fade that shows the scene (red, not blue, where either shows).
  local cube = T.writeProjectFile("cube.obj", "v -0.5 -0.5 0.5\nv 0.5 -0.5 0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n" ..
    "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n" ..
    "f 1 2 3 4\nf 6 5 8 7\nf 2 6 7 3\nf 5 1 4 8\nf 4 3 7 8\nf 5 6 2 1\n")
  for _, order in ipairs({"the near cube first", "the far cube first"}) do
    T.show(solid({0, 0, 0}))
    local near, far = tv.Sprite3D:create(cube), tv.Sprite3D:create(cube)
    near:setColor({r = 255, g = 0, b = 0})
    near:setPosition3D({x = 0, y = 0, z = 1})
    far:setColor({r = 0, g = 0, b = 255})
    far:setScale(3)
    far:setPosition3D({x = 0, y = 0, z = -1})
    local incoming = T.scene3d(order == "the near cube first" and {near, far} or {far, near})
    scheduler:setTimeScale(0.2)
    local fade = tv.TransitionFade:create(0.5, incoming)
    director:replaceScene(fade)
    local shown = false
    T.waitUntil(function()
      if director:getRunningScene() == incoming then return true end
      if director:getRunningScene() ~= fade then return false end
      local middle = T.pixelAt(240, 160)
      T.check(middle[3] <= middle[1] + 24,
              order .. ": the far cube shows over the near one on the way: " .. table.concat(middle, ", "))
      shown = shown or middle[1] > 60
      return false
    end, "a fade into a 3D scene: the new scene", 3000)
    scheduler:setTimeScale(1)
    T.check(shown, order .. ": the near cube shows on the way")
  end

  -- A transition whose first frame comes late (the new scene's first drawing, a slow machine)
  -- runs from its start to its end all the same: the frame after the late one shows it near its
  -- start, and its last frame before the new scene runs shows it near its end. Its end came when
  -- its duration had run counting the late frame, which its actions do not count: a slide broke
  -- off half way and jumped into place. How far along each is read from the frame: the share of
  -- the incoming green along the middle row (a slide) or the green in the middle (a cross-fade).
  local function greenShare()
    local line, green = row(160), 0
    for x = 6, 474, 12 do
      if near(line(x), GREEN, 40) then green = green + 1 end
    end
    return green / 40
  end
  local function greenLevel() return T.pixelAt(240, 160)[2] / 255 end
  for _, kind in ipairs({
    {"a slide", tv.TransitionSlideInL, greenShare},
    {"a cross-fade", tv.TransitionCrossFade, greenLevel},
  }) do
    T.show(solid(RED))
    local incoming = solid(GREEN)
    local transition = kind[2]:create(1.5, incoming)
    director:replaceScene(transition)
    T.waitUntil(function() return director:getRunningScene() == transition end, kind[1] .. " running", 60)
    local stop = os.clock() + 1
    while os.clock() < stop do end
    T.frames(1)
    local first, last = kind[3](), nil
    T.waitUntil(function()
      if director:getRunningScene() ~= transition then return true end
      last = kind[3]()
      return false
    end, kind[1] .. " after a late first frame: the new scene", 3000)
    T.check(first <= 0.35, string.format("%s after a late first frame: %.2f of the way on the next frame", kind[1], first))
    T.check(last and last >= 0.75,
            string.format("%s after a late first frame: %s of the way on its last frame", kind[1], tostring(last)))
  end

  -- A user camera set invisible draws nothing on the way either: an 80 x 80 box that only such a
  -- camera sees stays out of both scenes while a move-in runs, as it stays out of a scene shown
  -- alone; the same box seen by a shown camera is there on the way (so the probe sees boxes).
  local function withBox(colour, boxColour, hidden)
    local scene = solid(colour)
    local camera = T.userCamera(scene, tv.Camera:createOrthographic(480, 320, -1024, 1024))
    camera:setVisible(not hidden)
    local box = T.rect(boxColour, 200, 120, 80, 80)
    box:setCameraMask(2)
    scene:addChild(box)
    return scene
  end
  local YELLOW, BLUE = {255, 255, 0}, {0, 0, 255}
  local function boxPixels()
    local count = 0
    local width, height = T.frameSize()
    local bytes = T.region(0, 0, width, height)
    for i = 1, #bytes, 4 do
      if (bytes[i] > 200 and bytes[i + 1] > 200 and bytes[i + 2] < 60) or (bytes[i + 2] > 200 and bytes[i] < 60 and bytes[i + 1] < 60) then
        count = count + 1
      end
    end
    return count
  end
  for _, hidden in ipairs({true, false}) do
    local what = hidden and "a move-in between scenes whose box only a hidden camera sees"
                        or "a move-in between scenes whose box a shown camera sees"
    T.show(withBox(RED, YELLOW, hidden))
    local before = boxPixels() > 0
    local incoming = withBox(GREEN, BLUE, hidden)
    scheduler:setTimeScale(0.2)
    local transition = tv.TransitionMoveInL:create(0.5, incoming)
    director:replaceScene(transition)
    local most, frames = 0, 0
    T.waitUntil(function()
      if director:getRunningScene() == incoming then return true end
      if director:getRunningScene() ~= transition then return false end
      frames = frames + 1
      most = math.max(most, boxPixels())
      return false
    end, what .. ": the new scene", 3000)
    scheduler:setTimeScale(1)
    T.check(frames > 0, what .. ": frames drawn on the way")
    if hidden then
      T.eq(most, 0, what .. ": the most box pixels on a frame on the way")
    else
      T.check(most > 3000, what .. ": the box shows on the way (" .. most .. " pixels at most)")
    end
    T.eq(before, not hidden, what .. ": the box before the transition")
    T.frames(2)
    T.eq(boxPixels() > 0, not hidden, what .. ": the box after the transition")
  end
end)
