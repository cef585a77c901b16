-- Materials as the window shows them: a pass's sampler loads the picture it names, and a sprite
-- drawn with the pass's program shows that picture; a sampler whose picture is missing is logged
-- and leaves the pass without a texture.
local T = require "playertest"

T.run(function()
  local material = tv.Material:createWithFilename("res/picture.material")
  T.check(material ~= nil, "the material loads")
  local pass = material:getTechniqueByName("plain"):getPassByIndex(0)
  local texture = pass:getTexture()
  T.check(texture ~= nil, "the sampler's picture is the pass's texture")
  T.eq(texture:getPixelsWide(), 8, "the picture's width")
  T.eq(material:getTechniqueByName("missing"):getPassByIndex(0):getTexture(), nil, "a missing picture")

  local scene = tv.Scene:create()
  local sprite = tv.Sprite:create("res/quad.png")
  sprite:setScale(2)
  sprite:setPosition(100, 100)
  sprite:setGLProgramState(pass:getGLProgramState())
  scene:addChild(sprite)
  local plain = tv.Sprite:create("res/quad.png")
  plain:setScale(2)
  plain:setPosition(200, 100)
  scene:addChild(plain)
  T.show(scene)
  T.expectAt({{100, 100, {0, 255, 0}}, {80, 80, {0, 255, 0}}}, 8, "the sampler's picture shows")
  local other = T.pixelAt(200, 100)
  T.check(not (other[1] < 8 and other[2] > 247 and other[3] < 8), "a sprite of its own texture is not green")
end)
