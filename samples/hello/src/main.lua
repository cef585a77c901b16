-- The bundled sample game: a scene with a colour layer, sprites, a label and a GL node that keeps
-- running until the window closes.
release_print("Tavik sample: starting")

local director = tv.Director:getInstance()
local size = director:getWinSize()
release_print(string.format("Tavik sample: window of %d x %d design points", size.width, size.height))

-- A root node with three children spread across the window.
local function buildNodes(parent)
  local root = tv.Node:create()
  root:setName("root")
  parent:addChild(root)
  for i = 1, 3 do
    local child = tv.Node:create()
    child:setName("node" .. i)
    child:setPosition(size.width * i / 4, size.height / 2)
    root:addChild(child, i)
  end
  -- Something to see: a GL node that draws a panel and a bouncing dot at each child every frame.
  if tv.GLNode and tv.DrawPrimitives then
    local glNode = tv.GLNode:create()
    local frame = 0
    glNode:registerScriptDrawHandler(function()
      frame = frame + 1
      tv.DrawPrimitives.drawSolidRect({x = size.width / 8, y = size.height / 4},
                                      {x = size.width * 7 / 8, y = size.height * 3 / 4},
                                      {r = 0.15, g = 0.3, b = 0.55, a = 1})
      tv.DrawPrimitives.drawColor4F(1, 0.8, 0.2, 1)
      for i = 1, 3 do
        local bounce = math.abs(math.sin(frame / 20 + i)) * size.height / 8
        tv.DrawPrimitives.drawSolidCircle({x = size.width * i / 4, y = size.height / 2 - size.height / 16 + bounce},
                                          size.height / 12, 0, 32, 1, 1)
      end
    end)
    root:addChild(glNode)
  end
  -- A colour layer behind everything, a sprite at each child and a title label above them, in
  -- the installed font that matches "Arial", with a soft shadow.
  if tv.LayerColor then
    root:addChild(tv.LayerColor:create({r = 20, g = 24, b = 40, a = 255}), -1)
  end
  if tv.Sprite then
    for i = 1, 3 do
      local badge = tv.Sprite:create("res/badge.png")
      if badge then
        badge:setPosition(size.width * i / 4, size.height / 2 - size.height / 6)
        badge:setScale(size.height / 320)
        badge:runAction(tv.RepeatForever:create(tv.RotateBy:create(2, 360)))
        root:addChild(badge, 4)
      end
    end
  end
  if tv.Label then
    local title = tv.Label:createWithSystemFont("Hello from Tavik", "Arial", math.floor(size.height / 12))
    if title then
      title:setPosition(size.width / 2, size.height * 7 / 8)
      title:setTextColor({r = 255, g = 230, b = 120, a = 255})
      title:enableShadow({r = 0, g = 0, b = 0, a = 160}, {width = 2, height = -2})
      root:addChild(title, 5)
    end
  end
  release_print(string.format("Tavik sample: %d nodes under the root", root:getChildrenCount()))
  return root
end

-- Classes arrive in the Lua state as their bindings are built; the sample uses what is there.
local scene = tv.Scene and tv.Scene.create and tv.Scene:create()
if scene and tolua.type(scene) == "tv.Scene" then
  buildNodes(scene)
  director:runWithScene(scene)
  release_print("Tavik sample: the scene runs")
else
  buildNodes(tv.Node:create())
  release_print("Tavik sample: no scene class bound yet; the player runs without a scene")
end
