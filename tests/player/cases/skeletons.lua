-- Skeleton nodes in the window: the attachments their file gives are drawn where the file puts
-- them, under their skin only; a scaled node scales them; an attachment whose image is missing is
-- left out and the rest still drawn.
-- res/figure.json: "body" (res/quad.png at the centre, every skin), "arm" (the same picture 60 to
-- the right, a quarter turn counter-clockwise, skin "alt") and "ghost" (a missing image, 60 to the
-- left). res/quad.png: red top left, green top right, blue bottom left, white bottom right.
local T = require "playertest"

local R, G, B, W, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}

T.run(function()
  local scene = tv.Scene:create()
  local skeleton = sp.SkeletonAnimation:create("res/figure.json", "res/figure.atlas")
  skeleton:setPosition(200, 150)
  skeleton:setAnimation(0, "idle", true)
  scene:addChild(skeleton)
  T.show(scene)
  T.expectAt({{192, 158, R, "body, top left"}, {208, 158, G, "body, top right"}, {192, 142, B, "body, bottom left"},
              {208, 142, W, "body, bottom right"}, {260, 150, BLACK, "the arm of another skin"},
              {140, 150, BLACK, "the attachment without its image"}}, 8, "default skin")

  T.eq(skeleton:setSkin("alt"), true, "setSkin")
  T.frames(2)
  T.expectAt({{252, 142, R, "arm turned: red at the bottom left"}, {268, 142, B, "arm turned: blue at the bottom right"},
              {252, 158, G, "arm turned: green at the top left"}, {192, 158, R, "body still there"}}, 8, "skin alt")

  skeleton:setScale(2)
  T.frames(2)
  T.expectAt({{184, 166, R, "scaled body, top left"}, {216, 134, W, "scaled body, bottom right"}}, 8, "scaled")
end)
