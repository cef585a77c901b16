-- Sprites in the window: a picture of four coloured quarters placed, scaled, turned and flipped;
-- a frame packed turned in a sheet; a polygon sprite; a batch node drawing the same pixels as
-- plain sprites, and listing its sprites in the order it draws them; a scene of 40,000 sprites.
-- res/quad.png is 32 x 32: red top left, green top right, blue bottom left, white bottom right.
-- res/sheet.plist's frame "wide.png" is 32 x 16 with the same quarters, packed turned in sheet.png.
local T = require "playertest"

local RED, GREEN, BLUE, WHITE, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {0, 0, 0}

-- What makes a scene with one sprite at (100, 100), the sprite made by f (scenes are made when
-- shown: the autorelease pool would take them before).
local function oneSprite(f)
  return function()
    local scene = tv.Scene:create()
    local sprite = f()
    sprite:setPosition(100, 100)
    scene:addChild(sprite)
    return scene
  end
end

local function quad(f)
  return oneSprite(function()
    local sprite = tv.Sprite:create("res/quad.png")
    if f then f(sprite) end
    return sprite
  end)
end

local function frame(f)
  return oneSprite(function()
    local sprite = tv.Sprite:createWithSpriteFrameName("wide.png")
    if f then f(sprite) end
    return sprite
  end)
end

