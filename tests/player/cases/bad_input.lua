-- Pictures that cannot be drawn leave their sprite empty and the rest of the frame drawn: a
-- missing file, a corrupt one, a texture of no size and one larger than GL takes.
local T = require "playertest"

local RED, GREEN, BLACK = {255, 0, 0}, {0, 255, 0}, {0, 0, 0}

T.run(function()
  -- The files are looked for in the project folder once (it is the resource root too).
  local files = tv.FileUtils:getInstance()
  local project = T.projectFile("")
  local times = 0
  for _, path in ipairs(files:getSearchPaths()) do
    if path == project then times = times + 1 end
  end
  T.eq(times, 1, "the project folder among the search paths")

  T.eq(tv.Sprite:create("res/missing.png"), nil, "no sprite of a missing file")
  T.eq(tv.Sprite:create("res/corrupt.png"), nil, "no sprite of a corrupt file")
  T.eq(tv.Director:getInstance():getTextureCache():addImage("res/corrupt.png"), nil, "no texture of it")

  local scene = tv.Scene:create()
  local function add(node, x, y)
    node:setPosition(x, y)
    scene:addChild(node)
    return node
  end
  add(tv.LayerColor:create({r = 0, g = 255, b = 0, a = 255}, 480, 40), 0, 0)

  local emptied = add(tv.Sprite:create("res/quad.png"), 60, 100)
  emptied:setTexture("res/corrupt.png")  -- no texture: the sprite keeps nothing to show

  local empty = tv.Texture2D:new()  -- never made: no pixels, no size
  local fromEmpty = add(tv.Sprite:createWithTexture(empty), 140, 100)
  fromEmpty:setTextureRect({x = 0, y = 0, width = 32, height = 32})

  local huge = tv.Texture2D:new()
  T.check(huge:initWithString("x", "Arial", 12, {width = 100000, height = 4}), "a texture larger than GL takes")
  local fromHuge = add(tv.Sprite:createWithTexture(huge), 220, 100)
  fromHuge:setTextureRect({x = 0, y = 0, width = 32, height = 32})

  add(tv.Sprite:create("res/quad.png"), 300, 100)

  T.show(scene)
  T.expectAt({{60, 100, BLACK, "the sprite that lost its texture"}, {140, 100, BLACK, "the sprite of no size"},
              {220, 100, BLACK, "the sprite of the huge texture"}, {292, 108, RED, "the good sprite"},
              {400, 20, GREEN, "the layer"}}, 3)
  T.eq(huge:getName(), 0, "the huge texture has no GL name")
  T.frames(2)
  T.expectAt({{292, 108, RED}, {400, 20, GREEN}}, 3, "later frames")
end)
