-- GL state a script sets through the gl table is its own, and what the engine draws does not
-- take it up:
-- - The engine's uploads and reads of pixels set the pixel-store values and pixel buffers they rely
--   on and give the script's back, so a script's row length, skips, alignment, byte order or a
--   pixel buffer left bound (or a frame buffer of its own bound for reading) neither crashes a new
--   sprite's, label's or render texture's upload, nor spoils a render texture's read-back or a
--   screen capture.
-- - Each frame starts from the renderer's own drawing state, and a GL node's draw handler gives
--   back what it set: culling with clockwise front faces, a subtracting blend equation, a stencil
--   test that passes nothing, rasterizer discard, primitive restart, a colour mask, a logic op, a
--   texture unit, a frame buffer of the script's, a viewport, a scissor box and the rest, set
--   from an update between frames, in a draw handler, or in a draw handler that then removes its
--   own node, leave sprites (the 16,384th of a run among them), colour layers, a half-transparent
--   sprite, a 3D model, a clipping node and a render texture the script draws meanwhile as they
--   were.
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

-- Draws a render texture as a script does: cleared to blue, a red square at its bottom left.
local function drawTarget(target)
  local square = T.rect(RED, 0, 0, 16, 16)
  square:retain()
  target:beginWithClear(0, 0, 1, 1)
  square:visit()
  target:endToLua()
  square:release()
end

-- A 32 x 32 render texture drawn now, read back by newImage and shown through a texture of that
-- image.
local function readBackTarget()
  local target = tv.RenderTexture:create(32, 32)
  drawTarget(target)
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

-- The drawing state rows: what a script may leave set.
local CULL_FACE, SCISSOR_TEST, STENCIL_TEST, DEPTH_TEST = 0x0B44, 0x0C11, 0x0B90, 0x0B71
local states = {
  {"a viewport as large as numbers go", function() gl.viewport(0, 0, 2 ^ 31 - 1, 2 ^ 31 - 1) end},
  {"a one-pixel scissor with its test on", function() gl.scissor(0, 0, 1, 1); gl.enable(SCISSOR_TEST) end},
  {"both, the viewport moved off the frame", function()
    gl.viewport(-5000, -5000, 2 ^ 31 - 1, 2 ^ 31 - 1)
    gl.scissor(2000, 2000, 1, 1)
    gl.enable(SCISSOR_TEST)
  end},
  {"a polygon offset on", function() gl.enable(0x8037 --[[POLYGON_OFFSET_FILL]]); gl.polygonOffset(0, 1e7) end},
  {"a subtracting blend equation", function() gl.blendEquation(0x800B --[[FUNC_REVERSE_SUBTRACT]]) end},
  {"blend equations of the minimum", function() gl.blendEquationSeparate(0x8007, 0x8007 --[[MIN]]) end},
  {"culling on, front faces clockwise", function() gl.enable(CULL_FACE); gl.frontFace(0x0900 --[[CW]]) end},
  {"culling of both faces", function() gl.enable(CULL_FACE); gl.cullFace(0x0408 --[[FRONT_AND_BACK]]) end},
  {"a colour mask of no channel", function() gl.colorMask(0, 0, 0, 0) end},
  {"a stencil test that passes nothing", function()
    gl.enable(STENCIL_TEST)
    gl.stencilFunc(0x0200 --[[NEVER]], 0, 255)
  end},
  {"a stencil write mask of nothing, ops that invert", function()
    gl.stencilMask(0)
    gl.stencilOp(0x150A, 0x150A, 0x150A --[[INVERT]])
  end},
  {"rasterizer discard", function() gl.enable(0x8C89 --[[RASTERIZER_DISCARD]]) end},
  {"primitive restart at the fixed index", function() gl.enable(0x8D69 --[[PRIMITIVE_RESTART_FIXED_INDEX]]) end},
  {"primitive restart at index 0", function() gl.enable(0x8F9D --[[PRIMITIVE_RESTART]]) end},
  {"a logic op on in place of blending", function() gl.enable(0x0BF2 --[[COLOR_LOGIC_OP]]) end},
  {"the fourth texture unit active", function() gl.activeTexture(0x84C3 --[[TEXTURE3]]) end},
  {"a depth test that passes nothing, depth writes off", function()
    gl.enable(DEPTH_TEST)
    gl.depthFunc(0x0200 --[[NEVER]])
    gl.depthMask(0)
  end},
  {"a depth range turned round", function() gl.depthRangef(1, 0) end},
  {"a frame buffer of the script's bound", function()
    local framebuffer = gl._createFramebuffer(0)
    local texture = gl._createTexture()
    gl._bindTexture(0x0DE1, texture)
    gl._texImage2D(0x0DE1, 0, RGBA, 8, 8, 0, RGBA, UNSIGNED_BYTE, 0, {})
    gl._bindFramebuffer(FRAMEBUFFER, framebuffer)
    gl.framebufferTexture2D(FRAMEBUFFER, 0x8CE0 --[[COLOR_ATTACHMENT0]], 0x0DE1, texture, 0)
  end},
  {"a program of the script's in use, attribute arrays on, attribute values of 0", function()
    local program = gl._createProgram()
    local vs, fs = gl._createShader(0x8B31), gl._createShader(0x8B30)
    gl._shaderSource(vs, "attribute vec4 a_position; void main() { gl_Position = a_position; }")
    gl._shaderSource(fs, "void main() { gl_FragColor = vec4(1.0); }")
    gl._compileShader(vs)
    gl._compileShader(fs)
    gl._attachShader(program, vs)
    gl._attachShader(program, fs)
    gl._linkProgram(program)
    gl._useProgram(program)
    for index = 1, 7 do
      gl.enableVertexAttribArray(index)
      gl.vertexAttrib4f(index, 0, 0, 0, 0)
    end
  end},
  {"blending on with a constant colour", function()
    gl.enable(0x0BE2 --[[BLEND]])
    gl.blendFunc(0x8001 --[[CONSTANT_COLOR]], 0)
    gl.blendColor(0, 0, 0, 0)
  end},
}

