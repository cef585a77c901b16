-- Clipping wherever the clipped nodes are drawn: scissor and stencil clips through a moved and
-- zoomed camera, scissor clips through a perspective camera, a grid's frame buffer and a render
-- texture, and scissor clips of both kinds nested in one another.
local T = require "playertest"

local RED, GREEN, BLUE, WHITE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}
local USER1 = 2
local EXACT_FIT = 0

local rect = T.rect

-- A clipping rectangle over the world rectangle (x, y, w, h) with green all over the window
-- under it.
local function clipOver(x, y, w, h)
  local clip = tv.ClippingRectangleNode:create({x = x, y = y, width = w, height = h})
  clip:addChild(rect(GREEN, 0, 0, 480, 320))
  return clip
end

-- A layout from (x, y) of w x h that clips its children by the scissor.
local function scissorLayout(x, y, w, h)
  local layout = tvui.Layout:create()
  layout:setContentSize({width = w, height = h})
  layout:setClippingEnabled(true)
  layout:setClippingType(1)
  layout:setPosition(x, y)
  return layout
end

-- A scene whose nodes only the camera draws.
local function throughCamera(camera, ...)
  local scene = tv.Scene:create()
  camera:setCameraFlag(USER1)
  camera:setDepth(1)
  scene:addChild(camera)
  for _, node in ipairs({...}) do
    node:setCameraMask(USER1, true)
    scene:addChild(node)
  end
  return scene
end

