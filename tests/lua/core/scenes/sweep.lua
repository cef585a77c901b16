-- Every member of the scene-family classes on a new object, with nothing and with nils for its
-- arguments: each returns or raises, none crashes.
local t = require "testing"
local sweep = require "sweep"
luarun.fixture("engine")

local classes = {"Scene", "ParallaxNode", "ProtectedNode", "Layer", "LayerColor", "LayerGradient",
  "LayerMultiplex", "Menu", "MenuItem", "MenuItemLabel", "MenuItemFont", "MenuItemAtlasFont",
  "MenuItemSprite", "MenuItemImage", "MenuItemToggle", "ParticleSystem", "ParticleSystemQuad",
  "ParticleBatchNode", "ParticleFire", "ParticleSun", "TransitionScene", "TransitionFade",
  "TransitionMoveInL", "TransitionSlideInT", "TransitionSplitCols", "TransitionFadeTR",
  "TransitionPageTurn", "TransitionFlipX", "TMXTiledMap", "TMXLayer", "TMXMapInfo",
  "TMXLayerInfo", "TMXTilesetInfo", "TMXObjectGroup", "TileMapAtlas"}

t.case("members with 0 to 4 nils", function()
  local entries = {}
  for _, className in ipairs(classes) do
    local class = tv[className]
    entries[#entries + 1] = {className, function() return class:new() end}
  end
  sweep.onObjects(t, tv, entries, {skip = {new = true}, functions = {hidden = "^[_.]"}})
end)
