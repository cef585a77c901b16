-- Cameras and the view: every scene draws through its default camera; a camera with another
-- projection shows its nodes elsewhere; a colour brush clears behind its camera; the design
-- resolution and its policy decide where the design area lands in the window.
local T = require "playertest"

local RED, GREEN, BLUE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}
local USER1, USER2 = 2, 4
local EXACT_FIT, NO_BORDER, SHOW_ALL, FIXED_HEIGHT = 0, 1, 2, 3

local rect = T.rect

T.run(function()
  local director = tv.Director:getInstance()
  local view = director:getOpenGLView()

  local scene = tv.Scene:create()
  T.show(scene)
  local camera = tv.Camera:getDefaultCamera()
  T.eq(tolua.type(camera), "tv.Camera", "the running scene has its default camera")
  T.check(rawequal(camera, scene:getDefaultCamera()), "the running scene's own")

  -- A camera that shows the bottom-left quarter of the window over the whole of it draws the
  -- nodes of its flag twice as large; the default camera leaves them out.
  scene = tv.Scene:create()
  local zoomed = tv.Camera:createOrthographic(240, 160, -1024, 1024)
  zoomed:setCameraFlag(USER1)
  zoomed:setDepth(1)
  scene:addChild(zoomed)
  local seen = rect(RED, 50, 30, 20, 20)
  seen:setCameraMask(USER1)
  scene:addChild(seen)
  scene:addChild(rect(GREEN, 300, 200, 20, 20))
  T.show(scene)
  T.expectAt({{120, 80, RED, "where the zoomed camera shows it"}, {60, 40, BLACK, "where it stands"},
              {139, 99, RED}, {141, 80, BLACK}, {310, 210, GREEN, "what the default camera draws"}}, 3,
             "another projection")

  -- Moving the camera moves what it shows the other way.
  zoomed:setPosition(25, 15)
  T.frames(2)
  T.expectAt({{70, 50, RED}, {120, 80, BLACK}}, 3, "a moved camera")

  -- A colour brush clears the window before its camera draws: what earlier cameras drew goes.
  local painted = tv.Camera:createOrthographic(480, 320, -1024, 1024)
  painted:setCameraFlag(USER2)
  painted:setDepth(2)
  painted:setBackgroundBrush(tv.CameraBackgroundBrush:createColorBrush({r = 0, g = 0, b = 1, a = 1}, 1))
  local last = rect(GREEN, 400, 10, 20, 20)
  last:setCameraMask(USER2)
  scene:addChild(painted)
  scene:addChild(last)
  T.frames(2)
  T.expectAt({{310, 210, BLUE, "the default camera's node is cleared"}, {70, 50, BLUE, "the zoomed camera's too"},
              {410, 20, GREEN, "the brush's camera draws"}}, 3, "a colour brush")

  -- Cameras come and go with the tree while the scene runs: one taken out draws no more, one put
  -- back deep in the tree (under nodes added frames before) draws again, and one moved in the
  -- tree keeps drawing; a depth changed reorders the passes.
  painted:retain()
  painted:removeFromParent()
  T.frames(2)
  T.expectAt({{310, 210, GREEN, "the default camera's node"}, {70, 50, RED, "the zoomed camera's node"},
              {410, 20, BLACK, "the node only the taken camera draws"}}, 3, "a camera taken out")
  local outer, inner = tv.Node:create(), tv.Node:create()
  outer:addChild(inner)
  scene:addChild(outer)
  T.frames(2)
  inner:addChild(painted)
  painted:release()
  T.frames(2)
  T.expectAt({{310, 210, BLUE}, {70, 50, BLUE}, {410, 20, GREEN, "the camera put back deep draws"}}, 3,
             "a camera put back deep in the tree")
  painted:retain()
  painted:removeFromParent()
  scene:addChild(painted)
  painted:release()
  T.frames(2)
  T.expectAt({{310, 210, BLUE}, {410, 20, GREEN, "the camera moved to the scene draws"}}, 3, "a camera moved")
  painted:setDepth(0)
  zoomed:setDepth(1)
  T.frames(2)
  T.expectAt({{70, 50, RED, "the zoomed camera now draws after the brush"}, {410, 20, GREEN},
              {310, 210, BLUE, "the default camera's node, still cleared"}}, 3, "a depth changed")

  -- The design resolution through each policy (the window is 480 x 320).
  local policies = {
    {"exact fit stretches", 240, 320, EXACT_FIT, {{0, 0, 40, 40}, RED}, {{5, 5, RED}, {75, 35, RED}, {85, 20, BLACK}}},
    {"show all keeps the whole design, bordered", 240, 240, SHOW_ALL, {{0, 0, 30, 30}, RED},
      {{85, 5, RED}, {115, 35, RED}, {75, 20, BLACK}, {125, 20, BLACK}}},
    {"no border fills the window, cut", 240, 240, NO_BORDER, {{0, 40, 20, 20}, RED},
      {{5, 5, RED}, {35, 35, RED}, {45, 20, BLACK}}},
    {"fixed height keeps the height", 100, 160, FIXED_HEIGHT, {{230, 0, 10, 10}, RED},
      {{465, 5, RED}, {455, 5, BLACK}}},
  }
  local function expectPolicy(p, what)
    for _, probe in ipairs(p[6]) do
      T.expectColor(T.pixel(probe[1], probe[2]), probe[3], 3, what .. string.format(" at pixel (%d, %d)", probe[1], probe[2]))
    end
  end
  for _, p in ipairs(policies) do
    view:setDesignResolutionSize(p[2], p[3], p[4])
    local s = tv.Scene:create()
    local r = p[5][1]
    s:addChild(rect(p[5][2], r[1], r[2], r[3], r[4]))
    T.show(s)
    expectPolicy(p, p[1])
  end
  -- Sizes that are not positive and finite are refused: the view keeps the design it has.
  for _, size in ipairs({{0, 160}, {0 / 0, 160}, {100, math.huge}, {-math.huge, 160}, {100, 0 / 0}}) do
    view:setDesignResolutionSize(size[1], size[2], SHOW_ALL)
    T.frames(2)
    expectPolicy(policies[#policies], string.format("after a design of %s x %s", tostring(size[1]), tostring(size[2])))
  end
end)
