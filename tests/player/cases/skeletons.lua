-- Skeleton nodes in the window: the setup pose of a skeleton file drawn from its atlas (regions,
-- a region stored turned, a trimmed region, a weighted mesh, slot colours and an additive slot),
-- skins, the node's scale, colour and opacity, an animation's colour, attachment and drawing-order
-- keys and the setup pose restored, and the debug lines.
-- res/figure.json and res/figure.atlas (page res/skeleton-parts.png, 64 x 64): around the node's
-- origin a green body (16 x 16) under a red arm (0 to 40 along x, 8 high) with an additive red
-- square on the body's top left; a flag at (0, 60), blue left and yellow right, stored turned in
-- the page; a mesh square (20 x 20) at (-60, 40), white tinted cyan by its slot, weighted to its
-- bone, and a mesh linked to it in the same slot that shows the red picture; a trimmed hat at (0, -40) whose right half only is magenta; a cap at (60, -40) in skin
-- "alt" only; a ghost at (-60, -40) on a page whose image is missing; a bone "pointer" from
-- (-100, -60) 50 up, with nothing on it, and at its end a bone that does not take its rotation,
-- whose red arm points right. Bones with a missing parent or in a loop are left out
-- with their slots.
local T = require "playertest"

local R, G, B, Y, C, M, W, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255},
                                    {255, 0, 255}, {255, 255, 255}, {0, 0, 0}
local X, Y0 = 240, 160

-- Probes {dx, dy, colour, what} at points relative to the node.
local function expect(probes, where, scale)
  local list = {}
  for i, p in ipairs(probes) do list[i] = {X + p[1] * (scale or 1), Y0 + p[2] * (scale or 1), p[3], p[4]} end
  T.expectAt(list, 8, where)
end

T.run(function()
  local scene = tv.Scene:create()
  local skeleton = sp.SkeletonAnimation:create("res/figure.json", "res/figure.atlas")
  skeleton:setPosition(X, Y0)
  scene:addChild(skeleton)
  T.show(scene)
  local setup = {
    {-4, -4, G, "body"}, {4, -2, R, "the arm over the body"}, {30, 0, R, "the arm"},
    {-4, 4, Y, "the additive square adds red to the body's green"},
    {-4, 60, B, "flag, left"}, {4, 60, Y, "flag, right"},
    {-60, 40, C, "the mesh, tinted by its slot"}, {-72, 40, BLACK, "beside the mesh"},
    {8, -40, M, "the hat's kept half"}, {-8, -40, BLACK, "the hat's trimmed half"},
    {60, -40, BLACK, "the cap of another skin"}, {-60, -40, BLACK, "the attachment whose page is missing"},
    {-70, -10, R, "the arm of the bone that keeps its own direction"}, {-100, 20, BLACK, "not turned up"},
  }
  expect(setup, "setup pose")

  T.eq(skeleton:setSkin("alt"), true, "setSkin")
  T.eq(skeleton:setSkin("nothing"), false, "an unknown skin")
  T.frames(1)
  expect({{60, -40, W, "the cap of skin alt"}, {-4, -4, G, "the body of the default skin"}}, "skin alt")

  -- The animation's keys: the mesh's slot shows a mesh linked to it, of the red picture, and
  -- turns yellow (red under yellow stays red; under the setup's cyan it would be black); the
  -- flag's attachment goes; the body comes over the arm.
  skeleton:setAnimation(0, "front", false)
  T.frames(2)
  expect({{-60, 40, R, "the linked mesh, keyed yellow"}, {4, 60, BLACK, "the flag, keyed away"},
          {4, -2, G, "the body, drawn after the arm"}}, "animation keys")
  -- Without tracks the pose stays until the slots go back to their setup.
  skeleton:clearTracks()
  T.frames(1)
  expect({{-60, 40, R, "still the linked mesh"}}, "tracks cleared")
  skeleton:setSlotsToSetupPose()
  T.frames(1)
  expect({{-60, 40, C, "cyan again"}, {4, 60, Y, "the flag back"}, {4, -2, R, "the arm over the body again"}},
         "slots to setup pose")

  skeleton:setScale(2)
  T.frames(1)
  expect({{-6, -6, G, "body"}, {35, 0, R, "arm"}, {-60, 40, C, "mesh"}}, "scaled by 2", 2)
  T.eq(skeleton:getScale(), 2, "the node's own scale read back")
  skeleton:setScale(1)

  skeleton:setColor({r = 255, g = 255, b = 0})
  skeleton:setOpacity(128)
  T.frames(1)
  expect({{-4, -4, {0, 128, 0}, "the body at half opacity"}, {-60, 40, {0, 128, 0}, "cyan under yellow, half"}},
         "node colour and opacity")
  skeleton:setColor({r = 255, g = 255, b = 255})
  skeleton:setOpacity(255)

  -- The node's blend function blends its slots of normal blending: added onto a blue layer
  -- behind it, the green body shows cyan.
  scene:addChild(T.rect({0, 0, 255}, X - 8, Y0 - 8, 6, 6), -1)
  T.frames(1)
  expect({{-5, -5, G, "the body over the layer"}}, "normal blending")
  skeleton:setBlendFunc(770, 1)  -- source alpha, one
  T.frames(1)
  expect({{-5, -5, C, "the body added to the layer"}, {-4, 60, B, "the flag added to black"}}, "additive node")
  skeleton:setBlendFunc({src = 1, dst = 771})

  -- Debug lines: the bone without attachments shows, and so does the outline of the attachment
  -- whose page is missing.
  local pointerInk = function() return (T.inkAt(X - 103, Y0 - 50, 6, 30)) end
  local ghostEdge = function() return (T.inkAt(X - 70, Y0 - 50, 4, 20)) end
  T.eq(pointerInk(), 0, "no bone lines before")
  T.eq(ghostEdge(), 0, "no outline before")
  skeleton:setDebugBonesEnabled(true)
  T.frames(1)
  T.check(pointerInk() > 20, "the bone line along the pointer bone")
  T.eq(ghostEdge(), 0, "bone lines only")
  skeleton:setDebugBonesEnabled(false)
  skeleton:setDebugSlotsEnabled(true)
  T.frames(1)
  T.eq(pointerInk(), 0, "bone lines off")
  T.check(ghostEdge() > 8, "the slot outline round the ghost")

  -- Made at 2 units a point, the skeleton draws twice as large while the node keeps scale 1.
  skeleton:removeFromParent()
  local large = sp.SkeletonAnimation:create("res/figure.json", "res/figure.atlas", 2)
  large:setPosition(X, Y0)
  scene:addChild(large)
  T.frames(1)
  expect({{-6, -6, G, "body"}, {35, 0, R, "arm"}, {-60, 40, C, "mesh"}}, "made at scale 2", 2)
  T.eq(large:getScale(), 1, "the node's scale")
end)