T.run(function()
  local cases = {
    -- Shows world (25, 15) to (265, 175) twice as large: the region (120, 20) to (180, 60)
    -- lands on (190, 10) to (310, 90).
    {"under a moved, zoomed camera the box is where the camera shows the region", function()
      local camera = tv.Camera:createOrthographic(240, 160, -1024, 1024)
      camera:setPosition(25, 15)
      return throughCamera(camera, clipOver(120, 20, 60, 40))
    end, {{250, 50, GREEN}, {195, 15, GREEN}, {305, 85, GREEN}, {180, 50, BLACK}, {320, 50, BLACK},
          {250, 100, BLACK}, {150, 40, BLACK, "where the region stands in the world"}}},

    -- The stencil is drawn by the cameras that draw the clipping node, whatever its own mask:
    -- the stencil's region (120, 20) to (180, 60) lands on (190, 10) to (310, 90).
    {"a clipping node drawn by a user camera clips by its stencil", function()
      local camera = tv.Camera:createOrthographic(240, 160, -1024, 1024)
      camera:setPosition(25, 15)
      local clip = tv.ClippingNode:create(rect(RED, 120, 20, 60, 40))
      clip:addChild(rect(GREEN, 0, 0, 480, 320))
      return throughCamera(camera, clip)
    end, {{250, 50, GREEN}, {195, 15, GREEN}, {305, 85, GREEN}, {180, 50, BLACK}, {320, 50, BLACK},
          {250, 100, BLACK}, {150, 40, BLACK, "where the stencil stands in the world"}}},

    -- Looking straight down at the middle of the window from where 160 points of the plane fill
    -- its height: the region (200, 140) to (260, 180) lands on (160, 120) to (280, 200).
    {"under a perspective camera looking at the plane", function()
      local camera = tv.Camera:createPerspective(60, 480 / 320, 1, 1000)
      camera:setPosition3D({x = 240, y = 160, z = 80 / math.tan(math.rad(30))})
      camera:lookAt({x = 240, y = 160, z = 0})
      return throughCamera(camera, clipOver(200, 140, 60, 40))
    end, {{220, 160, GREEN}, {270, 190, GREEN}, {165, 125, GREEN}, {150, 160, BLACK}, {290, 160, BLACK},
          {220, 210, BLACK}, {220, 110, BLACK}}},

    -- Standing 50 above the plane and looking along it: the plane fills the lower half of the
    -- view up to the horizon, and the region reaches behind the eye. The part in front of the
    -- eye is what the box keeps.
    {"a region reaching behind a perspective camera", function()
      local camera = tv.Camera:createPerspective(60, 480 / 320, 1, 1000)
      camera:setPosition3D({x = 240, y = 0, z = 50})
      camera:lookAt({x = 240, y = 1000, z = 50}, {x = 0, y = 0, z = 1})
      local clip = tv.ClippingRectangleNode:create({x = -1000, y = -1000, width = 2000, height = 2000})
      clip:addChild(rect(GREEN, -2000, -2000, 4000, 4000))
      return throughCamera(camera, clip)
    end, {{240, 5, GREEN}, {5, 5, GREEN}, {475, 100, GREEN}, {240, 200, BLACK, "above the horizon"}}},

    -- A grid over the right half draws its target into a frame buffer of that half. A clip
    -- around the grid cuts what it shows at x = 380; the clip inside keeps (300, 100) to
    -- (400, 200) of its children.
    {"inside a grid's frame buffer, and around the grid", function()
      local scene = tv.Scene:create()
      local outer = tv.ClippingRectangleNode:create({x = 0, y = 0, width = 380, height = 320})
      local grid = tv.NodeGrid:create({x = 240, y = 0, width = 240, height = 320})
      grid:addChild(clipOver(300, 100, 100, 100))
      outer:addChild(grid)
      scene:addChild(outer)
      -- A long wave without height: the grid is drawn through, its picture left in place.
      grid:runAction(tv.Waves3D:create(100, {width = 4, height = 4}, 1, 0))
      return scene
    end, {{350, 150, GREEN}, {305, 105, GREEN}, {375, 195, GREEN}, {290, 150, BLACK}, {350, 210, BLACK},
          {350, 90, BLACK}, {390, 150, BLACK, "cut by the clip around the grid"}}},

    -- Layout (20, 20) to (80, 80) holding white and a layout (30, 30) to (60, 130) holding blue.
    {"nested scissor layouts keep where both boxes meet", function()
      local outer = scissorLayout(20, 20, 60, 60)
      outer:addChild(rect(WHITE, -20, -20, 200, 200))
      local inner = scissorLayout(10, 10, 30, 100)
      inner:addChild(rect(BLUE, -30, -30, 200, 200))
      outer:addChild(inner)
      local scene = tv.Scene:create()
      scene:addChild(outer)
      scene:addChild(rect(RED, 200, 0, 20, 20))  -- after both clips: uncut
      return scene
    end, {{40, 40, BLUE}, {40, 75, BLUE}, {40, 90, BLACK, "the outer box cuts the inner"},
          {70, 40, WHITE}, {25, 25, WHITE}, {90, 50, BLACK}, {210, 10, RED}}},

    -- A clipping rectangle keeps x < 50 of a scissor layout (20, 20) to (80, 80), and the
    -- layout keeps its box of a clipping rectangle inside it.
    {"clipping rectangles and scissor layouts nest in each other", function()
      local clip = tv.ClippingRectangleNode:create({x = 0, y = 0, width = 50, height = 320})
      local layout = scissorLayout(20, 20, 60, 60)
      layout:addChild(rect(WHITE, -20, -20, 200, 200))
      clip:addChild(layout)
      local inner = scissorLayout(300, 20, 60, 60)
      local inside = clipOver(340, 0, 100, 320)
      inside:setPosition(-300, -20)  -- its space is the world's
      inner:addChild(inside)
      local scene = tv.Scene:create()
      scene:addChild(clip)
      scene:addChild(inner)
      return scene
    end, {{30, 50, WHITE}, {60, 50, BLACK}, {345, 50, GREEN}, {335, 50, BLACK}, {365, 50, BLACK}}},
  }
  for _, case in ipairs(cases) do
    T.show(case[2]())
    local probes = {}
    for i, probe in ipairs(case[3]) do probes[i] = {probe[1], probe[2], probe[3], probe[4]} end
    T.expectAt(probes, 8, case[1])
  end

  -- A render texture draws with its own viewport: world points are its pixels, whatever the
  -- window's scale (here two pixels a point). A clip of (10, 10) to (40, 20) keeps that part of
  -- the target's pixels.
  tv.Director:getInstance():getOpenGLView():setDesignResolutionSize(240, 160, EXACT_FIT)
  local target = tv.RenderTexture:create(64, 32)
  local clip = tv.ClippingRectangleNode:create({x = 10, y = 10, width = 30, height = 10})
  clip:addChild(rect(GREEN, 0, 0, 64, 32))
  clip:retain()
  target:beginWithClear(0, 0, 1, 1)
  clip:visit()
  target:endToLua()
  clip:release()
  local texture = tv.Texture2D:new()
  T.check(texture:initWithImage(target:newImage()), "the target's image")
  local sprite = tv.Sprite:createWithTexture(texture)
  sprite:setAnchorPoint({x = 0, y = 0})
  T.show(T.sceneWith(sprite, 20, 20))
  T.expectAt({{45, 35, GREEN}, {31, 31, GREEN}, {59, 39, GREEN}, {25, 35, BLUE}, {65, 35, BLUE},
              {45, 42, BLUE}, {45, 28, BLUE}}, 8, "a clip inside a render texture")
end)