T.run(function()
  tv.SpriteFrameCache:getInstance():addSpriteFrames("res/sheet.plist")
  local cases = {
    {"placed at its anchor", quad(), {
      {92, 108, RED}, {108, 108, GREEN}, {92, 92, BLUE}, {108, 92, WHITE},
      {81, 100, BLACK, "left of it"}, {119, 100, BLACK, "right of it"}, {100, 119, BLACK, "above it"}}},
    {"scaled", quad(function(s) s:setScale(2) end), {
      {76, 124, RED}, {124, 76, WHITE}, {130, 130, GREEN}, {66, 100, BLACK}}},
    {"turned a quarter clockwise", quad(function(s) s:setRotation(90) end), {
      {108, 108, RED}, {108, 92, GREEN}, {92, 108, BLUE}, {92, 92, WHITE}}},
    {"flipped across", quad(function(s) s:setFlippedX(true) end), {
      {92, 108, GREEN}, {108, 108, RED}, {92, 92, WHITE}}},
    {"flipped upside down", quad(function(s) s:setFlippedY(true) end), {
      {92, 108, BLUE}, {92, 92, RED}, {108, 108, WHITE}}},
    {"skewed", quad(function(s) s:setSkewX(45) end), {
      -- The top edge moves right by the height: the red quarter's middle is 8 further right.
      {100, 110, RED}, {84, 92, BLUE}}},
    {"a frame packed turned", frame(), {
      {92, 104, RED}, {108, 104, GREEN}, {92, 96, BLUE}, {108, 96, WHITE}, {100, 111, BLACK}}},
    {"a frame packed turned, flipped", frame(function(s) s:setFlippedX(true) end), {
      {92, 104, GREEN}, {108, 104, RED}, {92, 96, WHITE}}},
    {"a frame packed turned, upside down", frame(function(s) s:setFlippedY(true) end), {
      {92, 104, BLUE}, {108, 104, WHITE}, {92, 96, RED}, {108, 96, GREEN}}},
    {"a frame packed turned, flipped both ways", frame(function(s)
      s:setFlippedX(true)
      s:setFlippedY(true)
    end), {{92, 104, WHITE}, {108, 104, BLUE}, {92, 96, GREEN}, {108, 96, RED}}},
    {"a polygon of the top right quarter", oneSprite(function()
      return tv.Sprite:create(tv.AutoPolygon:generatePolygon("res/quad.png", {x = 16, y = 0, width = 16, height = 16}))
    end), {{94, 94, GREEN}, {106, 106, GREEN}, {89, 100, BLACK}}},
    {"a trimmed frame whose original size is set in pixels", oneSprite(function()
      -- The green quarter, trimmed out of a 48 x 16 picture: the sprite is as wide as the
      -- picture, the quarter drawn at its middle.
      local frame = tv.SpriteFrame:create("res/quad.png", {x = 16, y = 0, width = 16, height = 16})
      frame:setOriginalSizeInPixels({width = 48, height = 16})
      local sprite = tv.Sprite:createWithSpriteFrame(frame)
      sprite:setAnchorPoint({x = 0, y = 0.5})
      return sprite
    end), {{124, 100, GREEN}, {108, 100, BLACK, "the picture's trimmed left third"}}},
    {"an additional transform", quad(function(s)
      s:setAdditionalTransform({a = 1, b = 0, c = 0, d = 1, tx = 50, ty = 0})
    end), {{142, 108, RED}, {92, 108, BLACK}}},
  }
  for _, case in ipairs(cases) do
    T.show(case[2]())
    T.expectAt(case[3], 8, case[1])
  end

  -- A sprite changed after it was drawn draws the change in the next frame: flips, rectangles,
  -- frames, textures, colour and opacity.
  local changing = tv.Sprite:create("res/quad.png")
  T.show(T.sceneWith(changing, 100, 100))
  local changes = {
    {"flipped across", function(s) s:setFlippedX(true) end, {{92, 108, GREEN}, {108, 108, RED}, {92, 92, WHITE}}},
    {"flipped back, upside down", function(s)
      s:setFlippedX(false)
      s:setFlippedY(true)
    end, {{92, 108, BLUE}, {92, 92, RED}, {108, 108, WHITE}}},
    {"given the top right quarter", function(s)
      s:setFlippedY(false)
      s:setTextureRect({x = 16, y = 0, width = 16, height = 16})
    end, {{95, 95, GREEN}, {104, 104, GREEN}, {89, 100, BLACK}}},
    {"given a frame packed turned in another texture", function(s) s:setSpriteFrame("wide.png") end, {
      {92, 104, RED}, {108, 104, GREEN}, {92, 96, BLUE}, {108, 96, WHITE}, {100, 111, BLACK}}},
    {"faded to half", function(s) s:setOpacity(128) end, {{92, 104, {128, 0, 0}}, {108, 96, {128, 128, 128}}}},
    {"tinted cyan", function(s)
      s:setOpacity(255)
      s:setColor({r = 0, g = 255, b = 255})
    end, {{108, 96, {0, 255, 255}}, {92, 96, BLUE}}},
    {"given its first texture again", function(s)
      s:setColor({r = 255, g = 255, b = 255})
      s:setTexture("res/quad.png")
    end, {{92, 108, RED}, {108, 108, GREEN}, {92, 92, BLUE}, {108, 92, WHITE}}},
  }
  for _, change in ipairs(changes) do
    change[2](changing)
    T.frames(1)
    T.expectAt(change[3], 8, "a drawn sprite " .. change[1])
  end

  -- The same sprites drawn one by one and through a batch node give the same pixels.
  local function sprites(parent, make)
    local placements = {{40, 40, 0, 1, false}, {120, 60, 30, 1.5, true}, {200, 80, 200, 0.5, false}, {60, 150, 45, 2, true}}
    for i, p in ipairs(placements) do
      local sprite = make()
      sprite:setPosition(p[1], p[2])
      sprite:setRotation(p[3])
      sprite:setScale(p[4])
      sprite:setFlippedY(p[5])
      if i == 2 then sprite:setOpacity(128) end
      if i == 3 then sprite:setColor({r = 255, g = 128, b = 0}) end
      parent:addChild(sprite, -i)
    end
  end
  local plain = tv.Scene:create()
  sprites(plain, function() return tv.Sprite:create("res/quad.png") end)
  T.show(plain)
  local expected = T.region(0, 0, 260, 200)
  local batched = tv.Scene:create()
  local batch = tv.SpriteBatchNode:create("res/quad.png")
  batched:addChild(batch)
  sprites(batch, function() return tv.Sprite:createWithTexture(batch:getTexture()) end)
  T.show(batched)
  local got = T.region(0, 0, 260, 200)
  local differing, inked = 0, 0
  for i = 1, #expected do
    if math.abs(expected[i] - got[i]) > 2 then differing = differing + 1 end
    if i % 4 ~= 0 and expected[i] > 0 then inked = inked + 1 end
  end
  T.check(inked > 1000, "the sprites drew something")
  T.eq(differing, 0, "bytes differing between plain and batched sprites")

  -- A batch lists its sprites, grandchildren too, in the order it draws them: in one place, the
  -- last listed shows; reordered, the list and the drawing follow; a sprite taken out goes from
  -- both with its child. Tinted, the white quarter (bottom right) of each shows its tint.
  local stacked = tv.Scene:create()
  local stack = tv.SpriteBatchNode:create("res/quad.png")
  stacked:addChild(stack)
  local tints = {a = RED, b = GREEN, c = BLUE, d = {255, 255, 0}}
  local named = {}
  local function tinted(name, parent, z, x, y)
    local sprite = tv.Sprite:createWithTexture(stack:getTexture())
    sprite:setColor({r = tints[name][1], g = tints[name][2], b = tints[name][3]})
    sprite:setPosition(x, y)
    sprite:setName(name)
    parent:addChild(sprite, z)
    named[name] = sprite
    return sprite
  end
  tinted("a", stack, 2, 300, 250)
  local b = tinted("b", stack, 1, 300, 250)
  tinted("c", stack, 0, 300, 250)
  tinted("d", b, -1, 16, 16)  -- under its parent, at its middle
  local function listed()
    local names = {}
    for i, sprite in ipairs(stack:getDescendants()) do names[i] = sprite:getName() end
    return table.concat(names, ",")
  end
  T.show(stacked)
  T.eq(listed(), "c,d,b,a", "the batch's sprites in drawing order")
  T.expectAt({{308, 242, RED, "the last listed on top"}}, 8, "stacked")
  named.a:setLocalZOrder(-5)
  T.frames(2)
  T.eq(listed(), "a,c,d,b", "reordered")
  T.expectAt({{308, 242, GREEN, "the new last on top"}}, 8, "reordered")
  b:removeFromParent()
  T.frames(2)
  T.eq(listed(), "a,c", "the taken sprite and its child gone")
  T.expectAt({{308, 242, BLUE, "the last left on top"}}, 8, "taken out")

  -- Hundreds of opaque sprites of one picture overlapping, turned, scaled, flipped, some tinted,
  -- some beyond the far plane: each shows over the ones before it in the tree and those beyond
  -- the far plane not at all, as the same sprites at an opacity of 254 (blended, within a unit
  -- of the opaque colours) show, in every context and beside a stencil clip, a render texture
  -- and 3D drawn in the same frame, and whatever depth range or polygon offset a GL node left
  -- from the frame before. The untinted crowd and the tinted one are a run of quads each; a
  -- third crowd takes two opaque pictures in turn (res/other.png: yellow, cyan, magenta and grey
  -- quarters), each sprite a batch of its own, some of them tinted. (Before the rows below: once
  -- a script wrote a texture through the gl table, no picture counts as opaque.)
  local function crowd()
    local node = tv.Node:create()
    local seed = 7
    local function nextValue(n)
      seed = (seed * 1103515245 + 12345) % 2147483648
      return seed % n
    end
    local function add(count, tinted, inTurn)
      for i = 1, count do
        local sprite = tv.Sprite:create((inTurn and i % 2 == 0) and "res/other.png" or "res/quad.png")
        sprite:setPosition(nextValue(120) - 60, nextValue(90) - 45)
        sprite:setRotation(nextValue(24) * 15)
        sprite:setScale(0.5 + nextValue(4) * 0.25)
        sprite:setFlippedX(nextValue(2) == 1)
        if tinted and i % 3 == 0 then sprite:setColor({r = 255, g = 160, b = nextValue(256)}) end
        if i % 7 == 0 then sprite:setPositionZ(-5000) end
        node:addChild(sprite)
      end
    end
    add(300, false)
    node:addChild(T.rect({90, 90, 90}, -70, -10, 140, 20))  -- between the two runs
    add(300, true)
    add(300, true, true)
    return node
  end
  local function setOpacity(node, opacity)
    for _, child in ipairs(node:getChildren()) do
      if tolua.type(child) == "tv.Sprite" then child:setOpacity(opacity) end
    end
  end
  local POLYGON_OFFSET_FILL = 0x8037
  -- A scene part: the crowd, then a GL node whose draw handler runs f and leaves what f set.
  local function leftByGLNode(f)
    return function(scene, node)
      scene:addChild(node)
      local leaves = tv.GLNode:create()
      leaves:registerScriptDrawHandler(f)
      scene:addChild(leaves)
    end
  end
  local width, height = T.frameSize()
  local function compareBlended(crowds, name)
    local opaque = T.region(0, 0, width, height)
    for _, node in ipairs(crowds) do setOpacity(node, 254) end
    T.frames(2)
    local blended = T.region(0, 0, width, height)
    local differing, inked = 0, 0
    for i = 1, #opaque do
      if math.abs(opaque[i] - blended[i]) > 2 then differing = differing + 1 end
      if i % 4 ~= 0 and opaque[i] > 0 then inked = inked + 1 end
    end
    T.check(inked > 3000, "the crowd drew something, " .. name)
    T.eq(differing, 0, "bytes differing between the opaque and the blended crowd, " .. name)
  end
  T.eachContext(crowd, function(name, placed)
    local crowds = {}
    for _, p in ipairs(placed) do crowds[#crowds + 1] = p.subject end
    compareBlended(crowds, name)
  end)
  for _, case in ipairs({
    {"inside a stencil clip", function(scene, node)
       local clip = tv.ClippingNode:create(T.rect({255, 255, 255}, 140, 100, 200, 120))
       clip:addChild(node)
       scene:addChild(clip)
     end},
    {"after a render texture drawn in the frame", function(scene, node)
       local target = tv.RenderTexture:create(64, 64)
       target:setPosition(240, 160)
       target:setAutoDraw(true)
       target:setClearFlags(0x4100)  -- colour and depth
       target:setClearColor({r = 0, g = 0, b = 1, a = 1})
       target:addChild(T.rect({0, 255, 0}, 0, 0, 32, 32))
       scene:addChild(target)
       scene:addChild(node)
     end},
    {"with a 3D cube through a perspective camera drawn after it", function(scene, node)
       scene:addChild(node)
       local size = tv.Director:getInstance():getWinSize()
       local camera = T.userCamera(scene, tv.Camera:createPerspective(60, size.width / size.height, 0.1, 500))
       camera:setPosition3D({x = 0, y = 0, z = 3})
       camera:lookAt({x = 0, y = 0, z = 0})
       local cube = tv.Sprite3D:create("res/plain.obj")
       cube:setColor({r = 0, g = 0, b = 255})
       cube:setCameraMask(2)  -- the user camera's flag
       scene:addChild(cube)
     end},
    -- GL state a GL node drawn after the crowd leaves holds when the next frame draws it.
    {"a frame after a GL node left the depth range turned round", leftByGLNode(function()
       gl.depthRangef(1, 0)
     end)},
    {"a frame after a GL node left a polygon offset on", leftByGLNode(function()
       gl.enable(POLYGON_OFFSET_FILL)
       gl.polygonOffset(0, 1e7)
     end)},
  }) do
    local scene, node = tv.Scene:create(), crowd()
    node:setPosition(240, 160)
    case[2](scene, node)
    T.show(scene)
    compareBlended({node}, case[1])
  end
  -- What those GL nodes left goes again.
  local restore = tv.GLNode:create()
  restore:registerScriptDrawHandler(function()
    gl.depthRangef(0, 1)
    gl.disable(POLYGON_OFFSET_FILL)
  end)
  T.show(T.sceneWith(restore, 0, 0))

  -- What lies under a sprite: an opaque picture covers it pixel for pixel; where the picture,
  -- the sprite's opacity or its blending lets it through, it shows, in the window as in a render
  -- texture (cleared to the same grey). Then a picture a script made clear through the gl table,
  -- which the texture's own pixels do not know of, lets it through too.
  local GREY = {64, 64, 64}
  local TEXTURE_2D, RGBA, UNSIGNED_BYTE = 0x0DE1, 0x1908, 0x1401
  local function ownQuad()  -- the picture in a texture of its own, not the cache's
    local image = tv.Image:new()
    image:initWithImageFile("res/quad.png")
    local texture = tv.Texture2D:new()
    texture:initWithImage(image)
    return texture
  end
  local leftRed = tv.RenderTexture:create(32, 32)  -- clear, its left half red
  leftRed:retain()
  local half = T.rect(RED, 0, 0, 16, 32)
  half:retain()
  leftRed:beginWithClear(0, 0, 0, 0)
  half:visit()
  leftRed:endToLua()
  half:release()
  local kinds = {
    {"an opaque picture", function() return tv.Sprite:create("res/quad.png") end,
     {{-8, 8, RED}, {8, 8, GREEN}, {-8, -8, BLUE}, {8, -8, WHITE}}},
    {"an opaque picture faded to half", function()
       local sprite = tv.Sprite:create("res/quad.png")
       sprite:setOpacity(128)
       return sprite
     end, {{-8, 8, {160, 32, 32}}, {8, -8, {160, 160, 160}}}},
    {"an opaque picture added to what is under it", function()
       local sprite = tv.Sprite:create("res/quad.png")
       sprite:setBlendFunc({src = 1, dst = 1})
       return sprite
     end, {{-8, 8, {255, 64, 64}}, {8, 8, {64, 255, 64}}, {-8, -8, {64, 64, 255}}}},
    {"a picture of half-transparent white", function() return tv.Sprite:create("res/half.png") end,
     {{0, 0, {160, 160, 160}}}},
    {"a render texture's picture, clear on its right half", function()
       return tv.Sprite:createWithTexture(leftRed:getSprite():getTexture())
     end, {{-8, 0, RED}, {8, 0, GREY}}},
  }
  local function expectKinds(centre, where)
    for i, kind in ipairs(kinds) do
      local x, y = centre(i)
      local probes = {}
      for j, p in ipairs(kind[3]) do probes[j] = {x + p[1], y + p[2], p[3]} end
      T.expectAt(probes, 8, kind[1] .. ", " .. where)
    end
  end
  local inWindow = tv.Scene:create()
  inWindow:addChild(T.rect(GREY, 0, 0, 480, 320))
  for i, kind in ipairs(kinds) do
    local sprite = kind[2]()
    sprite:setPosition(40 + 70 * (i - 1), 250)
    inWindow:addChild(sprite)
  end
  T.show(inWindow)
  expectKinds(function(i) return 40 + 70 * (i - 1), 250 end, "in the window")
  local inTargets = tv.Scene:create()
  for i, kind in ipairs(kinds) do
    local target = tv.RenderTexture:create(48, 48)
    local sprite = kind[2]()
    sprite:setPosition(24, 24)
    target:beginWithClear(64 / 255, 64 / 255, 64 / 255, 1)
    sprite:visit()
    target:endToLua()
    target:setPosition(40 + 70 * (i - 1), 150)
    inTargets:addChild(target)
  end
  T.show(inTargets)
  expectKinds(function(i) return 40 + 70 * (i - 1), 150 end, "in a render texture")
  leftRed:release()

  -- A script cannot make an engine picture clear through the gl table: its bind is refused (and
  -- so the upload lands in no texture of the engine's), and the picture shows as before.
  local cleared = ownQuad()
  while gl.getError() ~= 0 do end
  gl._bindTexture(TEXTURE_2D, cleared:getName())
  T.eq(gl.getError(), 0x0502 --[[INVALID_OPERATION]], "the bind of an engine picture is refused")
  gl._texImage2D(TEXTURE_2D, 0, RGBA, 32, 32, 0, RGBA, UNSIGNED_BYTE, 0, {})  -- 32 x 32 zero bytes
  gl._bindTexture(TEXTURE_2D, 0)
  local overGrey = tv.Scene:create()
  overGrey:addChild(T.rect(GREY, 0, 0, 480, 320))
  local clearSprite = tv.Sprite:createWithTexture(cleared)
  clearSprite:setPosition(100, 100)
  overGrey:addChild(clearSprite)
  T.show(overGrey)
  T.expectAt({{92, 108, RED}, {108, 92, WHITE}}, 8, "a picture a script tried to clear through the gl table")

  -- A scene of 40,000 sprites of one picture is one run of quads past 65,536 vertices: the
  -- sprites on either side of each 16,384th and the last land where placed, the rest off the
  -- window.
  local crowd = tv.Scene:create()
  local marks = {[16384] = {40, 40}, [16385] = {100, 40}, [32768] = {160, 40}, [32769] = {220, 40},
                 [40000] = {280, 40}}
  for i = 1, 40000 do
    local sprite = tv.Sprite:create("res/quad.png")
    local at = marks[i] or {-100, -100}
    sprite:setPosition(at[1], at[2])
    crowd:addChild(sprite)
  end
  T.show(crowd)
  for i, at in pairs(marks) do
    T.expectAt({{at[1] - 8, at[2] + 8, RED}, {at[1] + 8, at[2] - 8, WHITE}}, 8, "sprite " .. i .. " of 40,000")
  end
end)
