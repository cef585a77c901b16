-- Every member of the sprite, texture, label and animation classes on new objects, with nothing
-- and with nils for its arguments: each returns or raises, none crashes.
local t = require "testing"
local sweep = require "sweep"
luarun.fixture("engine")

local made = {
  Sprite = function() return tv.Sprite:new() end,
  SpriteBatchNode = function() return tv.SpriteBatchNode:new() end,
  SpriteFrame = function() return tv.SpriteFrame:new() end,
  SpriteFrameCache = function() return tv.SpriteFrameCache:getInstance() end,
  Texture2D = function() return tv.Texture2D:new() end,
  TextureCache = function() return tv.TextureCache:new() end,
  RenderTexture = function() return tv.RenderTexture:new() end,
  Image = function() return tv.Image:new() end,
  Label = function() return tv.Label:create() end,
  LabelAtlas = function() return tv.LabelAtlas:new() end,
  AtlasNode = function() return tv.AtlasNode:new() end,
  Animation = function() return tv.Animation:new() end,
  AnimationFrame = function() return tv.AnimationFrame:new() end,
  AnimationCache = function() return tv.AnimationCache:new() end,
  Animate = function() return tv.Animate:new() end,
}

t.case("members with 0 to 4 nils", function()
  -- The singletons' destroyInstance and release would end objects the later calls still use.
  sweep.onObjects(t, tv, sweep.entries(made), {skip = {release = true, destroyInstance = true, new = true},
                                           functions = {hidden = "^[_.]"}})
end)