-- The scene of the drawing rows: a run of 16,400 sprites of one picture, the 16,384th (the last
-- quad of the first window of the renderer's quad indices) alone at (440, 60), the others crowded
-- at (400, 300); a sprite at (100, 100) and one under a parent scaled twice and moved; a
-- half-transparent sprite; a colour layer; a 3D model; a clipping node; a render texture the
-- script draws.
local cube = "v -0.5 -0.5 0.5\nv 0.5 -0.5 0.5\nv 0.5 0.5 0.5\nv -0.5 0.5 0.5\n" ..
  "v -0.5 -0.5 -0.5\nv 0.5 -0.5 -0.5\nv 0.5 0.5 -0.5\nv -0.5 0.5 -0.5\n" ..
  "f 1 2 3 4\nf 6 5 8 7\nf 2 6 7 3\nf 5 1 4 8\nf 4 3 7 8\nf 5 6 2 1\n"
local function stateScene(target)
  local root = tv.Scene:create()
  for i = 1, 16400 do
    local sprite = tv.Sprite:create("res/quad.png")
    sprite:setOpacity(254)  -- not opaque: the run goes through the quad indices in order
    if i == 16384 then sprite:setPosition(440, 60) else sprite:setPosition(400 + i % 7, 300) end
    root:addChild(sprite)
  end
  local plain = tv.Sprite:create("res/quad.png")
  plain:setPosition(100, 100)
  root:addChild(plain)
  local parent = tv.Node:create()
  parent:setScale(2)
  parent:setPosition(200, 50)
  local scaled = tv.Sprite:create("res/quad.png")
  scaled:setPosition(50, 50)
  parent:addChild(scaled)
  root:addChild(parent)
  local half = tv.Sprite:create("res/quad.png")
  half:setPosition(100, 240)
  half:setOpacity(128)
  root:addChild(half)
  root:addChild(T.rect({255, 0, 255}, 20, 150, 30, 30))
  local model = tv.Sprite3D:create(T.writeProjectFile("cube.obj", cube))
  model:setScale(30)
  model:setColor({r = 255, g = 255, b = 0})
  model:setPosition(240, 250)
  root:addChild(model)
  local stencil = tv.DrawNode:create()
  stencil:drawSolidRect({x = 280, y = 40}, {x = 320, y = 80}, {r = 1, g = 1, b = 1, a = 1})
  local clip = tv.ClippingNode:create(stencil)
  clip:addChild(T.rect(GREEN, 260, 20, 80, 80))
  root:addChild(clip)
  target:setPosition(180, 60)
  root:addChild(target)
  return root
end

local stateProbes = {
  {92, 108, RED, "the sprite"}, {108, 108, GREEN, "the sprite"}, {92, 92, BLUE, "the sprite"},
  {108, 92, WHITE, "the sprite"},
  {284, 166, RED, "the scaled sprite"}, {316, 134, WHITE, "the scaled sprite"},
  {432, 68, RED, "the 16,384th sprite"}, {448, 52, WHITE, "the 16,384th sprite"},
  {414, 292, WHITE, "the last of the run"},
  {92, 248, {128, 0, 0}, "the half-transparent sprite"},
  {35, 165, {255, 0, 255}, "the colour layer"},
  {240, 250, {255, 255, 0}, "the model"},
  {300, 60, GREEN, "inside the clip"}, {265, 25, {0, 0, 0}, "outside the clip"},
  {168, 48, RED, "the render texture"}, {192, 72, BLUE, "the render texture"},
}

-- Where a row sets its state: each update (between frames, where the script then draws the
-- scene's render texture), in a GL node's draw handler drawn first, in a draw handler that then
-- removes its node. Each returns what stops it.
local contexts = {
  {"from an update between frames", function(_, set, target)
    local scheduler = tv.Director:getInstance():getScheduler()
    local id = scheduler:scheduleScriptFunc(function()
      set()
      drawTarget(target)
    end, 0, false)
    return function() scheduler:unscheduleScriptEntry(id) end
  end},
  {"in a draw handler", function(root, set)
    local painter = tv.GLNode:create()
    painter:registerScriptDrawHandler(set)
    root:addChild(painter, -1)
    return function() painter:removeFromParent() end
  end},
  {"in a draw handler that then removes its node", function(root, set)
    local painter = tv.GLNode:create()
    painter:registerScriptDrawHandler(function()
      set()
      painter:removeFromParent()
    end)
    root:addChild(painter, -1)
    return function() end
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

  -- Drawing state: the scene, drawn before any row, and after each row in each place.
  local target = tv.RenderTexture:create(32, 32)
  local root = stateScene(target)
  drawTarget(target)
  T.show(root)
  T.expectAt(stateProbes, 8, "before the drawing rows")
  for _, row in ipairs(states) do
    for _, context in ipairs(contexts) do
      local what = row[1] .. ", " .. context[1]
      local stop = context[2](root, row[2], target)
      T.frames(2)
      stop()
      scriptDefaults()
      T.expectAt(stateProbes, 8, what)
    end
  end
end)
