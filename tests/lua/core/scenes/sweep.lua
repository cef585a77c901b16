-- Every member of the scene-family classes on a new object, with nothing and with nils for its
-- arguments: each returns or raises, none crashes.
local t = require "testing"
luarun.fixture("engine")

local classes = {"Scene", "ParallaxNode", "ProtectedNode", "Layer", "LayerColor", "LayerGradient",
  "LayerMultiplex", "Menu", "MenuItem", "MenuItemLabel", "MenuItemFont", "MenuItemAtlasFont",
  "MenuItemSprite", "MenuItemImage", "MenuItemToggle", "ParticleSystem", "ParticleSystemQuad",
  "ParticleBatchNode", "ParticleFire", "ParticleSun", "TransitionScene", "TransitionFade",
  "TransitionMoveInL", "TransitionSlideInT", "TransitionSplitCols", "TransitionFadeTR",
  "TransitionPageTurn", "TransitionFlipX", "TMXTiledMap", "TMXLayer", "TMXMapInfo",
  "TMXLayerInfo", "TMXTilesetInfo", "TMXObjectGroup", "TileMapAtlas"}

local function own(class)
  local found = {}
  for name, value in pairs(getmetatable(class)) do
    if type(value) == "function" and not name:find("^[_.]") and name ~= "new" then found[#found + 1] = name end
  end
  table.sort(found)
  return found
end

t.case("members with 0 to 4 nils", function()
  for _, className in ipairs(classes) do
    local class = tv[className]
    for _, name in ipairs(own(class)) do
      for nils = 0, 4 do
        local object = class:new()
        local ok, message = pcall(object[name], object, unpack({}, 1, nils))
        t.truthy(ok or type(message) == "string", className .. ":" .. name .. " with " .. nils .. " nils")
      end
    end
  end
  luarun.drain()
end)
