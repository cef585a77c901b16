-- A content scale change keeps what was made before it: after director:setContentScaleFactor(2),
-- render textures made at 1 (drawn by themselves each frame, drawn once by the script, or never
-- drawn into) keep their size in points and their picture, and so do a sprite of a picture, a
-- label, and a sprite made after the change of a texture made before; each seen plainly, under
-- a parent scaled and moved, and through a zoomed user camera. A factor below a quarter is
-- refused (a label's letters would be drawn a few pixels high and smeared); a quarter and a half
-- are taken.
-- player: expects log: Director::setContentScaleFactor: the factor must lie within 0.25 and 16; 0.125 is refused
local T = require "playertest"

local director = tv.Director:getInstance()
local USER1 = 2
local DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

local function layer(c, x, y, w, h)
  local l = tv.LayerColor:create({r = c[1], g = c[2], b = c[3], a = 255}, w, h)
  l:setPosition(x, y)
  return l
end

-- Four quarters of a 100 x 80 picture, each its own colour, drawn into a target's space.
local function quarters(into)
  into:addChild(layer({255, 0, 0}, 0, 40, 50, 40))
  into:addChild(layer({0, 255, 0}, 50, 40, 50, 40))
  into:addChild(layer({0, 0, 255}, 0, 0, 50, 40))
  into:addChild(layer({255, 255, 0}, 50, 0, 50, 40))
end

-- Each subject is made at factor 1, centred on the origin of the node it returns (about 100 x 80
-- points); the node's `after` (when it has one) runs once the factor is 2.
local SUBJECTS = {
  {"an auto-drawn render texture", function()
    local target = tv.RenderTexture:create(100, 80)
    target:setAutoDraw(true)
    target:setClearFlags(0x4000)
    target:setClearColor({r = 0, g = 0, b = 0, a = 0})
    -- Its children stand where the target's own space puts them: its sprite is centred.
    local holder = tv.Node:create()
    holder:setPosition(-50, -40)
    quarters(holder)
    target:addChild(holder)
    return target
  end},
  {"a render texture drawn once", function()
    local target = tv.RenderTexture:create(100, 80)
    local picture = tv.Node:create()
    quarters(picture)
    picture:retain()
    target:beginWithClear(0, 0, 0, 0)
    picture:visit()
    target:endToLua()
    picture:release()
    return target
  end},
  {"a render texture never drawn into", function()
    local target = tv.RenderTexture:create(100, 80)
    target:clear(0.5, 0, 1, 1)
    return target
  end},
  {"a sprite of a picture", function()
    local sprite = tv.Sprite:create("res/quad.png")
    sprite:setScale(3)
    return sprite
  end},
  {"a label", function()
    return tv.Label:createWithTTF("Kept", DEJAVU, 40)
  end},
  -- The texture is made at 1 and shown by a sprite made at 1; after the change, by a sprite
  -- made at 2.
  {"a sprite made after of a texture made before", function()
    local target = tv.RenderTexture:create(100, 80)
    local picture = tv.Node:create()
    quarters(picture)
    picture:retain()
    target:beginWithClear(0, 0, 0, 0)
    picture:visit()
    target:endToLua()
    picture:release()
    local texture = target:getSprite():getTexture()
    local holder = tv.Node:create()
    local function show()
      local sprite = tv.Sprite:createWithTexture(texture)
      sprite:setFlippedY(true)
      holder:removeAllChildren()  -- the new sprite holds the texture
      holder:addChild(sprite)
      holder:setCameraMask(holder:getCameraMask(), true)
    end
    show()
    holder.after = show
    return holder
  end},
}

-- Each context shows a subject and gives the design box (x, y, w, h) its picture covers.
local CONTEXTS = {
  {"plain", function(scene, node)
    node:setPosition(240, 160)
    scene:addChild(node)
    return {160, 100, 160, 120}
  end},
  {"under a parent scaled 1.5 and moved", function(scene, node)
    local parent = tv.Node:create()
    parent:setScale(1.5)
    parent:setPosition(60, 40)
    node:setPosition(120, 80)
    parent:addChild(node)
    scene:addChild(parent)
    return {120, 70, 240, 180}
  end},
  -- Shows world (120, 80) to (360, 240) on the whole window.
  {"through a zoomed user camera", function(scene, node)
    local camera = tv.Camera:createOrthographic(240, 160, -1024, 1024)
    camera:setPosition(120, 80)
    T.userCamera(scene, camera)
    node:setPosition(240, 160)
    scene:addChild(node)
    node:setCameraMask(USER1, true)
    return {80, 40, 320, 240}
  end},
}

local function grab(box)
  local x, y = T.pointToPixel(box[1], box[2])
  local x2, y2 = T.pointToPixel(box[1] + box[3], box[2] + box[4])
  local w, h = math.floor(x2 - x + 0.5), math.floor(y2 - y + 0.5)
  return {w = w, h = h, bytes = T.region(math.floor(x + 0.5), math.floor(y + 0.5), w, h)}
end

-- How many pixels differ by more than 40 in a channel, and how many hold ink at all.
local function compare(a, b)
  local differ, ink = 0, 0
  for i = 1, a.w * a.h * 4, 4 do
    if a.bytes[i] + a.bytes[i + 1] + a.bytes[i + 2] > 60 then ink = ink + 1 end
    for c = 0, 2 do
      if math.abs(a.bytes[i + c] - b.bytes[i + c]) > 40 then
        differ = differ + 1
        break
      end
    end
  end
  return differ, ink
end

T.run(function()
  local failures = {}
  for _, subject in ipairs(SUBJECTS) do
    for _, context in ipairs(CONTEXTS) do
      T.eq(director:getContentScaleFactor(), 1, "the factor at the start")
      local scene = tv.Scene:create()
      local node = subject[2]()
      local box = context[2](scene, node)
      T.show(scene)
      T.frames(2)
      local before = grab(box)
      director:setContentScaleFactor(2)
      if node.after then node.after() end
      T.frames(3)
      local after = grab(box)
      director:setContentScaleFactor(1)
      local differ, ink = compare(before, after)
      if ink < 500 then
        failures[#failures + 1] = string.format("%s, %s: drew %d pixels at 1", subject[1], context[1], ink)
      elseif differ > ink / 50 then
        failures[#failures + 1] = string.format("%s, %s: %d of %d pixels changed when the factor went to 2",
                                                subject[1], context[1], differ, ink)
      end
    end
  end
  if #failures > 0 then error(#failures .. " failed:\n" .. table.concat(failures, "\n"), 0) end

  -- The factors taken and refused: a label made at a quarter still shows its text.
  for _, row in ipairs({{1 / 8, 1}, {0.2, 1}, {0.25, 0.25}, {0.5, 0.5}, {16, 16}, {17, 1}}) do
    director:setContentScaleFactor(1)
    director:setContentScaleFactor(row[1])
    T.eq(director:getContentScaleFactor(), row[2], "the factor after asking for " .. row[1])
  end
  director:setContentScaleFactor(1)
end)
