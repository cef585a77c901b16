-- GL state a script sets through the gl table is its own: the engine's uploads and reads of pixels
-- set the pixel-store values and pixel buffers they rely on and give the script's back, so a
-- script's row length, skips, alignment, byte order or a pixel buffer left bound (or a frame
-- buffer of its own bound for reading) neither crashes a new sprite's, label's or render
-- texture's upload, nor spoils a render texture's read-back or a screen capture.
-- res/quad.png is 32 x 32: red top left, green top right, blue bottom left, white bottom right.
local T = require "playertest"

local RED, GREEN, BLUE, WHITE = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}
local DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
local PIXEL_PACK_BUFFER, PIXEL_UNPACK_BUFFER = 0x88EB, 0x88EC
local FRAMEBUFFER, READ_FRAMEBUFFER = 0x8D40, 0x8CA8
local STREAM_READ = 0x88E1
local RGBA, UNSIGNED_BYTE = 0x1908, 0x1401

-- The pixel-store values (GL's defaults but the alignments, 4) a script may set, by name.
local PIXEL_STORE = {
  PACK_SWAP_BYTES = 0x0D00, PACK_LSB_FIRST = 0x0D01, PACK_ROW_LENGTH = 0x0D02, PACK_SKIP_ROWS = 0x0D03,
  PACK_SKIP_PIXELS = 0x0D04, PACK_ALIGNMENT = 0x0D05, PACK_SKIP_IMAGES = 0x806B, PACK_IMAGE_HEIGHT = 0x806C,
  PACK_INVERT_MESA = 0x8758,
  UNPACK_SWAP_BYTES = 0x0CF0, UNPACK_LSB_FIRST = 0x0CF1, UNPACK_ROW_LENGTH = 0x0CF2, UNPACK_SKIP_ROWS = 0x0CF3,
  UNPACK_SKIP_PIXELS = 0x0CF4, UNPACK_ALIGNMENT = 0x0CF5, UNPACK_SKIP_IMAGES = 0x806D, UNPACK_IMAGE_HEIGHT = 0x806E,
}

-- What the script set for its own transfers, back to GL's defaults, so that its reads of the frame
-- (T.pixel) read as they should; and its errors taken.
local scriptBuffers = {}
local function scriptDefaults()
  for name, value in pairs(PIXEL_STORE) do
    gl.pixelStorei(value, name:find("ALIGNMENT") and 4 or 0)
  end
  gl._bindBuffer(PIXEL_PACK_BUFFER, 0)
  gl._bindBuffer(PIXEL_UNPACK_BUFFER, 0)
  gl._bindFramebuffer(FRAMEBUFFER, 0)
  while gl.getError() ~= 0 do end
end

local function store(name, value)
  return function() gl.pixelStorei(PIXEL_STORE[name], value) end
end

-- A buffer of the script's, with room, bound to target.
local function bindBuffer(target)
  return function()
    local buffer = gl._createBuffer()
    scriptBuffers[#scriptBuffers + 1] = buffer
    gl._bindBuffer(target, buffer)
    gl.bufferData(target, 4096, {}, STREAM_READ)
  end
end

-- A sprite of quad.png through a texture of its own, uploaded when it is first drawn.
local function freshQuad()
  local image = tv.Image:new()
  assert(image:initWithImageFile("res/quad.png"), "quad.png decodes")
  local texture = tv.Texture2D:new()
  assert(texture:initWithImage(image), "a texture of quad.png")
  local sprite = tv.Sprite:createWithTexture(texture)
  return sprite
end

-- A 32 x 32 render texture drawn now (blue, a red square at its bottom left), read back by
-- newImage and shown through a texture of that image.
local function readBackTarget()
  local target = tv.RenderTexture:create(32, 32)
  local square = T.rect(RED, 0, 0, 16, 16)
  square:retain()
  target:beginWithClear(0, 0, 1, 1)
  square:visit()
  target:endToLua()
  square:release()
  local image = target:newImage()
  local texture = tv.Texture2D:new()
  assert(texture:initWithImage(image), "newImage gives an image")
  local sprite = tv.Sprite:createWithTexture(texture)
  return sprite
end

-- The scene each row draws: a fresh quad at (100, 100), a label of the system font (a texture of
-- its own) at (240, 100) and one of a TTF font at a size no label had before (a glyph page of its
-- own) at (240, 200), a render texture read back at (380, 100).
local ttfSize = 24
local function rowScene()
  local scene = tv.Scene:create()
  local quad = freshQuad()
  quad:setPosition(100, 100)
  scene:addChild(quad)
  local label = tv.Label:createWithSystemFont("Ab", DEJAVU, 28)
  label:setPosition(240, 100)
  scene:addChild(label)
  ttfSize = ttfSize + 1
  local ttf = tv.Label:createWithTTF("Ab", DEJAVU, ttfSize)
  ttf:setPosition(240, 200)
  scene:addChild(ttf)
  local target = readBackTarget()
  target:setPosition(380, 100)
  scene:addChild(target)
  return scene
end

local probes = {
  {92, 108, RED, "the quad"}, {108, 108, GREEN, "the quad"}, {92, 92, BLUE, "the quad"}, {108, 92, WHITE, "the quad"},
  -- the target's image: a red square at the bottom left of blue
  {372, 92, RED, "the render texture read back"}, {388, 108, BLUE, "the render texture read back"},
  {388, 92, BLUE, "the render texture read back"},
}

-- The labels' ink in their boxes, to compare with the first ones'.
local function labelInk() return T.inkAt(210, 75, 60, 50) end
local function ttfInk() return T.inkAt(200, 170, 80, 60) end

-- Checks the labels against the first ones: the system font's as much ink, the TTF one's about
-- as much as its size says.
local referenceInk, referenceTTF
local function expectLabels(what)
  local ink, ttf = labelInk(), ttfInk()
  T.check(math.abs(ink - referenceInk) <= referenceInk / 8,
          string.format("%s: the label has its ink (%d pixels, the first had %d)", what, ink, referenceInk))
  local grown = ((ttfSize / 25) ^ 2) * referenceTTF
  T.check(ttf >= referenceTTF * 0.9 and ttf <= grown * 1.25,
          string.format("%s: the TTF label of size %d has its ink (%d pixels, the first had %d at 25)", what,
                        ttfSize, ttf, referenceTTF))
end

-- Captures the frame, waits for the file, and shows it back over the window, pixel for pixel.
local function captureAndShow(what)
  local path
  tv.utils:captureScreen(function(ok, file)
    T.check(ok, what .. ": the capture is written")
    path = file
  end, "state.png")
  T.waitUntil(function() return path ~= nil end, what .. ": the capture's callback")
  return path
end

local function showCapture(path)
  local shown = tv.Scene:create()
  local image = tv.Image:new()
  T.check(image:initWithImageFile(path), "the capture decodes")
  local texture = tv.Texture2D:new()
  T.check(texture:initWithImage(image), "a texture of the capture")
  local sprite = tv.Sprite:createWithTexture(texture)
  local viewX, viewY = T.pointToPixel(0, 0)
  local perPoint = T.pointToPixel(1, 0) - viewX
  sprite:setAnchorPoint({x = 0, y = 0})
  sprite:setPosition(-viewX / perPoint, -viewY / perPoint)
  sprite:setScale(1 / perPoint)
  shown:addChild(sprite)
  T.show(shown)
end

-- Pixel transfers: each row's state stands while the scene's textures upload, the target is drawn
-- and read back, and the frame is captured.
local transfers = {
  {"PACK_ROW_LENGTH 600", store("PACK_ROW_LENGTH", 600)},
  {"PACK_SKIP_ROWS 100000", store("PACK_SKIP_ROWS", 1e5)},
  {"PACK_SKIP_PIXELS 100000", store("PACK_SKIP_PIXELS", 1e5)},
  {"PACK_ALIGNMENT 8", store("PACK_ALIGNMENT", 8)},
  {"PACK_SWAP_BYTES", store("PACK_SWAP_BYTES", 1)},
  {"PACK_SKIP_IMAGES and PACK_IMAGE_HEIGHT", function()
    store("PACK_SKIP_IMAGES", 1e5)()
    store("PACK_IMAGE_HEIGHT", 1e5)()
  end},
  {"PACK_INVERT_MESA (where GL has it)", store("PACK_INVERT_MESA", 1)},
  {"UNPACK_ROW_LENGTH 10000000", store("UNPACK_ROW_LENGTH", 1e7)},
  {"UNPACK_ROW_LENGTH 64", store("UNPACK_ROW_LENGTH", 64)},
  {"UNPACK_SKIP_ROWS 100000", store("UNPACK_SKIP_ROWS", 1e5)},
  {"UNPACK_SKIP_PIXELS 100000", store("UNPACK_SKIP_PIXELS", 1e5)},
  {"UNPACK_ALIGNMENT 8", store("UNPACK_ALIGNMENT", 8)},
  {"UNPACK_SWAP_BYTES and UNPACK_LSB_FIRST", function()
    store("UNPACK_SWAP_BYTES", 1)()
    store("UNPACK_LSB_FIRST", 1)()
  end},
  {"a pixel-unpack buffer bound", bindBuffer(PIXEL_UNPACK_BUFFER)},
  {"a pixel-pack buffer bound", bindBuffer(PIXEL_PACK_BUFFER)},
  {"a frame buffer of the script's bound for reading", function()
    local framebuffer = gl._createFramebuffer(0)
    gl._bindFramebuffer(READ_FRAMEBUFFER, framebuffer)
  end},
}

T.run(function()
  scriptDefaults()
  T.show(rowScene())
  T.expectAt(probes, 8, "with GL's defaults")
  referenceInk, referenceTTF = labelInk(), ttfInk()
  T.check(referenceInk > 100 and referenceTTF > 100,
          string.format("the labels are drawn (%d and %d pixels)", referenceInk, referenceTTF))

  for _, row in ipairs(transfers) do
    local what = "with " .. row[1]
    row[2]()
    T.show(rowScene())
    local path = captureAndShow(what)
    scriptDefaults()
    T.expectAt(probes, 8, what)
    expectLabels(what)
    showCapture(path)
    T.expectAt(probes, 8, what .. ", the capture")
  end

  -- The values are the script's again once the engine is done: a read that skips a pixel
  -- leaves the first four bytes of what it gives alone.
  T.show(rowScene())
  gl.pixelStorei(PIXEL_STORE.PACK_SKIP_PIXELS, 1)
  T.show(rowScene())
  captureAndShow("skipping a pixel")
  local x, y = T.pointToPixel(92, 108)
  local bytes = gl.readPixels(math.floor(x), math.floor(y), 1, 1, RGBA, UNSIGNED_BYTE, 8)
  scriptDefaults()
  T.eq(table.concat(bytes, ","), "0,0,0,0,255,0,0,255", "the script's own read skips a pixel")
  for _, buffer in ipairs(scriptBuffers) do gl._deleteBuffer(buffer) end
end)
