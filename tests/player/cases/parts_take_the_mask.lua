-- What a node adds to its own tree for itself is drawn by the cameras that draw the node, however
-- late it comes: parts it makes (letters, tile sprites, a list's default items, the systems a 3D
-- particle system's particles carry, an edit box's text) and nodes it shows in its own time (an
-- armature's displays, a multiplex's layers, a toggle's items, a control's images, a component's
-- node). Each row makes a node, seen only by a user camera (flag 2) equal to the default one
-- whose colour brush wipes whatever the default camera drew first, gives it that camera's mask
-- (with its children, or without them: the node's own parts follow it either way), then has the
-- node make or show a part; the picture must be the one the same steps draw at the root without
-- any mask.
local T = require "playertest"

local director = tv.Director:getInstance()
local USER1 = 2
local DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
-- Where each node stands, and the box compared around it.
local P = {x = 240, y = 160}
local BOX = {x = 140, y = 90, w = 200, h = 140}

local function sprite(file) return tv.Sprite:create(file or "res/quad.png") end
local function layer(c, w, h, x, y)
  local l = tv.LayerColor:create({r = c[1], g = c[2], b = c[3], a = 255}, w, h)
  l:setPosition(x or 0, y or 0)
  return l
end
-- A menu item showing a colour box (selected and disabled, the same).
local function boxItem(c, w, h)
  return tv.MenuItemSprite:create(layer(c, w, h), layer(c, w, h), layer(c, w, h))
end
local function label(text, size)
  local l = tv.Label:createWithTTF(text, DEJAVU, size or 24)
  l:setTextColor({r = 255, g = 255, b = 0, a = 255})
  return l
end

-- The frame-buffer pixels of the compared box.
local function grab()
  local px, py = T.pointToPixel(BOX.x, BOX.y)
  local qx, qy = T.pointToPixel(BOX.x + BOX.w, BOX.y + BOX.h)
  local w, h = math.floor(qx - px + 0.5), math.floor(qy - py + 0.5)
  return {w = w, h = h, bytes = T.region(math.floor(px + 0.5), math.floor(py + 0.5), w, h)}
end

local function ink(p)
  local n, b = 0, p.bytes
  for i = 1, p.w * p.h * 4, 4 do
    if b[i] > 24 or b[i + 1] > 24 or b[i + 2] > 24 then n = n + 1 end
  end
  return n
end

-- How many pixels differ by more than 48 in a channel.
local function differing(a, b)
  local n, x, y = 0, a.bytes, b.bytes
  for i = 1, a.w * a.h * 4, 4 do
    if math.abs(x[i] - y[i]) > 48 or math.abs(x[i + 1] - y[i + 1]) > 48 or math.abs(x[i + 2] - y[i + 2]) > 48 then
      n = n + 1
    end
  end
  return n
end

-- A movement played to its end.
local function played(armature, movement)
  local done = false
  local animation = armature:getAnimation()
  animation:setMovementEventCallFunc(function(_, kind, id)
    if id == movement and kind == 1 --[[complete]] then done = true end
  end)
  animation:play(movement)
  T.waitUntil(function() return done end, "the movement " .. movement .. " played", 600)
end

-- {name, make() -> node, change(node) (what the node makes or shows after the mask), children =
-- whether the mask is set with the children}
local ROWS = {
  {"tvs.Armature, a bone's display switched by the script",
   function() return tvs.Armature:create("hero") end,
   function(hero) hero:getBone("arm"):changeDisplayWithIndex(1, true) end, children = true},
  {"tvs.Armature, a display switched by a movement's frame",
   function() return tvs.Armature:create("hero") end,
   function(hero) played(hero, "swap") end, children = true},
  {"tvs.Armature, its bones under a mask set without its children",
   function() return tvs.Armature:create("hero") end,
   function(hero) hero:getBone("arm"):changeDisplayWithIndex(1, true) end, children = false},
  {"tvs.Armature of an armature, the inner one shown after the mask",
   function()
     local rider = tvs.Armature:create("rider")
     rider:getBone("mount"):changeDisplayWithIndex(1, true)
     return rider
   end,
   function(rider) rider:getBone("mount"):changeDisplayWithIndex(0, true) end, children = true},
  {"tvui.EditBox, its text and placeholder under a mask set without its children",
   function()
     local box = tvui.EditBox:create({width = 180, height = 50}, "res/widgets/box.png")
     box:setFontColor({r = 255, g = 255, b = 0})
     box:setPlaceholderFontColor({r = 0, g = 255, b = 255})
     box:setPlaceHolder("Name")
     return box
   end,
   function(box) box:setText("Tavik") end, children = false},
  {"tv.LayerMultiplex, a layer added and shown after the mask",
   function() return tv.LayerMultiplex:create(layer({255, 0, 0}, 60, 40, -30, -20)) end,
   function(multiplex)
     multiplex:addLayer(layer({0, 255, 0}, 80, 50, -40, -25))
     multiplex:switchTo(1)
   end, children = true},
  {"tv.MenuItemToggle, an item added and shown after the mask",
   function()
     local toggle = tv.MenuItemToggle:create(boxItem({255, 0, 0}, 40, 40))
     local menu = tv.Menu:create()
     menu:setPosition(0, 0)
     menu:addChild(toggle)
     return menu
   end,
   function(menu)
     local toggle = menu:getChildren()[1]
     toggle:addSubItem(boxItem({0, 0, 255}, 60, 30))
     toggle:setSelectedIndex(1)
   end, children = true},
  {"tv.MenuItemSprite, an image set after the mask",
   function()
     local menu = tv.Menu:create(boxItem({255, 0, 0}, 40, 40))
     menu:setPosition(0, 0)
     return menu
   end,
   function(menu) menu:getChildren()[1]:setNormalImage(sprite()) end, children = true},
  {"tv.MenuItemLabel, a label set after the mask",
   function()
     local menu = tv.Menu:create(tv.MenuItemLabel:create(label("one")))
     menu:setPosition(0, 0)
     return menu
   end,
   function(menu) menu:getChildren()[1]:setLabel(label("two words")) end, children = true},
  {"tv.ControlButton, a title label set after the mask",
   function()
     return tv.ControlButton:create(label("one"), tvui.Scale9Sprite:create("res/widgets/box.png"))
   end,
   function(button) button:setTitleLabelForState(label("later"), 1 --[[normal]]) end, children = true},
  {"tv.ControlSlider, a thumb set after the mask",
   function()
     return tv.ControlSlider:create("res/widgets/bar.png", "res/widgets/fill.png", "res/widgets/ball.png")
   end,
   function(slider) slider:setThumbSprite(sprite()) end, children = true},
  {"tv.TMXTiledMap, its layers under a mask set without its children",
   function() return tv.TMXTiledMap:create("res/two.tmx") end,
   function(map) map:getLayer("ground"):getTileAt({x = 0, y = 0}):setColor({r = 0, g = 255, b = 0}) end,
   children = false},
  {"tv.TMXLayer, a tile's sprite taken after the mask",
   function() return tv.TMXTiledMap:create("res/two.tmx") end,
   function(map) map:getLayer("ground"):getTileAt({x = 1, y = 0}):setColor({r = 0, g = 0, b = 255}) end,
   children = true},
  {"tv.Label, letters taken after the mask",
   function() return label("letters") end,
   function(text) text:getLetter(2):setColor({r = 255, g = 0, b = 255}) end, children = true},
  {"tvui.ListView, a default item pushed after the mask",
   function()
     local list = tvui.ListView:create()
     list:setContentSize({width = 120, height = 120})
     local model = tvui.Layout:create()
     model:setContentSize({width = 100, height = 30})
     model:setBackGroundColorType(1 --[[solid]])
     model:setBackGroundColor({r = 0, g = 200, b = 0})
     list:setItemModel(model)
     list:pushBackDefaultItem()
     return list
   end,
   function(list) list:pushBackDefaultItem() list:pushBackDefaultItem() end, children = true},
  {"tvui.PageView, a page made for a widget after the mask",
   function()
     local pages = tvui.PageView:create()
     pages:setContentSize({width = 120, height = 80})
     return pages
   end,
   function(pages)
     local panel = tvui.Layout:create()
     panel:setContentSize({width = 100, height = 60})
     panel:setBackGroundColorType(1 --[[solid]])
     panel:setBackGroundColor({r = 0, g = 0, b = 255})
     pages:addWidgetToPage(panel, 0, true)
   end, children = true},
  {"tvui.Button, a title made after the mask set without its children",
   function() return tvui.Button:create("res/widgets/normal.png") end,
   function(button) button:setTitleText("OK") button:setTitleFontSize(20) end, children = false},
  {"tvs.ComRender, a component's node added after the mask",
   function() return tv.Node:create() end,
   function(node) node:addComponent(tvs.ComRender:create(sprite(), "render")) end, children = true},
  {"tvs.ActionTimelineNode, a root set after the mask",
   function() return tvs.ActionTimelineNode:create(tv.Node:create(), tvs.ActionTimeline:create()) end,
   function(node) node:setRoot(sprite()) end, children = true},
  {"tv.PUParticleSystem3D, the systems its particles carry",
   function()
     local carrier = tv.PUParticleSystem3D:create("res/carrier.pu", "res/dots.material")
     local dots = tv.PUParticleSystem3D:create("res/dots.pu", "res/dots.material")
     dots:setMarkedForEmission(true)
     carrier:addChild(dots)
     return carrier
   end,
   function(carrier)
     carrier:startParticleSystem()
     T.waitUntil(function() return carrier:getAliveParticleCount() >= 1 end, "the carrier", 600)
     T.frames(30)
     carrier:pauseParticleSystem()
   end, children = true},
}

local function settle() T.frames(3) end

-- The picture of the row's node after its change: plain at the root, or seen by the user camera
-- alone.
local function picture(row, masked)
  local scene = tv.Scene:create()
  if masked then
    local camera = T.userCamera(scene, tv.Camera:create())
    camera:setBackgroundBrush(tv.CameraBackgroundBrush:createColorBrush({r = 0, g = 0, b = 0, a = 1}, 1))
  end
  local node = row[2]()
  node:setPosition(P.x, P.y)
  scene:addChild(node)
  T.show(scene)
  if masked then node:setCameraMask(USER1, row.children) end
  settle()
  row[3](node)
  settle()
  return grab()
end

T.run(function()
  tvs.ArmatureDataManager:getInstance():addArmatureFileInfo("res/hero.ExportJson")
  local failures = {}
  for _, row in ipairs(ROWS) do
    local plain = picture(row, false)
    local seen = picture(row, true)
    local drawn, wrong = ink(plain), differing(plain, seen)
    if drawn < 30 then
      failures[#failures + 1] = row[1] .. ": draws nothing plainly"
    elseif wrong > 8 + drawn * 0.01 then
      failures[#failures + 1] = string.format("%s: %d of %d pixels differ (ink seen %d)", row[1], wrong, drawn, ink(seen))
    end
  end
  T.check(#failures == 0, #failures .. " of " .. #ROWS .. " rows failed:\n" .. table.concat(failures, "\n"))
end)
