-- Sprites drawn from outlines traced from their images: a disc's sprite shows the same pixels as
-- the plain sprite of the same file while its polygon covers less than the image's rectangle;
-- empty, whole and refused traces; bad arguments do not stop the frames.
local T = require "playertest"

local director = tv.Director:getInstance()

T.run(function()
  local size = director:getWinSize()
  local cy = size.height / 2
  local plainX, tracedX = size.width / 4, size.width * 3 / 4
  local SCALE = 2

  -- The image: a red disc of radius 28 centred in 64 x 64 transparent pixels.
  local traced = tv.AutoPolygon:generatePolygon("res/circle.png")
  local disc, square = math.pi * 28 * 28, 64 * 64
  T.check(traced:getArea() >= disc, "the outline holds the disc (" .. traced:getArea() .. ")")
  T.check(traced:getArea() < square * 0.9, "the outline covers less than the rectangle (" .. traced:getArea() .. ")")
  T.check(traced:getVertCount() > 4 and traced:getTriaglesCount() == traced:getVertCount() - 2,
          "a fan over more corners than a rectangle (" .. traced:getVertCount() .. ")")
  local coarse = tv.AutoPolygon:generatePolygon("res/circle.png", {x = 0, y = 0, width = 0, height = 0}, 16)
  T.check(coarse:getVertCount() < traced:getVertCount(), string.format("a larger epsilon gives fewer corners (%d, %d)",
                                                                       coarse:getVertCount(), traced:getVertCount()))
  T.check(coarse:getArea() >= traced:getArea(), "and only grows the outline")

  local scene = tv.Scene:create()
  for _, sprite in ipairs({{tv.Sprite:create("res/circle.png"), plainX}, {tv.Sprite:create(traced), tracedX}}) do
    sprite[1]:setScale(SCALE)
    sprite[1]:setPosition(sprite[2], cy)
    scene:addChild(sprite[1])
  end
  T.show(scene)

  -- Offsets in image pixels from the disc's centre: inside (up to its rim), and in the corners.
  local probes = {{0, 0}, {27, 0}, {-27, 0}, {0, 27}, {0, -27}, {19, 19}, {-19, -19}, {30, 30}, {-30, 30}, {31, -31}}
  for _, probe in ipairs(probes) do
    local dx, dy = probe[1] * SCALE, probe[2] * SCALE
    local plain = T.pixelAt(plainX + dx, cy + dy)
    local shown = T.pixelAt(tracedX + dx, cy + dy)
    local where = string.format("(%d, %d) from the centre", probe[1], probe[2])
    T.expectColor(shown, {plain[1], plain[2], plain[3]}, 8, "the traced sprite at " .. where)
    local inside = probe[1] * probe[1] + probe[2] * probe[2] < 28 * 28
    T.eq(plain[1] > 200, inside, "red at " .. where)
  end

  -- A transparent image traces to nothing; an opaque one to its rectangle; a sprite of the
  -- nothing draws nothing.
  local clear = tv.AutoPolygon:generatePolygon("res/clear.png")
  T.eq(clear:getVertCount(), 0, "the transparent image's polygon")
  local opaque = tv.AutoPolygon:generatePolygon("res/opaque.png")
  T.eq(opaque:getVertCount(), 4, "the opaque image's corners")
  T.eq(opaque:getArea(), 16 * 16, "the opaque image's area")
  local nothing = tv.Sprite:create(clear)
  nothing:setPosition(size.width / 2, cy)
  scene:addChild(nothing)

  -- NaN and negative steering values, NaN rectangles, and a file claiming a vast image.
  local vast = T.writeProjectFile("vast.png", "\137PNG\r\n\26\n\0\0\0\13IHDR\0\1\134\160\0\1\134\160\8\6\0\0\0\0\0\0\0")
  local odd = {
    {"res/circle.png", {x = 0, y = 0, width = 0, height = 0}, 0 / 0, 0 / 0},
    {"res/circle.png", {x = 0, y = 0, width = 0, height = 0}, -5, -1},
    {"res/circle.png", {x = 0 / 0, y = 0, width = 1 / 0, height = 10}, 2, 0.05},
    {"res/circle.png", {x = 0, y = 0, width = 0, height = 0}, 1 / 0, 1e30},
    {vast, {x = 0, y = 0, width = 0, height = 0}, 2, 0.05},
  }
  for i, args in ipairs(odd) do
    local info = tv.AutoPolygon:generatePolygon(args[1], args[2], args[3], args[4])
    T.check(info:getArea() == info:getArea(), "odd arguments " .. i .. ": a finite area")
  end
  T.frames(2)
  T.expectColor(T.pixelAt(size.width / 2, cy), {0, 0, 0}, 8, "nothing drawn by the empty polygon's sprite")
end)
